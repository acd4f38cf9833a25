# Benchmarks of the health-target analysis (barcode search beside ZBar with
# only Code 39 enabled, the whole analysis) and of the scanner-background
# mask beside Leptonica's removal of border-connected components, on an A4
# page at 300 dpi. ZBar is linked when pkg-config finds it.
tarn_benchmark(PagePrepHealthBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepHealthBench.cpp
          ${CMAKE_SOURCE_DIR}/pageprep/cleanup/health/tests/HealthTargetImages.cpp
  DEPS PagePrepCleanup)
target_include_directories(PagePrepHealthBench PRIVATE ${CMAKE_SOURCE_DIR}/pageprep/cleanup/health/tests)
pageprep_bench_peers(PagePrepHealthBench)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ZBAR QUIET IMPORTED_TARGET zbar)
endif()
if(ZBAR_FOUND)
  target_compile_definitions(PagePrepHealthBench PRIVATE PAGEPREP_BENCH_ZBAR=1)
  target_link_libraries(PagePrepHealthBench PRIVATE PkgConfig::ZBAR)
endif()
