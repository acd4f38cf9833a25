// Fuzz target: the class-model tree stream (QuadClassRep::Load). Every
// refusal is a BaseException; a tree that loads saves to the same bytes,
// and the energy of a document under each of its models can be computed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/QuadRepresentations.h"
#include "tarn/RepFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024 * 1024) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  Tarn::QuadClassRep* model = Tarn::QuadClassRep::Create(static_cast<const uint32_t*>(nullptr), 0, nullptr);
  try {
    if (model->Load(&in)) {
      std::stringstream again;
      if (!model->Save(&again)) std::abort();
      const std::string saved = again.str();
      if (saved != bytes.substr(0, saved.size())) std::abort();
      Tarn::QuadIntRep* document = Tarn::QuadIntRep::Create();
      std::vector<Tarn::QuadRepVal> features{{104, 3}, {39303, 1}, {4000000000u, 2}};
      document->SetRepresentation(features);
      document->SetCount(6);
      auto* walk = Tarn::PreOrderTraverser<Tarn::QuadClassRep>::Create(model);
      while (Tarn::QuadClassRep* node = walk->Next()) {
        node->CalculateLogRepresentation();
        (void)node->dot(*document);
      }
      walk->Release();
      document->Release();
    }
  } catch (const Tarn::BaseException&) {
  }
  model->Release();
  return 0;
}
