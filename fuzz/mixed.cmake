# The mixed-print profile's readers of outside input: its XML and its
# out-of-process data.
tarn_fuzz(mixed_profile_xml
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mixed_profile_xml.cpp
  DEPS MixedRecognition TarnCore)
tarn_fuzz(mixed_outproc_decode
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mixed_outproc_decode.cpp
  DEPS MixedRecognition TarnCore)
