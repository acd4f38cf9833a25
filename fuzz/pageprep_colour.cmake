# The colour pages: the colour correction's coefficient file reader, and the
# colour analysis and the background bleach on small fuzzed pages.
tarn_fuzz(pageprep_colour_coefficients SOURCES ${CMAKE_CURRENT_LIST_DIR}/pageprep_colour_coefficients.cpp
          DEPS PagePrepFrame)
tarn_fuzz(pageprep_colour_analysis SOURCES ${CMAKE_CURRENT_LIST_DIR}/pageprep_colour_analysis.cpp
          DEPS PagePrepFrame)
tarn_fuzz(pageprep_colour_bleach SOURCES ${CMAKE_CURRENT_LIST_DIR}/pageprep_colour_bleach.cpp
          DEPS PagePrepFrame)
