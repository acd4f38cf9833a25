// TextTally: whether decoded text is text at all, for the readers of text
// files that must not take other bytes as data (the address import, the
// text classifier's tool).
//
// A character does not belong in text when it is a control character other
// than tab, line feed, form feed, carriage return, backspace and escape (the
// last two stand in old terminal texts: underlining by overstrike, colour
// sequences) - C0, DEL, C1: bytes
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D that Windows-1252 leaves undefined read
// as C1), U+FFFD (what the decoders make of a sequence invalid in the
// file's encoding), a lone surrogate, a private-use character or a
// non-character. Real text in any language holds next to none of them;
// random bytes in any of the encodings hold about one in eight. Text is
// refused when more than kMaxForeignShare of its characters are foreign.
// Cost: one test per character.
#pragma once

#include <cstdint>
#include <string_view>

namespace Tarn {

class TextTally {
 public:
  // One in fifty: far above what stray marks in real text give, far below
  // what any other content decodes to.
  static constexpr double kMaxForeignShare = 0.02;

  static bool IsForeign(wchar_t c) {
    const auto u = static_cast<uint32_t>(c);
    if (u < 0x20) return u != L'\t' && u != L'\n' && u != L'\f' && u != L'\r' && u != L'\b' && u != 0x1B;
    if (u >= 0x7F && u <= 0x9F) return true;
    if (u == 0xFFFD || (u >= 0xD800 && u <= 0xDFFF) || (u >= 0xE000 && u <= 0xF8FF)) return true;
    if ((u & 0xFFFE) == 0xFFFE || (u >= 0xFDD0 && u <= 0xFDEF)) return true;
    return u >= 0xF0000 || u > 0x10FFFF;
  }

  // Counts the characters of the text; the number of foreign ones in it.
  uint64_t Add(std::wstring_view text) {
    uint64_t foreign = 0;
    for (wchar_t c : text) foreign += IsForeign(c) ? 1 : 0;
    characters_ += text.size();
    foreign_ += foreign;
    return foreign;
  }

  uint64_t GetCharacters() const { return characters_; }
  uint64_t GetForeign() const { return foreign_; }
  // True for empty text.
  bool IsText() const { return double(foreign_) <= kMaxForeignShare * double(characters_); }

 private:
  uint64_t characters_ = 0;
  uint64_t foreign_ = 0;
};

}  // namespace Tarn
