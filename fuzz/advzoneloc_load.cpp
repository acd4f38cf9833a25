// Fuzz target: the advanced zone locator's definition stream reader, over
// every version it knows (the version is the input's first four bytes).
// A refused stream must end in the system's exceptions; an accepted one
// must save and load again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tarn/AdvZoneLoc.h"
#include "tarn/Exceptions.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

std::string Saved(Tarn::AdvZoneLoc* locator) {
  std::ostringstream out;
  locator->Save(&out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Tarn::AdvZoneLoc* locator = Tarn::AdvZoneLoc::Create();
  try {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (locator->Load(&in)) {
      const std::string first = Saved(locator);
      Tarn::AdvZoneLoc* again = Tarn::AdvZoneLoc::Create();
      std::istringstream reread(first);
      again->Load(&reread);
      if (Saved(again) != first) std::abort();
      again->Release();
    }
  } catch (const Tarn::BaseException&) {
  }
  locator->Release();
  return 0;
}
