# Databases, rules, detection settings, field definitions, text lines, the
# text reader, the record filter and the record-search client types: the
# system's own members in core/src, the host's in host/src.
target_sources(TarnCore PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/Database.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/LinesDetection.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/RecordFilter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/RecordSearch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/RivoQuery.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/RivoResults.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/RivoTextStore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/Rules.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/TextReader.cpp
  ${CMAKE_SOURCE_DIR}/host/src/DatabaseHost.cpp
  ${CMAKE_SOURCE_DIR}/host/src/FieldDefHost.cpp
  ${CMAKE_SOURCE_DIR}/host/src/FieldDetectionHost.cpp
  ${CMAKE_SOURCE_DIR}/host/src/FuzzyDatabaseHost.cpp
  ${CMAKE_SOURCE_DIR}/host/src/LinesDetectionHost.cpp
  ${CMAKE_SOURCE_DIR}/host/src/RecordFilterHost.cpp
  ${CMAKE_SOURCE_DIR}/host/src/RecordSearchHost.cpp
  ${CMAKE_SOURCE_DIR}/host/src/RivoQueryHost.cpp
  ${CMAKE_SOURCE_DIR}/host/src/RivoResultsHost.cpp
  ${CMAKE_SOURCE_DIR}/host/src/RivoTextStream.cpp
  ${CMAKE_SOURCE_DIR}/host/src/RulesHost.cpp
  ${CMAKE_SOURCE_DIR}/host/src/TextReaderHost.cpp
  ${CMAKE_SOURCE_DIR}/host/src/XDocTextLineHost.cpp
  ${CMAKE_SOURCE_DIR}/host/src/AddressEvaluatorDBImportCallback.cpp
  ${CMAKE_SOURCE_DIR}/host/src/internal/StringOverlap.cpp
  ${CMAKE_SOURCE_DIR}/host/src/internal/WideCase.cpp
  ${CMAKE_SOURCE_DIR}/host/src/internal/BlackComponents.cpp
  ${CMAKE_SOURCE_DIR}/host/src/BitonalMatch.cpp
  ${CMAKE_SOURCE_DIR}/host/src/AutoRegistration.cpp
  ${CMAKE_SOURCE_DIR}/host/src/Finders.cpp
  ${CMAKE_SOURCE_DIR}/host/src/BorderFit.cpp)

set(TARN_PERIPHERY_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/periphery)
tarn_test(TarnCorePeripheryTests
  SOURCES
    ${TARN_PERIPHERY_TESTS}/BlackBoxFinderTest.cpp
    ${TARN_PERIPHERY_TESTS}/CopySafetyTest.cpp
    ${TARN_PERIPHERY_TESTS}/DetectionSettingsTest.cpp
    ${TARN_PERIPHERY_TESTS}/FieldDefTest.cpp
    ${TARN_PERIPHERY_TESTS}/ProjectDataTest.cpp
    ${TARN_PERIPHERY_TESTS}/RecordFilterTest.cpp
    ${TARN_PERIPHERY_TESTS}/RecordSearchTest.cpp
    ${TARN_PERIPHERY_TESTS}/RecordSearchIndexTest.cpp
    ${TARN_PERIPHERY_TESTS}/ResultsStoreTest.cpp
    ${TARN_PERIPHERY_TESTS}/RivoCodecTest.cpp
    ${TARN_PERIPHERY_TESTS}/RivoTextStoreTest.cpp
    ${TARN_PERIPHERY_TESTS}/TextReaderTest.cpp
    ${TARN_PERIPHERY_TESTS}/XDocTextLineTest.cpp
  DEPS TarnCore TarnTestBase TarnTestPages)
