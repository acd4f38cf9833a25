// Standard Base64 (the platform's) over wide text, the form in which profile
// XML holds dictionary content.
#pragma once

#include <string>
#include <string_view>

namespace Tarn::recostar {

std::wstring Base64Encode(std::string_view bytes);

// False for text that is not canonical Base64 (see tarn/platform/Base64.h).
bool Base64Decode(std::wstring_view text, std::string& bytes);

}  // namespace Tarn::recostar
