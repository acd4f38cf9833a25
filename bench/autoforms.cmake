# The forms preprocessing on an A4 page at 300 dpi beside the morphological
# line removal a user would otherwise pick (OpenCV, Leptonica), when found.
find_package(OpenCV QUIET COMPONENTS core imgproc)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(LEPT QUIET IMPORTED_TARGET lept)
endif()
tarn_benchmark(AutoFormsBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AutoFormsBench.cpp
  DEPS TarnAutoFrmQuality TarnAutoFrm TarnCore)
if(OpenCV_FOUND)
  target_compile_definitions(AutoFormsBench PRIVATE AUTOFORMS_BENCH_OPENCV=1)
  target_include_directories(AutoFormsBench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(AutoFormsBench PRIVATE ${OpenCV_LIBS})
endif()
if(LEPT_FOUND)
  target_compile_definitions(AutoFormsBench PRIVATE AUTOFORMS_BENCH_LEPTONICA=1)
  target_link_libraries(AutoFormsBench PRIVATE PkgConfig::LEPT)
endif()
target_include_directories(AutoFormsBench PRIVATE ${CMAKE_SOURCE_DIR}/preprocessing/autoforms/quality)
