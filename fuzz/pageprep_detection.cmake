# Fuzz targets of the page detection: its settings loaders over a store
# filled through fuzz-made settings items, and the bitonal side search on
# small fuzz-made images with fuzz offsets, bands and run lengths.
foreach(target pageprep_detect_settings pageprep_bitonal_sides)
  tarn_fuzz(${target} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${target}.cpp DEPS PagePrepFrame PagePrepEdge)
endforeach()
