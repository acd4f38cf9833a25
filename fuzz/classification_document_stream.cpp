// Fuzz target: the quad-gram document stream (QuadIntRep::Load). A stream
// that loads saves to the same representation again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tarn/QuadRepresentations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Tarn::QuadIntRep* rep = Tarn::QuadIntRep::Create();
  if (rep->Load(&in)) {
    std::stringstream again;
    if (!rep->Save(&again)) std::abort();
    Tarn::QuadIntRep* copy = Tarn::QuadIntRep::Create();
    if (!copy->Load(&again) || !copy->IsIdentical(*rep)) std::abort();
    if (rep->dot(*copy) < 0.0) std::abort();
    copy->Release();
  }
  rep->Release();
  return 0;
}
