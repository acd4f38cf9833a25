// Lower-case conversion of wide text for the host's text services, without
// the C library's locale: ASCII, Latin-1, Latin Extended-A, basic Greek and
// Cyrillic capitals map to their small letters; every other character stays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Tarn::detail {

wchar_t ToLowerChar(wchar_t c);
std::wstring ToLowerText(std::wstring_view text);

}  // namespace Tarn::detail
