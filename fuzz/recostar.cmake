# The stand-in RecoStar engine's readers (its script and its job XML), and the
# engine client's walk of recognition results over what the script describes.
# The code under test is compiled into each target, so that the fuzzer sees
# its coverage.
set(RECOSTAR_STANDIN ${CMAKE_SOURCE_DIR}/outside/recostar)
set(RECOSTAR_ENGINE ${CMAKE_SOURCE_DIR}/recognizers/recostar/engine)
set(RECOSTAR_STANDIN_CORE
  ${RECOSTAR_STANDIN}/src/Script.cpp ${RECOSTAR_STANDIN}/src/Objects.cpp
  ${RECOSTAR_STANDIN}/src/Xml.cpp ${RECOSTAR_STANDIN}/src/Record.cpp)

tarn_fuzz(recostar_script
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recostar_script.cpp ${RECOSTAR_STANDIN_CORE}
  DEPS TarnPlatform EXPAT::EXPAT)
tarn_fuzz(recostar_job_xml
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recostar_job_xml.cpp ${RECOSTAR_STANDIN_CORE}
  DEPS TarnPlatform EXPAT::EXPAT)
tarn_fuzz(recostar_result_walk
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recostar_result_walk.cpp ${RECOSTAR_STANDIN_CORE}
    ${RECOSTAR_STANDIN}/src/ResultParser.cpp ${RECOSTAR_ENGINE}/src/ResultDocument.cpp
    ${RECOSTAR_ENGINE}/src/ResultBox.cpp
  DEPS RecoStarEngineClient TarnPlatform EXPAT::EXPAT)

foreach(target recostar_script recostar_job_xml recostar_result_walk)
  foreach(kind replay fuzz)
    if(TARGET ${target}_${kind})
      target_include_directories(${target}_${kind} PRIVATE
        ${RECOSTAR_STANDIN}/include ${RECOSTAR_STANDIN}/src ${RECOSTAR_ENGINE}/include)
    endif()
  endforeach()
endforeach()
