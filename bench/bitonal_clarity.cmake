# The clarity pass on a speckled A4 text page at 300 dpi against the main
# path's own time, and the dithered rendering of a page-wide picture.
tarn_benchmark(BitonalClarityBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BitonalClarityBench.cpp
  DEPS PagePrepBitonal)
target_compile_definitions(BitonalClarityBench PRIVATE
  CLARITY_BENCH_FOLDER="${CMAKE_BINARY_DIR}/clarity_bench"
  CLARITY_PAGE_SCRIPT="${CMAKE_SOURCE_DIR}/pageprep/orientation/training/make_test_pages.py")
target_include_directories(BitonalClarityBench PRIVATE ${CMAKE_SOURCE_DIR}/tools/orientation)
