# The bitonal conversion and despeckle on A4 pages, beside OpenCV and
# Leptonica when they are found (linked only into this benchmark).
find_package(OpenCV QUIET COMPONENTS core imgproc)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(LEPT QUIET IMPORTED_TARGET lept)
endif()

tarn_benchmark(PagePrepBitonalBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepBitonalBench.cpp
  DEPS PagePrepBitonal PagePrepCleanup)
if(OpenCV_FOUND)
  target_compile_definitions(PagePrepBitonalBench PRIVATE PAGEPREP_BENCH_OPENCV=1)
  target_include_directories(PagePrepBitonalBench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(PagePrepBitonalBench PRIVATE ${OpenCV_LIBS})
endif()
if(LEPT_FOUND)
  target_compile_definitions(PagePrepBitonalBench PRIVATE PAGEPREP_BENCH_LEPTONICA=1)
  target_link_libraries(PagePrepBitonalBench PRIVATE PkgConfig::LEPT)
endif()

# The accuracy comparison on rendered pages with known truth (see
# bitonal_accuracy.py), when both peers and OpenCV's image files are there.
find_package(OpenCV QUIET COMPONENTS core imgproc imgcodecs)
if(OpenCV_FOUND AND LEPT_FOUND)
  tarn_benchmark(PagePrepBitonalAccuracy
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepBitonalAccuracy.cpp
    DEPS PagePrepKit PagePrepFrame)
  target_include_directories(PagePrepBitonalAccuracy SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(PagePrepBitonalAccuracy PRIVATE ${OpenCV_LIBS} PkgConfig::LEPT)
endif()
