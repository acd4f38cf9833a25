# The mixed-print engine's image algebra on A4 pages beside OpenCV's bitwise
# operations (linked only into this benchmark, when found), and the per-page
# cycle of binding, starting and giving back the hand-print detector.
find_package(OpenCV QUIET COMPONENTS core)
tarn_benchmark(MixedBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MixedBench.cpp
  DEPS MixedRecognition)
target_include_directories(MixedBench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(MixedBench HandPrintSense)
if(OpenCV_FOUND)
  target_compile_definitions(MixedBench PRIVATE MIXED_BENCH_OPENCV=1)
  target_include_directories(MixedBench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(MixedBench PRIVATE ${OpenCV_LIBS})
endif()
