# Scripting of the outside engine stand-ins and reading back what they were given.
tarn_library(TarnTestEngines STATIC
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RecoStarScript.cpp ${CMAKE_CURRENT_SOURCE_DIR}/RecoStarJobRecord.cpp
  INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/include)
