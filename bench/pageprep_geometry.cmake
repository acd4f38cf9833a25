# Benchmarks of the geometry kernels (rotation by any angle, colour deskew,
# DPI correction) on an A4 page at 300 dpi beside OpenCV and Leptonica, the
# peers found and linked as in pageprep.cmake.
tarn_benchmark(PagePrepGeometryBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepGeometryBench.cpp
  DEPS PagePrepEdge)
pageprep_bench_peers(PagePrepGeometryBench)
