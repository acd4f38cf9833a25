# Benchmarks of the geometry kernels (rotation by any angle, colour deskew,
# DPI correction) on an A4 page at 300 dpi beside OpenCV and Leptonica, the
# peers linked only into this benchmark and only when found.
find_package(OpenCV QUIET COMPONENTS core imgproc)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(LEPT QUIET IMPORTED_TARGET lept)
endif()

tarn_benchmark(PagePrepGeometryBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepGeometryBench.cpp
  DEPS PagePrepEdge)
target_include_directories(PagePrepGeometryBench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
if(OpenCV_FOUND)
  target_compile_definitions(PagePrepGeometryBench PRIVATE PAGEPREP_BENCH_OPENCV=1)
  target_include_directories(PagePrepGeometryBench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(PagePrepGeometryBench PRIVATE ${OpenCV_LIBS})
endif()
if(LEPT_FOUND)
  target_compile_definitions(PagePrepGeometryBench PRIVATE PAGEPREP_BENCH_LEPTONICA=1)
  target_link_libraries(PagePrepGeometryBench PRIVATE PkgConfig::LEPT)
endif()
