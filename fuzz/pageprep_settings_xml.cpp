// Fuzzes the XML settings file reader, window rule included (inputs reach
// past the reader's 100000-character window).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pageprep/AttributeStore.h"
#include "pageprep/SettingsFiles.h"

namespace {
constexpr size_t kMaxInput = 262144;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  clear_attribute_store();
  load_settings_xml(0, std::string_view(reinterpret_cast<const char*>(data), size));
  clear_attribute_store();
  return 0;
}
