# The cursive recognizer's readers of outside input: the profile XML, the
# stand-in engine's script, and the engine's result records.
tarn_fuzz(a2iadr_profile_xml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/a2iadr_profile_xml.cpp DEPS CvnA2iADR2 TarnCore)
tarn_fuzz(a2iadr_standin_script SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/a2iadr_standin_script.cpp DEPS A2iADRStandInScript)
tarn_fuzz(a2iadr_collect_words SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/a2iadr_collect_words.cpp DEPS CvnA2iADR2 TarnCore)
