# XML reading and the stream primitives of the base classes.
tarn_fuzz(xml_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/xml_reader.cpp DEPS TarnCore)
tarn_fuzz(stream_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/stream_reader.cpp DEPS TarnCore)
