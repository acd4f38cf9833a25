# Synthetic page images for tests (Image holders and blank pages of each kind).
tarn_library(TarnTestPages STATIC
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Pages.cpp
  INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/include
  PUBLIC_DEPS TarnCore)
