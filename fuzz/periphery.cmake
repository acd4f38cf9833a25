# Zone profile settings XML, database text files, record-search text stores,
# index files and record lines, and the line detector over image bytes.
tarn_fuzz(zone_profile_xml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/zone_profile_xml.cpp DEPS CvnFR2 CvnOMR2 TarnCore)
tarn_fuzz(text_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/text_reader.cpp DEPS TarnCore)
tarn_fuzz(record_text_store SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/record_text_store.cpp DEPS TarnCore)
tarn_fuzz(record_filter SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/record_filter.cpp DEPS TarnCore)
tarn_fuzz(record_index SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/record_index.cpp DEPS TarnCore)
tarn_fuzz(lines_detection SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lines_detection.cpp DEPS TarnCore)
