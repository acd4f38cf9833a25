# Benchmarks of the evaluators' Locate (no peer library does this work).
tarn_benchmark(EvaluatorsBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EvaluatorsBench.cpp
  DEPS TarnInvEval TarnOCRVotingEval TarnStdEval TarnEvaluatorTesting)
