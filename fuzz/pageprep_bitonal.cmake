# The bitonal conversion and despeckle modules under fuzzed settings items
# and small fuzzed pages, through the whole library call.
tarn_fuzz(pageprep_bitonal SOURCES ${CMAKE_CURRENT_LIST_DIR}/pageprep_bitonal.cpp DEPS PagePrepFrame)
