# The A2iA document table: reading and writing the text of a 500-zone table
# beside SimpleIni (linked only into this benchmark when its header is
# found), adding and removing a zone of 500, Diff of 500 zones.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(SIMPLEINI QUIET IMPORTED_TARGET simpleini)
endif()
tarn_benchmark(A2iAZoneLocBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/A2iAZoneLocBench.cpp
  DEPS A2iAZoneLocModel TarnTestBase)
target_include_directories(A2iAZoneLocBench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
if(SIMPLEINI_FOUND)
  target_compile_definitions(A2iAZoneLocBench PRIVATE A2IA_BENCH_SIMPLEINI=1)
  target_link_libraries(A2iAZoneLocBench PRIVATE PkgConfig::SIMPLEINI)
endif()

# The locate run of 20 zones on an A4 page, the stand-in engine's share left
# out of the figure (it counts its own time; the bench reads the count).
tarn_benchmark(A2iAZoneLocLocateBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/A2iAZoneLocLocateBench.cpp
  DEPS TarnA2iAZoneLoc TarnTestBase)
target_include_directories(A2iAZoneLocLocateBench PRIVATE ${CMAKE_SOURCE_DIR}/outside/a2ia/include)
target_link_libraries(A2iAZoneLocLocateBench PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(A2iAZoneLocLocateBench A2iAStandIn)
