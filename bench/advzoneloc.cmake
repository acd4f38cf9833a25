# The advanced zone locator's definition stream (Save and Load of 10, 100
# and 1000 zones) and the profile merge of an import into a project of 200
# profiles. No open library reads this format, so there is no peer.
tarn_benchmark(AdvZoneLocBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AdvZoneLocBench.cpp
  DEPS TarnAdvZoneLoc CvnFR2 CvnOMR2)

# Registration and placement beside OpenCV's phase correlation and template
# matching, when found.
find_package(OpenCV QUIET COMPONENTS core imgproc)
tarn_benchmark(AdvZoneLocRegistrationBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AdvZoneLocRegistrationBench.cpp
  DEPS AdvZoneLocTestSupport TarnAdvZoneLoc TarnCore)
target_include_directories(AdvZoneLocRegistrationBench PRIVATE ${CMAKE_SOURCE_DIR}/extraction/advzoneloc/tests)
if(OpenCV_FOUND)
  target_compile_definitions(AdvZoneLocRegistrationBench PRIVATE ADVZONELOC_BENCH_OPENCV=1)
  target_include_directories(AdvZoneLocRegistrationBench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(AdvZoneLocRegistrationBench PRIVATE ${OpenCV_LIBS})
endif()
