# COM overhead on the RecoStar zone road and of table dispatch.
tarn_benchmark(RecoStarComBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RecoStarComBench.cpp
  DEPS TarnCore TarnPlatform TarnTestEngines TarnTestPages)
target_include_directories(RecoStarComBench PRIVATE ${CMAKE_SOURCE_DIR}/recognizers/recostar/com/include)
target_compile_definitions(RecoStarComBench PRIVATE TARN_RECOSTAR_LIBRARY="$<TARGET_FILE:CvnRecoStar2>")
add_dependencies(RecoStarComBench CvnRecoStar2 RecoStarStandIn)
