# Benchmarks of the address evaluator: the string overlap scorer beside
# fstrcmp, the record search beside SimString, whole lookups, and the import
# of a million lines with its peak memory. The peers are linked only into
# this benchmark, and only when found.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(FSTRCMP QUIET IMPORTED_TARGET fstrcmp)
endif()
find_path(SIMSTRING_INCLUDE_DIR simstring/simstring.h)

tarn_benchmark(AddrEvalBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AddrEvalBench.cpp
  DEPS AddrEvalCore)
target_compile_definitions(AddrEvalBench PRIVATE
  ADDREVAL_SAMPLE="${CMAKE_SOURCE_DIR}/extraction/addreval/data/sample_addresses.txt")
if(FSTRCMP_FOUND)
  target_compile_definitions(AddrEvalBench PRIVATE ADDREVAL_BENCH_FSTRCMP=1)
  target_link_libraries(AddrEvalBench PRIVATE PkgConfig::FSTRCMP)
endif()
if(SIMSTRING_INCLUDE_DIR)
  target_compile_definitions(AddrEvalBench PRIVATE ADDREVAL_BENCH_SIMSTRING=1)
  target_include_directories(AddrEvalBench SYSTEM PRIVATE ${SIMSTRING_INCLUDE_DIR})
endif()
