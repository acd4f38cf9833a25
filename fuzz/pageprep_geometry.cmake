# Fuzz targets of the page-detection record and the geometry modules: the
# stored detection results as load_page_detect_results reads them, and the
# modules' settings through inline items on small fuzz-made images.
foreach(target pageprep_detect_results pageprep_geometry_modules)
  tarn_fuzz(${target} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${target}.cpp DEPS PagePrepFrame PagePrepEdge)
endforeach()
