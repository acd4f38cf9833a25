// Fuzz target: the standard evaluator definition stream (see evaluator_definition.h).
#include "evaluator_definition.h"
#include "tarn/StandardEvaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::fuzz::FuzzDefinition<Tarn::StandardEvaluator>(data, size);
  return 0;
}
