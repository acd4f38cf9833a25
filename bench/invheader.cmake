# Benchmark of the invoice header locator's Locate (no peer library does this work).
tarn_benchmark(InvHeaderLocBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InvHeaderLocBench.cpp
  DEPS TarnInvHeaderLoc TarnEvaluatorTesting)
target_include_directories(InvHeaderLocBench PRIVATE ${CMAKE_SOURCE_DIR}/extraction/invheader/tests)
