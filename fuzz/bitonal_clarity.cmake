# The clarity pass (dot assessment, text mask, line grouping, contrast
# refinement) and the dithered rendering of pictures on small fuzzed pages
# with fuzzed settings.
tarn_fuzz(bitonal_clarity SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitonal_clarity.cpp DEPS PagePrepBitonal)
