# The hand-print detector through its exported call on fuzzed small pages and
# size caps, and the network engine's model blob reader.
tarn_fuzz(handprint_detect SOURCES ${CMAKE_CURRENT_LIST_DIR}/handprint.cpp DEPS HandPrintStages)
tarn_fuzz(handprint_blob SOURCES ${CMAKE_CURRENT_LIST_DIR}/handprint.cpp DEPS HandPrintStages)
target_compile_definitions(handprint_blob_replay PRIVATE TARN_HANDPRINT_BLOB_TARGET)
if(TARN_FUZZ)
  target_compile_definitions(handprint_blob_fuzz PRIVATE TARN_HANDPRINT_BLOB_TARGET)
endif()
