// Base64 of the standard alphabet (RFC 4648: "A"-"Z", "a"-"z", "0"-"9", "+",
// "/"), padded with "=" to a multiple of four characters, without line
// breaks: every three bytes become four characters. One pass each way.
#pragma once

#include <string>
#include <string_view>

namespace Tarn::recostar {

std::wstring Base64Encode(std::string_view bytes);

// False for text whose length is not a multiple of four, a character outside
// the alphabet, "=" in the first two places of a group, "=" in the third
// place not followed by "=", or padding before the last group.
bool Base64Decode(std::wstring_view text, std::string& bytes);

}  // namespace Tarn::recostar
