// Fuzzes the operations text of page_prep_kit with its flags and settings
// items: the job attributes, the rotation number and every
// "_LoadSettingsFile_" item, with the warnings going into a small message
// buffer. Only the text is fuzzed; the pipeline itself does not run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "pageprep/AttributeStore.h"
#include "pageprep/OperationsText.h"

namespace {
constexpr size_t kMaxInput = 16384;
constexpr int32_t kMessageSize = 256;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  char messages[kMessageSize] = "";
  clear_attribute_store();
  write_job_attributes(text.c_str(), 1);
  write_flag_attributes(text.c_str(), 1, 8);
  load_settings_items(text.c_str(), messages, kMessageSize);
  if (std::strlen(messages) >= static_cast<size_t>(kMessageSize)) __builtin_trap();
  clear_attribute_store();
  return 0;
}
