// The wide-text forms of the platform's Base64: profile XML keeps dictionary
// content as wide text, whose characters must all be ASCII to be Base64.
#include "internal/Base64.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "tarn/platform/Base64.h"

namespace Tarn::recostar {

std::wstring Base64Encode(std::string_view bytes) {
  const std::string text = tarn::platform::Base64Encode(bytes);
  return std::wstring(text.begin(), text.end());
}

bool Base64Decode(std::wstring_view text, std::string& bytes) {
  bytes.clear();
  const bool ascii = std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0 && c < 0x80; });
  if (!ascii) return false;
  std::optional<std::string> decoded = tarn::platform::Base64Decode(std::string(text.begin(), text.end()));
  if (!decoded) return false;
  bytes = std::move(*decoded);
  return true;
}

}  // namespace Tarn::recostar
