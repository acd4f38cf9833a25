# The address evaluator: its definition stream, its map files, the import of
# a database text (and a lookup in it), and both overlap scorers.
tarn_fuzz(addreval_stream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/addreval_stream.cpp DEPS AddrEvalCore)
tarn_fuzz(addreval_linemap SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/addreval_linemap.cpp DEPS AddrEvalCore)
tarn_fuzz(addreval_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/addreval_import.cpp DEPS AddrEvalCore)
tarn_fuzz(addreval_scorers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/addreval_scorers.cpp DEPS AddrEvalCore)
foreach(target addreval_linemap_replay addreval_linemap_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/extraction/addreval/src)
  endif()
endforeach()
