// Fuzz target: the classification locator's definition stream
// (ClassificationLocator::Load), without an owner project, so no file is
// touched. A definition that loads saves, and the saved stream loads to the
// same saved form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tarn/ClassificationLocator.h"
#include "tarn/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Tarn::ClassificationLocator* locator = Tarn::ClassificationLocator::Create();
  try {
    if (locator->Load(&in)) {
      std::stringstream first;
      if (!locator->Save(&first)) std::abort();
      const std::string saved = first.str();
      if (!locator->Load(&first)) std::abort();
      std::stringstream second;
      locator->Save(&second);
      if (second.str() != saved) std::abort();
    }
  } catch (const Tarn::BaseException&) {
  }
  locator->Release();
  return 0;
}
