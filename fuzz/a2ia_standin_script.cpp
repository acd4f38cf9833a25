// The stand-in A2iA engines' script reader: any text is read or refused
// with a problem, never more.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const auto script = tarn::a2ia_standin::ReadScript(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!script.usable && script.problem.empty()) __builtin_trap();
  return 0;
}
