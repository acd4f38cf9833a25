# Recognition framework, extraction interface, project and forms model: the
# system's members in src/, the host's services (factory platforms, profile
# registries, zone recognition, project folders, form definitions,
# preprocessing) in host/src/.
set(_fw_core ${CMAKE_CURRENT_SOURCE_DIR}/src)
set(_fw_host ${CMAKE_SOURCE_DIR}/host/src)
target_sources(TarnCore PRIVATE
  ${_fw_core}/ExtractionMethod.cpp
  ${_fw_core}/ProjectModel.cpp
  ${_fw_core}/RecogFramework.cpp
  ${_fw_host}/BackgroundDeletionHost.cpp
  ${_fw_host}/ByteBuffer.cpp
  ${_fw_host}/ExtractionFrameworkHost.cpp
  ${_fw_host}/FieldFormatter.cpp
  ${_fw_host}/FormsHost.cpp
  ${_fw_host}/PageRecognizing.cpp
  ${_fw_host}/ProfileListsHost.cpp
  ${_fw_host}/ProjectFile.cpp
  ${_fw_host}/ProjectFormatters.cpp
  ${_fw_host}/ProjectHost.cpp
  ${_fw_host}/ProjectModelHost.cpp
  ${_fw_host}/RecogFrameworkHost.cpp
  ${_fw_host}/RegistrationHost.cpp
  ${_fw_host}/RecogToolsHost.cpp
  ${_fw_host}/XmlText.cpp
  ${_fw_host}/ZoneRecognizing.cpp
  ${_fw_host}/AmountFormatter.cpp
  ${_fw_host}/DateFormatter.cpp
  ${_fw_host}/ProjectCountries.cpp)

set(_fw_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/framework)
tarn_test(TarnCoreFrameworkTests
  SOURCES ${_fw_tests}/ExtractionMethodTest.cpp ${_fw_tests}/ProjectTest.cpp
          ${_fw_tests}/RecognitionTest.cpp ${_fw_tests}/FormsTest.cpp ${_fw_tests}/UnitsTest.cpp
          ${_fw_tests}/FormatterTest.cpp ${_fw_tests}/CountryAmountTest.cpp
  DEPS TarnCore TarnTestPlugins TarnTestBase)
