// Fuzz target: the text analyzer stream (TextAnalyzer::Load). An analyzer
// that loads projects a document (for a small number of examples, so one
// input stays quick).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tarn/DocumentNode.h"
#include "tarn/Exceptions.h"
#include "tarn/TextAnalyzer.h"
#include "tarn/TextRepresentation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Tarn::TextAnalyzer* analyzer = Tarn::TextAnalyzer::Create();
  try {
    if (analyzer->Load(&in) && analyzer->GetExamples().size() <= 16) {
      Tarn::DocumentNode* node = Tarn::DocumentNode::Create();
      node->AddRepresentation(Tarn::TextRepresentation::Create(L"common words of a text"));
      analyzer->Run(node, nullptr, true);
      std::stringstream again;
      analyzer->Save(&again);
      node->Release();
    }
  } catch (const Tarn::BaseException&) {
  }
  analyzer->Release();
  return 0;
}
