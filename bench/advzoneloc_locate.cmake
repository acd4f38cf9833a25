# The zone locator's locate run, its anchor finders beside OpenCV and its zone
# preparation beside Leptonica (peers when found).
tarn_benchmark(AdvZoneLocLocateBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AdvZoneLocLocateBench.cpp
  DEPS AdvZoneLocTestSupport TarnAdvZoneLoc TarnCore TarnTestPlugins)
target_include_directories(AdvZoneLocLocateBench PRIVATE ${CMAKE_SOURCE_DIR}/extraction/advzoneloc/tests)
pageprep_bench_peers(AdvZoneLocLocateBench)
