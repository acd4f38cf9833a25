# Benchmarks of the image primitives on an A4 page at 300 dpi, each beside
# the nearest call of the peer libraries that a user would otherwise pick.
# The peers are linked only into the benchmarks, and only when found.
find_package(OpenCV QUIET COMPONENTS core imgproc)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(LEPT QUIET IMPORTED_TARGET lept)
endif()

# Links the peers that were found into a page-processing benchmark and says
# which with PAGEPREP_BENCH_OPENCV and PAGEPREP_BENCH_LEPTONICA.
function(pageprep_bench_peers target)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  if(OpenCV_FOUND)
    target_compile_definitions(${target} PRIVATE PAGEPREP_BENCH_OPENCV=1)
    target_include_directories(${target} SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
    target_link_libraries(${target} PRIVATE ${OpenCV_LIBS})
  endif()
  if(LEPT_FOUND)
    target_compile_definitions(${target} PRIVATE PAGEPREP_BENCH_LEPTONICA=1)
    target_link_libraries(${target} PRIVATE PkgConfig::LEPT)
  endif()
endfunction()

tarn_benchmark(PagePrepImageBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrepImageBench.cpp
  DEPS PagePrepImage)
pageprep_bench_peers(PagePrepImageBench)
