# Benchmark of the page detection on a 1-bit A4 page at 300 dpi beside
# Leptonica's skew search, the peers linked as in pageprep.cmake.
tarn_benchmark(PagePrepDetectionBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepDetectionBench.cpp
  DEPS PagePrepEdge)
pageprep_bench_peers(PagePrepDetectionBench)
