// Reads the bytes as a script of the stand-in DocumentReader engine: a
// refused script gives a reason; an accepted one keeps its limits.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tarn/a2iadr_standin/StandIn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::a2iadr_standin::Script script;
  std::string reason;
  const bool ok =
      tarn::a2iadr_standin::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), script, reason);
  if (!ok && reason.empty()) std::abort();
  if (ok) {
    for (const auto& page : script.pages)
      if (page.size() > tarn::a2iadr_standin::kMaxWordsPerPage) std::abort();
    for (const auto& failure : script.failures)
      if (failure.entry.empty()) std::abort();
  }
  (void)tarn::a2iadr_standin::EscapeRecordText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
