# Benchmark of the punch-hole detection of a duplex A4 sheet at 300 dpi
# beside OpenCV's HoughCircles on the same margin bands, and of the fill.
tarn_benchmark(PagePrepHolesBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepHolesBench.cpp
  DEPS PagePrepCleanup)
pageprep_bench_peers(PagePrepHolesBench)
