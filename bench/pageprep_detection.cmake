# Benchmark of the page detection on a 1-bit A4 page at 300 dpi beside
# Leptonica's skew search, the peers linked as in pageprep.cmake.
tarn_benchmark(PagePrepDetectionBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepDetectionBench.cpp
  DEPS PagePrepEdge)
pageprep_bench_peers(PagePrepDetectionBench)

# Detection with deskew and crop of gray and colour A4 pages beside
# Leptonica's pixDeskew and an OpenCV pipeline; the content skew estimate
# beside Leptonica's sweep-and-search skew finder.
tarn_benchmark(PagePrepGrayDetectionBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepGrayDetectionBench.cpp
  DEPS PagePrepEdge)
pageprep_bench_peers(PagePrepGrayDetectionBench)
