# The advanced zone locator's definition stream reader and its import of
# export and legacy streams.
tarn_fuzz(advzoneloc_load SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/advzoneloc_load.cpp DEPS TarnAdvZoneLoc)
tarn_fuzz(advzoneloc_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/advzoneloc_import.cpp DEPS TarnAdvZoneLoc CvnFR2 CvnOMR2)
