#include "internal/WideCase.h"

namespace Tarn::detail {

wchar_t ToLowerChar(wchar_t c) {
  const auto u = static_cast<uint32_t>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<wchar_t>(u + 0x20);
  if (u < 0xC0) return c;
  // Latin-1 capitals; U+00D7 is the multiplication sign.
  if (u <= 0xDE) return u == 0xD7 ? c : static_cast<wchar_t>(u + 0x20);
  if (u >= 0x100 && u <= 0x17F) {
    if (u == 0x130) return L'i';
    if (u == 0x178) return static_cast<wchar_t>(0xFF);
    // Pairs start on an even code up to U+0137, on an odd one from U+0139 to
    // U+0148 and again from U+0179; U+0138 and U+0149 have no capital.
    if (u <= 0x137 || (u >= 0x14A && u <= 0x177)) return (u % 2 == 0) ? static_cast<wchar_t>(u + 1) : c;
    if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) {
      return (u % 2 == 1) ? static_cast<wchar_t>(u + 1) : c;
    }
    return c;
  }
  // Greek capitals (U+03A2 is unassigned), Cyrillic capitals.
  if (u >= 0x391 && u <= 0x3A9 && u != 0x3A2) return static_cast<wchar_t>(u + 0x20);
  if (u >= 0x410 && u <= 0x42F) return static_cast<wchar_t>(u + 0x20);
  if (u >= 0x400 && u <= 0x40F) return static_cast<wchar_t>(u + 0x50);
  return c;
}

std::wstring ToLowerText(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) c = ToLowerChar(c);
  return lower;
}

}  // namespace Tarn::detail
