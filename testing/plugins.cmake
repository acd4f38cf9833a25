# The test extraction plug-in, the test recognition profiles and the test
# preprocessing method, shared by the framework's tests and fuzz targets.
tarn_library(TarnTestPlugins STATIC
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/plugins/TestPlugins.cpp
  INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/include
  PUBLIC_DEPS TarnCore)
