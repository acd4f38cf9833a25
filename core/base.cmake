# Base classes: exceptions, nodes and iterators, callbacks, XML tree and
# streams, collections, message resources and stream primitives. The
# system's members are inline in include/tarn/; the host's services for the
# same classes (expat reading, XML writing, string tables, byte streams) are
# in host/src/.
set(_base_host ${CMAKE_SOURCE_DIR}/host/src)
target_sources(TarnCore PRIVATE
  ${_base_host}/ExceptionDescriptions.cpp
  ${_base_host}/Node.cpp
  ${_base_host}/CallBack.cpp
  ${_base_host}/Cache.cpp
  ${_base_host}/Representation.cpp
  ${_base_host}/StringHash.cpp
  ${_base_host}/XmlSaxParser.cpp
  ${_base_host}/XmlNode.cpp
  ${_base_host}/XmlTree.cpp
  ${_base_host}/XmlOutStream.cpp
  ${_base_host}/ResMgr.cpp
  ${_base_host}/ModuleStrings.cpp
  ${_base_host}/StreamHelper.cpp
  ${_base_host}/FileUtils.cpp
  ${_base_host}/StringUtils.cpp
  ${_base_host}/HResultText.cpp)

set(_base_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/base)
tarn_test(TarnCoreBaseTests
  SOURCES
    ${_base_tests}/ExceptionsTest.cpp
    ${_base_tests}/BaseClassesTest.cpp
    ${_base_tests}/CollectionTest.cpp
    ${_base_tests}/CollectionExTest.cpp
    ${_base_tests}/XmlTest.cpp
    ${_base_tests}/ResMgrTest.cpp
    ${_base_tests}/ModuleStringsTest.cpp
    ${_base_tests}/StreamHelperTest.cpp
    ${_base_tests}/FileUtilsTest.cpp
    ${_base_tests}/StringUtilsTest.cpp
    ${_base_tests}/HResultTextTest.cpp
  DEPS TarnCore)

# Allocation-failure injection, linked only into the test programs that
# sweep a piece of work over every allocation it makes.
tarn_library(TarnTestAllocationFailure STATIC
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/AllocationFailure.cpp
  INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
