# A class with input locators ordered before an evaluator, and a document
# holding their fields (see EvaluatorBench.h).
tarn_library(TarnEvaluatorTesting STATIC
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EvaluatorBench.cpp
  INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/include
  PUBLIC_DEPS TarnTestPlugins TarnCore)
