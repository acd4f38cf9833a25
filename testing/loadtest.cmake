# The probe side of the load tests of shipped libraries (tarn_load_test):
# a header only, which probes and the load test program share.
add_library(TarnTestLoadProbe INTERFACE)
target_include_directories(TarnTestLoadProbe INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(TarnTestLoadProbe INTERFACE TarnPlatform)
