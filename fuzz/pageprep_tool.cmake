# The pageprep tool's own readers: the checks of the operations text and the
# page-at-a-time TIFF reader.
set(PAGEPREP_TOOL_DIR ${CMAKE_SOURCE_DIR}/tools/pageprep)
tarn_fuzz(pageprep_tool_operations
  SOURCES ${PAGEPREP_TOOL_DIR}/fuzz/pageprep_tool_operations.cpp ${PAGEPREP_TOOL_DIR}/OperationsCheck.cpp
  DEPS PagePrepFrame TarnToolConventions)
tarn_fuzz(pageprep_tool_tiff
  SOURCES ${PAGEPREP_TOOL_DIR}/fuzz/pageprep_tool_tiff.cpp ${PAGEPREP_TOOL_DIR}/TiffStream.cpp
  DEPS PagePrepPageFiles TarnCore TarnPlatform TIFF::TIFF)
foreach(target pageprep_tool_operations pageprep_tool_tiff)
  target_include_directories(${target}_replay PRIVATE ${PAGEPREP_TOOL_DIR} ${CMAKE_SOURCE_DIR}/pageprep/include)
  if(TARGET ${target}_fuzz)
    target_include_directories(${target}_fuzz PRIVATE ${PAGEPREP_TOOL_DIR} ${CMAKE_SOURCE_DIR}/pageprep/include)
  endif()
endforeach()
