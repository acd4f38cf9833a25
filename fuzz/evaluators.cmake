# The evaluators' definition stream readers.
tarn_fuzz(evaluator_invoice SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/evaluator_invoice.cpp DEPS TarnInvEval)
tarn_fuzz(evaluator_ocr_voting SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/evaluator_ocr_voting.cpp DEPS TarnOCRVotingEval)
tarn_fuzz(evaluator_standard SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/evaluator_standard.cpp DEPS TarnStdEval)
tarn_fuzz(evaluator_relation SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/evaluator_relation.cpp DEPS TarnStdEval)
