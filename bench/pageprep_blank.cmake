# Benchmarks of the blank-page detection on a grey A4 duplex sheet at 300
# dpi beside OpenCV recipes for the same counts and the same block search,
# the peers linked as in pageprep.cmake.
tarn_benchmark(PagePrepBlankBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepBlankBench.cpp
  DEPS PagePrepCleanup)
pageprep_bench_peers(PagePrepBlankBench)
