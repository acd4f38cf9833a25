// Meanings of page_prep_kit's result codes; see ResultCodes.h.
#include "ResultCodes.h"

#include <utility>

namespace pageprep_tool {

// Looks a code up in a fixed table by a linear search, so the entries need no order, and returns
// the text as a string of its own; a code that is not listed still gets a usable message.
std::string result_meaning(int32_t code) {
  static const std::pair<int32_t, const char*> kMeanings[] = {
      {0, "success"},
      {-1, "out of memory, or an unexpected failure inside a module"},
      {-9, "wrong format or argument (for example a rotation number outside 0..4)"},
      {-24, "unsupported image format"},
      {-183, "a file could not be created (debug dump or diagnostics folder)"},
      {-319, "an attribute bag outside the store"},
      {-67, "a module failed (algorithm code -3)"},
      {-95, "a module failed (algorithm code -4)"},
      {-49, "a module failed (algorithm code -5)"},
      {-148, "wrong image depth for a module"},
      {-155, "a module failed (algorithm code -7, -10 or -99)"},
      {-12, "a module failed (algorithm code -8)"},
      {-13, "a module failed (algorithm code -11, -15, -18 or -19)"},
      {-136, "a module failed (algorithm code -12)"},
      {-7, "a module failed (algorithm code -13)"},
      {-144, "a module failed (algorithm code -14)"},
      {-26, "a module failed (algorithm code -16)"},
      {-134, "a module failed (algorithm code -17)"},
      {-153, "a module failed (algorithm code -66)"},
  };
  // Each code stands in the table once. Were one entered twice, the first entry would win and the
  // second would never be shown.
  for (const auto& [value, meaning] : kMeanings) {
    if (value == code) return meaning;
  }
  return "unknown failure";
}

}  // namespace pageprep_tool
