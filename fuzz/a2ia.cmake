# The A2iA recognizer's readers of outside input: the engine output records
# it parses, and the stand-in engines' script and document-table readers.
tarn_fuzz(a2ia_output SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/a2ia_output.cpp DEPS A2iARecognition TarnCore)
target_include_directories(a2ia_output_replay PRIVATE ${CMAKE_SOURCE_DIR}/recognizers/a2ia/src)
if(TARGET a2ia_output_fuzz)
  target_include_directories(a2ia_output_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/recognizers/a2ia/src)
endif()
tarn_fuzz(a2ia_standin_script SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/a2ia_standin_script.cpp DEPS A2iAStandInCore)
tarn_fuzz(a2ia_standin_table SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/a2ia_standin_table.cpp DEPS A2iAStandInCore)
