# Punch holes: hole records read back from a fuzzed attribute buffer and
# filled, and the detection on small fuzzed pages and outlines.
tarn_fuzz(pageprep_holes SOURCES ${CMAKE_CURRENT_LIST_DIR}/pageprep_holes.cpp DEPS PagePrepCleanup)
