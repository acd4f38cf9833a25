# The orientation stage on an A4 text page at 300 dpi beside Leptonica's
# orientation detection (peers as in pageprep.cmake) and the tesseract OSD
# process, and its network forward pass in vector and scalar form.
tarn_benchmark(OrientationBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrientationBench.cpp
  DEPS PagePrepFrame PagePrepOrientation)
pageprep_bench_peers(OrientationBench)
target_compile_definitions(OrientationBench PRIVATE
  ORIENTATION_BENCH_FOLDER="${CMAKE_BINARY_DIR}/orientation_bench"
  ORIENTATION_PAGE_SCRIPT="${CMAKE_SOURCE_DIR}/pageprep/orientation/training/make_test_pages.py")
target_include_directories(OrientationBench PRIVATE ${CMAKE_SOURCE_DIR}/tools/orientation)
