# The picture-region detection of the bitonal conversion on small fuzzed
# pages: raw bytes and palette-cell pages, every sample count, resolutions
# from none to 255 dpi.
tarn_fuzz(picture_regions SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture_regions.cpp DEPS PagePrepBitonal)
