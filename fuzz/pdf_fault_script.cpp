// The PDF library stand-in's fault script reader over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tarn/pdflib_standin/StandIn.h"

// Parses the bytes once and traps when the return value, the error text and the resulting script
// contradict each other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Twice the limit lets scripts longer than kMaxScriptBytes reach the reader as well.
  if (size > 2 * tarn::pdflib_standin::kMaxScriptBytes) return 0;
  tarn::pdflib_standin::FaultScript script;
  std::string error;
  const bool read = tarn::pdflib_standin::ParseFaultScript(
      std::string_view(reinterpret_cast<const char*>(data), size), script, error);
  if (read && !error.empty()) __builtin_trap();
  if (!read && (!script.failures.empty() || script.initResult != 0)) __builtin_trap();
  if (read && script.flagFirst > script.flagLast) __builtin_trap();
  return 0;
}
