# Fuzz targets of PagePrepKit's outside inputs: the operations text with its
# settings items, bag text files, XML settings files and inline property
# items.
foreach(target pageprep_operations pageprep_bag_text pageprep_settings_xml pageprep_property_item)
  tarn_fuzz(${target} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${target}.cpp DEPS PagePrepFrame)
endforeach()
# The whole page road: one page_prep_kit call on a small fuzz-made sheet
# with the stages and the settings items (the stored page-detection record
# among them) drawn from the input.
tarn_fuzz(page_prep_kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_prep_kit.cpp DEPS PagePrepFrame)
