# Fuzz targets of the page detection: its settings loaders over a store
# filled through fuzz-made settings items, the bitonal side search on small
# fuzz-made images with fuzz offsets, bands and run lengths, and the gray and
# colour side search with the content skew estimate on small fuzz-made 8-
# and 24-bit images with fuzz settings.
foreach(target pageprep_detect_settings pageprep_bitonal_sides pageprep_gray_sides)
  tarn_fuzz(${target} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${target}.cpp DEPS PagePrepFrame PagePrepEdge)
endforeach()
