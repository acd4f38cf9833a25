# The RecoStar profiles' readers of outside input: the profile XML with its
# embedded dictionaries, and the decoder of a dictionary's stored content.
tarn_fuzz(recostar_profile_xml
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recostar_profile_xml.cpp
  DEPS RecoStarRecognition TarnCore)
tarn_fuzz(recostar_dictionary_content
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recostar_dictionary_content.cpp
  DEPS RecoStarRecognition TarnCore)
foreach(kind replay fuzz)
  if(TARGET recostar_dictionary_content_${kind})
    target_include_directories(recostar_dictionary_content_${kind} PRIVATE
      ${CMAKE_SOURCE_DIR}/recognizers/recostar/src)
  endif()
endforeach()
