# The advanced zone locator's definition stream reader and its import of
# export and legacy streams.
tarn_fuzz(advzoneloc_load SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/advzoneloc_load.cpp DEPS TarnAdvZoneLoc)
tarn_fuzz(advzoneloc_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/advzoneloc_import.cpp DEPS TarnAdvZoneLoc CvnFR2 CvnOMR2)
tarn_fuzz(advzoneloc_place SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/advzoneloc_place.cpp DEPS TarnAdvZoneLoc)
tarn_fuzz(advzoneloc_locate SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/advzoneloc_locate.cpp DEPS TarnAdvZoneLoc CvnOMR2 TarnTestPlugins)
