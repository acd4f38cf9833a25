# Benchmarks of the quad-gram text classifier: classification speed beside
# libexttextcat (linked only into this benchmark, and only when found), and
# training time and model memory for 10 and 100 classes.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(BENCH_EXTTEXTCAT QUIET IMPORTED_TARGET libexttextcat)
endif()

tarn_benchmark(ClassificationBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClassificationBench.cpp
  DEPS TarnTextClasses)
target_compile_definitions(ClassificationBench PRIVATE
  TARN_FORTUNES_SAMPLES="${CMAKE_SOURCE_DIR}/samples/fortunes")
if(BENCH_EXTTEXTCAT_FOUND)
  target_compile_definitions(ClassificationBench PRIVATE TARN_BENCH_EXTTEXTCAT=1)
  target_link_libraries(ClassificationBench PRIVATE PkgConfig::BENCH_EXTTEXTCAT)
endif()
