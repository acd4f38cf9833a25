// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks), the form
// in which binary content travels inside XML texts: every three bytes become
// four characters. One pass each way, linear in the size.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tarn/platform/Export.h"

namespace tarn::platform {

TARN_EXPORT std::string Base64Encode(std::string_view bytes);

// The bytes, or nothing for text that is not canonical Base64: a length that
// is not a multiple of four, a character outside the alphabet (white space
// included), "=" in the first two places of a group, a third-place "=" not
// followed by "=", or padding before the last group.
TARN_EXPORT std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace tarn::platform
