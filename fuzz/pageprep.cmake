# Fuzz targets of PagePrepKit's outside inputs: the operations text with its
# settings items, bag text files, XML settings files and inline property
# items.
foreach(target pageprep_operations pageprep_bag_text pageprep_settings_xml pageprep_property_item)
  tarn_fuzz(${target} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${target}.cpp DEPS PagePrepFrame)
endforeach()
