# The stand-in RecoStar engine's readers (its script and its job XML), and the
# engine client's walk of recognition results over what the script describes.
set(RECOSTAR_STANDIN_SRC ${CMAKE_SOURCE_DIR}/outside/recostar/src)
tarn_fuzz(recostar_script SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recostar_script.cpp
  DEPS RecoStarStandInCore)
tarn_fuzz(recostar_job_xml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recostar_job_xml.cpp
  DEPS RecoStarStandInCore)
tarn_fuzz(recostar_result_walk
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recostar_result_walk.cpp ${RECOSTAR_STANDIN_SRC}/ResultParser.cpp
  DEPS RecoStarEngineClient RecoStarStandInCore)
