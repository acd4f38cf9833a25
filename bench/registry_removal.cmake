# A server's registration and removal (CvnRecoStar2) in registry files of
# 10,000 and 100,000 keys.
tarn_benchmark(RegistryRemovalBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RegistryRemovalBench.cpp DEPS TarnPlatform)
target_compile_definitions(RegistryRemovalBench PRIVATE TARN_RECOSTAR_LIBRARY="$<TARGET_FILE:CvnRecoStar2>")
add_dependencies(RegistryRemovalBench CvnRecoStar2)
