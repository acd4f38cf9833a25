# The A2iA recognizer: the pixel bytes of an A4 300-dpi bitonal page for the
# engines beside Leptonica's pixConvert1To8 (linked only into this benchmark).
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(LEPT QUIET IMPORTED_TARGET lept)
endif()
tarn_benchmark(A2iABench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/A2iABench.cpp
  DEPS A2iARecognition TarnCore)
target_include_directories(A2iABench PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/recognizers/a2ia/src)
if(LEPT_FOUND)
  target_compile_definitions(A2iABench PRIVATE A2IA_BENCH_LEPTONICA=1)
  target_link_libraries(A2iABench PRIVATE PkgConfig::LEPT)
endif()
