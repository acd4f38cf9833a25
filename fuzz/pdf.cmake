# PDF documents: PDF bytes through TarnPDFDoc and the stand-in PDF library,
# and the stand-in's fault script reader.
tarn_fuzz(pdf_document
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pdf_document.cpp
  DEPS TarnPDFDoc TarnCore TarnPlatform)
# Leak checking as in the TarnPDFDoc tests (see pdf/tests/lsan.supp); run the
# fuzzer with LSAN_OPTIONS=suppressions=pdf/tests/lsan.supp as well.
tarn_run_with_test_environment(pdf_document_replay
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/pdf/tests/lsan.supp")
foreach(target pdf_document_replay pdf_document_fuzz)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE TARN_FUZZ_COMMON_FILES="${TARN_COMMON_FILES_DIR}")
    add_dependencies(${target} PdflStandIn)
  endif()
endforeach()
tarn_fuzz(pdf_fault_script
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pdf_fault_script.cpp ${CMAKE_SOURCE_DIR}/outside/pdflib/src/Script.cpp
  DEPS TarnPlatform)
foreach(target pdf_fault_script_replay pdf_fault_script_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/outside/pdflib/include)
  endif()
endforeach()
