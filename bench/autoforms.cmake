# The forms preprocessing on an A4 page at 300 dpi beside the morphological
# line removal a user would otherwise pick (OpenCV, Leptonica), the peers found
# and linked as in pageprep.cmake.
tarn_benchmark(AutoFormsBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AutoFormsBench.cpp
  DEPS TarnAutoFrmQuality TarnAutoFrm TarnCore)
pageprep_bench_peers(AutoFormsBench)
target_include_directories(AutoFormsBench PRIVATE ${CMAKE_SOURCE_DIR}/preprocessing/autoforms/quality)
