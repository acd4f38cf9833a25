# Blank-page detection: the single-side test and the bleed-through check on
# small fuzzed page pairs, quads and hole records.
tarn_fuzz(pageprep_blank SOURCES ${CMAKE_CURRENT_LIST_DIR}/pageprep_blank.cpp DEPS PagePrepCleanup)
