# The hand-print detector on A4 pages, its component labelling beside OpenCV
# and Leptonica when they are found (linked only into this benchmark).
find_package(OpenCV QUIET COMPONENTS core imgproc)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(LEPT QUIET IMPORTED_TARGET lept)
endif()
tarn_benchmark(HandPrintBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HandPrintBench.cpp
  DEPS HandPrintStages)
target_include_directories(HandPrintBench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
if(OpenCV_FOUND)
  target_compile_definitions(HandPrintBench PRIVATE HANDPRINT_BENCH_OPENCV=1)
  target_include_directories(HandPrintBench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(HandPrintBench PRIVATE ${OpenCV_LIBS})
endif()
if(LEPT_FOUND)
  target_compile_definitions(HandPrintBench PRIVATE HANDPRINT_BENCH_LEPTONICA=1)
  target_link_libraries(HandPrintBench PRIVATE PkgConfig::LEPT)
endif()
