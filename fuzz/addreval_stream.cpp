// The address evaluator's definition stream: any bytes either load or are
// refused with a BaseException; a loaded definition saves and loads again
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tarn/AddressEvaluator.h"
#include "tarn/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  Tarn::AddressEvaluator* method = Tarn::AddressEvaluator::Create();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    if (method->Load(&in)) {
      std::ostringstream saved;
      method->Save(&saved);
      Tarn::AddressEvaluator* again = Tarn::AddressEvaluator::Create();
      std::istringstream second(saved.str());
      again->Load(&second);
      std::ostringstream resaved;
      again->Save(&resaved);
      if (resaved.str() != saved.str()) __builtin_trap();
      again->Release();
    }
  } catch (const Tarn::BaseException&) {
  }
  method->Release();
  return 0;
}
