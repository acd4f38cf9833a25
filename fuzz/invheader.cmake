# The invoice header locator's definition stream and the amount text reader.
tarn_fuzz(invheader_definition SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/invheader_definition.cpp DEPS TarnInvHeaderLoc)
tarn_fuzz(invheader_amount_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/invheader_amount_text.cpp DEPS TarnCore)
