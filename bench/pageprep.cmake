# Benchmarks of the image primitives on an A4 page at 300 dpi, each beside
# the nearest call of the peer libraries that a user would otherwise pick.
# The peers are linked only into this benchmark, and only when found.
find_package(OpenCV QUIET COMPONENTS core imgproc)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(LEPT QUIET IMPORTED_TARGET lept)
endif()

tarn_benchmark(PagePrepImageBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepImageBench.cpp
  DEPS PagePrepImage)
target_include_directories(PagePrepImageBench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
if(OpenCV_FOUND)
  target_compile_definitions(PagePrepImageBench PRIVATE PAGEPREP_BENCH_OPENCV=1)
  target_include_directories(PagePrepImageBench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(PagePrepImageBench PRIVATE ${OpenCV_LIBS})
endif()
if(LEPT_FOUND)
  target_compile_definitions(PagePrepImageBench PRIVATE PAGEPREP_BENCH_LEPTONICA=1)
  target_link_libraries(PagePrepImageBench PRIVATE PkgConfig::LEPT)
endif()
