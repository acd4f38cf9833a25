// Fuzzes the pageprep tool's checks of an operations text: the words that
// are no flag and the settings items (property items, and bag text or XML
// files named in the text, read only when they are small regular files).
#include <cstddef>
#include <cstdint>
#include <string>

#include "OperationsCheck.h"

namespace {
constexpr size_t kMaxInput = 16384;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  pageprep_tool::unknown_operations(text);
  // Keys of one letter are unknown, the others known as whole numbers, so
  // that both paths of the check run.
  pageprep_tool::check_settings(text, [](std::string_view key) {
    return pageprep_tool::KnownSetting{key.size() > 1, "DWORD"};
  });
  return 0;
}
