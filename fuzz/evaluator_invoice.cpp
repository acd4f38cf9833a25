// Fuzz target: the invoice evaluator definition stream (see evaluator_definition.h).
#include "evaluator_definition.h"
#include "tarn/InvoiceEvaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::fuzz::FuzzDefinition<Tarn::InvoiceEvaluator>(data, size);
  return 0;
}
