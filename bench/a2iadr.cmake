# The cursive recognizer: the page's pixel bytes against Leptonica's 1-to-8
# bit conversion, and one page through the recognizer over the stand-in engine.
tarn_benchmark(A2iADRBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/A2iADRBench.cpp
  DEPS CvnA2iADR2 TarnCore TarnPlatform TarnTestPages)
pageprep_bench_peers(A2iADRBench)
target_include_directories(A2iADRBench PRIVATE ${CMAKE_SOURCE_DIR}/outside/a2iadr/include)
add_dependencies(A2iADRBench A2iADRStandIn)
