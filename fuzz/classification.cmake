# The classification module's model streams (document, class tree,
# classifier, analyzer) and the classification locator's definition stream.
foreach(target document_stream class_stream classifier_stream analyzer_stream)
  tarn_fuzz(classification_${target}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/classification_${target}.cpp
    DEPS TarnTextClasses)
endforeach()
tarn_fuzz(classification_locator_stream
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/classification_locator_stream.cpp
  DEPS TarnClassificationClasses)
