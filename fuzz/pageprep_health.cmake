# The health-target analysis and the scanner-background masks on small
# fuzzed pages, with fuzzed settings texts and "Gamma.lut" buffers.
tarn_fuzz(pageprep_health SOURCES ${CMAKE_CURRENT_LIST_DIR}/pageprep_health.cpp DEPS PagePrepFrame)
