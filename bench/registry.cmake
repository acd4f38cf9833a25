# The registry file: ProgID lookups at 1,000 and 10,000 keys, and the five
# servers registered into a 10,000-key file.
tarn_benchmark(RegistryBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RegistryBench.cpp DEPS TarnPlatform)
target_compile_definitions(RegistryBench PRIVATE
  TARN_RECOSTAR_LIBRARY="$<TARGET_FILE:CvnRecoStar2>"
  TARN_MIXED_LIBRARY="$<TARGET_FILE:CvnMixed2>"
  TARN_A2IA_LIBRARY="$<TARGET_FILE:CvnA2iA2>"
  TARN_A2IADR_LIBRARY="$<TARGET_FILE:CvnA2iADR2>"
  TARN_PNX_CHARS_LIBRARY="$<TARGET_FILE:PnxXDocCharsServer>")
add_dependencies(RegistryBench CvnRecoStar2 CvnMixed2 CvnA2iA2 CvnA2iADR2 PnxXDocCharsServer)
