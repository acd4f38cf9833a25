// Fuzz target: the text classifier stream (TextClassifier::Load). A
// classifier that loads classifies a document; every confidence it writes
// is a number between 0 and 1.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tarn/DocumentNode.h"
#include "tarn/Exceptions.h"
#include "tarn/Result.h"
#include "tarn/TextClassifier.h"
#include "tarn/TextRepresentation.h"

// Feeds the input to a classifier as its saved form and, if that loads, classifies one fixed text,
// so only the model varies between runs. The scores are fetched from the node under the tag the
// classifier itself reports; a missing result ends the check quietly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024 * 1024) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Tarn::TextClassifier* classifier = Tarn::TextClassifier::Create();
  try {
    if (classifier->Load(&in)) {
      Tarn::DocumentNode* node = Tarn::DocumentNode::Create();
      node->AddRepresentation(Tarn::TextRepresentation::Create(L"Ein kleiner Text, a small text."));
      classifier->Classify(node, nullptr, true);
      if (auto* result = node->GetRepresentationAs<Tarn::SparseResult>(classifier->GetClsResultRepTag())) {
        for (const Tarn::IndexedResult& item : result->GetResults()) {
          // The range test is written positively and then negated so that NaN aborts too: both
          // comparisons are false for NaN, while a plain "below 0 or above 1" test would let it
          // through.
          if (!(item.GetValue() >= 0.0f && item.GetValue() <= 1.0f)) std::abort();
        }
      }
      node->Release();
    }
  } catch (const Tarn::BaseException&) {
  }
  classifier->Release();
  return 0;
}
