// Fuzzes the inline property item parser, walking a text item by item as
// the XML reader does, and reads back what each stored key holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pageprep/AttributeStore.h"
#include "pageprep/SettingsFiles.h"

namespace {
constexpr size_t kMaxInput = 16384;
constexpr int kMaxItems = 1000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  clear_attribute_store();
  const char* cursor = text.c_str();
  for (int i = 0; i < kMaxItems && cursor != nullptr; ++i) {
    const char* before = cursor;
    if (parse_property_item(0, &cursor) != 0) break;
    if (cursor != nullptr && (cursor < before || cursor > text.c_str() + text.size())) __builtin_trap();
  }
  char value[300];
  get_attribute_string(0, text.c_str(), kAttributeValue, value, sizeof value);
  clear_attribute_store();
  return 0;
}
