// Fuzz target: the relation evaluator definition stream (see evaluator_definition.h).
#include "evaluator_definition.h"
#include "tarn/RelationEvaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::fuzz::FuzzDefinition<Tarn::RelationEvaluator>(data, size);
  return 0;
}
