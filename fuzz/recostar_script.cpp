// The stand-in RecoStar engine's script reader over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Script.h"

namespace {
// Scripts that tests write are a few kilobytes.
constexpr size_t kMaxInput = 64 * 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  tarn::recostar_standin::Script script;
  const bool read = tarn::recostar_standin::ParseScript(
      std::string_view(reinterpret_cast<const char*>(data), size), script);
  if (read != script.error.empty()) __builtin_trap();
  script.FailureFor("Work");
  return 0;
}
