// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks), for
// binary definitions kept inside XML files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Tarn::detail {

std::string Base64Encode(std::string_view bytes);
// The bytes, or nothing when the text is not canonical Base64 (white space
// is not accepted).
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace Tarn::detail
