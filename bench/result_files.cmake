# Writing page results as PNG files beside OpenCV's imwrite (linked only
# into this benchmark, when found).
find_package(OpenCV QUIET COMPONENTS core imgcodecs)
tarn_benchmark(ResultFilesBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResultFilesBench.cpp
  DEPS TarnCore TarnPlatform TarnTestPages)
if(OpenCV_FOUND)
  target_compile_definitions(ResultFilesBench PRIVATE PAGEPREP_BENCH_OPENCV=1)
  target_include_directories(ResultFilesBench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(ResultFilesBench PRIVATE ${OpenCV_LIBS})
endif()
