# The colour analysis, correction table and lookup and the background bleach
# on a colour A4 page at 300 dpi, beside OpenCV and Leptonica when found.
tarn_benchmark(PagePrepColourBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepColourBench.cpp
  DEPS PagePrepCleanup)
pageprep_bench_peers(PagePrepColourBench)
