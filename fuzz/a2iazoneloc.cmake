# The A2iA zone locator's readers of outside input: the document-table text
# Diff of an edited table file, and the definition lists.
tarn_fuzz(a2iazoneloc_table_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/a2iazoneloc_table_text.cpp DEPS A2iAZoneLocModel)
tarn_fuzz(a2iazoneloc_definition SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/a2iazoneloc_definition.cpp DEPS A2iAZoneLocModel)
tarn_fuzz(a2iazoneloc_diff SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/a2iazoneloc_diff.cpp DEPS A2iAZoneLocModel)
# The whole definition stream with the table file of its data folder.
tarn_fuzz(a2iazoneloc_stream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/a2iazoneloc_stream.cpp DEPS A2iAZoneLocModel)
