// Fuzz target: the OCR voting evaluator definition stream (see evaluator_definition.h).
#include "evaluator_definition.h"
#include "tarn/OCRVotingEvaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::fuzz::FuzzDefinition<Tarn::OCRVotingEvaluator>(data, size);
  return 0;
}
