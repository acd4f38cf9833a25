# The colour correction's coefficient file reader, the colour analysis and
# the background bleach on small fuzzed pages.
tarn_fuzz(pageprep_colour SOURCES ${CMAKE_CURRENT_LIST_DIR}/pageprep_colour.cpp DEPS PagePrepFrame)
