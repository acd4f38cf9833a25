# Documents, words, fields and page images: the system's members in src/,
# the host's services (document XML files, image codecs, bitonal conversion,
# line analysis, projection) in host/src/.
set(_doc_core ${CMAKE_CURRENT_SOURCE_DIR}/src)
set(_doc_host ${CMAKE_SOURCE_DIR}/host/src)
set(_doc_sources
  ${_doc_core}/Image.cpp
  ${_doc_core}/MatchResult.cpp
  ${_doc_core}/XDocRect.cpp
  ${_doc_host}/Image.cpp
  ${_doc_host}/internal/QuarterTurnBits.cpp
  ${_doc_host}/TiffCodec.cpp
  ${_doc_host}/PngCodec.cpp
  ${_doc_host}/JpegCodec.cpp
  ${_doc_host}/BmpCodec.cpp
  ${_doc_host}/MatchResult.cpp
  ${_doc_host}/Bitonal.cpp
  ${_doc_host}/CDocument.cpp
  ${_doc_host}/XDocXml.cpp
  ${_doc_host}/XDocWord.cpp
  ${_doc_host}/XDocBox.cpp
  ${_doc_host}/XDocChars.cpp
  ${_doc_host}/XDocFieldStateLog.cpp
  ${_doc_host}/XDocSubField.cpp
  ${_doc_host}/XDocFieldAlternative.cpp
  ${_doc_host}/XDocTable.cpp
  ${_doc_host}/XDocField.cpp
  ${_doc_host}/XDocRepresentation.cpp
  ${_doc_host}/XDocument.cpp
  ${_doc_host}/XDocumentWriter.cpp)
target_sources(TarnCore PRIVATE ${_doc_sources})
target_link_libraries(TarnCore PRIVATE TIFF::TIFF PNG::PNG JPEG::JPEG)

set(_doc_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/document)
tarn_test(TarnCoreImageTests
  SOURCES ${_doc_tests}/ImageFilesTest.cpp ${_doc_tests}/ImageOpsTest.cpp
  DEPS TarnCore TarnTestBase TarnTestPages TIFF::TIFF PNG::PNG JPEG::JPEG)
tarn_test(TarnCoreDocumentTests
  SOURCES ${_doc_tests}/XDocumentFileTest.cpp ${_doc_tests}/XDocumentModelTest.cpp ${_doc_tests}/CDocPageTest.cpp
  DEPS TarnCore TarnTestBase)
# The document model failing at each allocation of an operation in turn: the
# program replaces operator new, so it runs apart from the other tests.
tarn_test(TarnCoreAllocationTests
  SOURCES ${_doc_tests}/AllocationFailureTest.cpp
  DEPS TarnCore TarnTestAllocationFailure)
