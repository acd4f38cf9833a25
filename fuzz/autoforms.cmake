# The automatic forms preprocessing method's XML, with its zones and infos
# applied to a small page.
tarn_fuzz(autoforms_xml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/autoforms_xml.cpp DEPS TarnAutoFrm TarnCore)
