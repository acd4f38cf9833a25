# Classification framework: document nodes and text representations,
# result types, classifier and analyzer interfaces with their factory
# platforms, the Bayes and principal-component algorithms, the folder cache
# and the project's content classification. All are host services
# (host/src/); the classification modules build on them.
set(_cls_host ${CMAKE_SOURCE_DIR}/host/src)
target_sources(TarnCore PRIVATE
  ${_cls_host}/DocumentNode.cpp
  ${_cls_host}/Result.cpp
  ${_cls_host}/ClassifierFramework.cpp
  ${_cls_host}/BayesClassifier.cpp
  ${_cls_host}/PcaAnalyzer.cpp
  ${_cls_host}/FolderCache.cpp
  ${_cls_host}/ProjectClassify.cpp)

set(_cls_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/classification)
tarn_test(TarnCoreClassificationTests
  SOURCES ${_cls_tests}/ClassificationFrameworkTest.cpp
  DEPS TarnCore TarnTestBase)
