// UTF-16, UTF-8 and Windows-1252 conversions of wide (UTF-32) text.
#include "tarn/platform/Text.h"

#include <cstring>
#include <limits>

#include "tarn/platform/Errors.h"

namespace tarn::platform {
namespace {

// Converts text between 32-bit wide characters and UTF-16, UTF-8 and Windows-1252, and builds
// MultiByteToWideChar and WideCharToMultiByte on those conversions. On the way out to UTF-16 or
// UTF-8, ScalarOf first turns what cannot be encoded into U+FFFD; on the way in, the decoders put
// U+FFFD in place of malformed input and carry on. The Windows-1252 routines share one table, read
// by index in one direction and searched in the other. The two Windows calls check their
// arguments, convert the whole input into a temporary string and leave size queries and copying to
// Deliver.
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;

bool IsSurrogate(char32_t c) { return c >= kSurrogateFirst && c <= kSurrogateLast; }
bool IsHighSurrogate(char32_t c) { return c >= kSurrogateFirst && c < kLowSurrogateFirst; }
bool IsLowSurrogate(char32_t c) { return c >= kLowSurrogateFirst && c <= kSurrogateLast; }

// A wide character as a Unicode scalar value; what cannot be one (a
// surrogate, a value past U+10FFFF, a negative wchar_t) is U+FFFD.
char32_t ScalarOf(wchar_t w) {
  // Going through uint32_t turns a negative wchar_t into 0x80000000 or more, which the range test
  // on the next line catches.
  const auto c = static_cast<char32_t>(static_cast<uint32_t>(w));
  return (c > kMaxCodePoint || IsSurrogate(c)) ? kReplacement : c;
}

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves
// undefined map to the C1 control of the same value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};
// The range is half open, 0xA0 - 0x80 = 32 bytes, and has to match the size of kHighControls,
// which is indexed by the distance from the first value.
constexpr unsigned kHighControlsFirst = 0x80;
constexpr unsigned kHighControlsEnd = 0xA0;

// Hands the sink one unit for a character below U+10000 and a high-low pair for others. The sink
// chooses the storage, so ToUtf16 and ToUtf16Le share this loop.
template <typename Sink>
void EncodeUtf16(std::wstring_view text, Sink&& sink) {
  for (wchar_t w : text) {
    const char32_t c = ScalarOf(w);
    if (c >= kFirstSupplementary) {
      // U+1F600 leaves v = 0xF600: the bits above the low ten, 0x3D, give 0xD83D, and the low ten,
      // 0x200, give 0xDE00.
      const char32_t v = c - kFirstSupplementary;
      sink(static_cast<char16_t>(kSurrogateFirst + (v >> 10)));
      sink(static_cast<char16_t>(kLowSurrogateFirst + (v & 0x3FF)));
    } else {
      // ScalarOf has already replaced surrogates, so this unit cannot be mistaken for half of a
      // pair.
      sink(static_cast<char16_t>(c));
    }
  }
}

// Decodes `count` UTF-16 units that `unit(i)` reads.
template <typename UnitAt>
std::wstring DecodeUtf16(size_t count, UnitAt&& unit) {
  std::wstring out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char32_t c = unit(i);
    // The bound is tested before the second read, so a high surrogate at the very end is not
    // looked past. It falls to the else branch and becomes U+FFFD.
    if (IsHighSurrogate(c) && i + 1 < count && IsLowSurrogate(unit(i + 1))) {
      const char32_t low = unit(i + 1);
      // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      out.push_back(static_cast<wchar_t>(kFirstSupplementary + ((c - kSurrogateFirst) << 10) +
                                         (low - kLowSurrogateFirst)));
      // The low half went into the pair; without this step it would be read again as a lone
      // surrogate and add a U+FFFD.
      ++i;
    } else {
      out.push_back(static_cast<wchar_t>(IsSurrogate(c) ? kReplacement : c));
    }
  }
  return out;
}

// Picks the shortest form by range and puts six bits into each continuation byte: U+20AC becomes
// 0xE2 0x82 0xAC. Nothing is checked here, so c must already be a scalar value, which ToUtf8
// ensures through ScalarOf.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < kFirstSupplementary) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at text[*pos] and advances past it. A
// malformed sequence (bad lead, missing continuation, overlong form,
// surrogate, past U+10FFFF) gives U+FFFD and advances past its longest
// valid-looking start only, so the next byte is read again as a lead.
char32_t NextUtf8(std::string_view text, size_t* pos, bool* valid) {
  // Where char is signed, bytes from 0x80 up would be negative and miss the range tests below.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(*pos);
  // The lead is consumed before it is judged, so even a bad one moves the position on and the loop
  // in DecodeUtf8 comes to an end.
  ++*pos;
  *valid = true;
  if (lead < 0x80) return lead;
  int extra;
  char32_t c;
  char32_t min;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and leads above 0xF4 would pass
  // U+10FFFF, so these fall through to the bad-lead branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, c = lead & 0x07, min = kFirstSupplementary;
  } else {
    *valid = false;
    return kReplacement;
  }
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence stays unread: 0xE2 0x82 0x41 gives one U+FFFD, and then
    // 0x41 decodes as 'A'.
    if (*pos >= text.size() || (byte(*pos) & 0xC0) != 0x80) {
      *valid = false;
      return kReplacement;
    }
    c = (c << 6) | (byte(*pos) & 0x3F);
    ++*pos;
    // Reject overlong and out-of-range forms as soon as the first
    // continuation byte shows them, so that byte is not swallowed.
    if (k == 0 && extra >= 2) {
      // The lowest code point the bytes so far can lead to. 0xE0 0x9F gives 0x1F << 6 = 0x7C0,
      // below 0x800 and so overlong; 0xED 0xA0 gives 0xD800, a surrogate; 0xF4 0x90 gives
      // 0x110000, past the end.
      const char32_t top = c << (6 * (extra - 1));
      if (top < min || top > kMaxCodePoint || (extra == 2 && IsSurrogate(top))) {
        --*pos;
        *valid = false;
        return kReplacement;
      }
    }
  }
  if (c < min || c > kMaxCodePoint || IsSurrogate(c)) {
    *valid = false;
    return kReplacement;
  }
  return c;
}

// Decodes to the end whatever it meets; all_valid may be null. The flag has to come from NextUtf8
// and not from the output, because a correctly encoded U+FFFD in the input is valid.
std::wstring DecodeUtf8(std::string_view text, bool* all_valid) {
  std::wstring out;
  out.reserve(text.size());
  size_t pos = 0;
  bool ok = true;
  while (pos < text.size()) {
    bool valid;
    out.push_back(static_cast<wchar_t>(NextUtf8(text, &pos, &valid)));
    ok = ok && valid;
  }
  if (all_valid) *all_valid = ok;
  return out;
}

}  // namespace

std::u16string ToUtf16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  EncodeUtf16(text, [&](char16_t u) { out.push_back(u); });
  return out;
}

std::wstring FromUtf16(std::u16string_view text) {
  return DecodeUtf16(text.size(), [&](size_t i) { return static_cast<char32_t>(text[i]); });
}

std::string ToUtf16Le(std::wstring_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  EncodeUtf16(text, [&](char16_t u) {
    // Splitting by mask and shift puts the low byte first whatever the byte order of the host.
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  });
  return out;
}

std::wstring FromUtf16Le(const void* bytes, size_t byte_count) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  if (b == nullptr) return {};
  // The division drops an odd last byte, so index 2 * i + 1 stays inside the buffer.
  return DecodeUtf16(byte_count / 2, [&](size_t i) {
    return static_cast<char32_t>(b[2 * i] | (b[2 * i + 1] << 8));
  });
}

// Counts what ToUtf16 would produce without building it. A replaced character counts as one unit,
// since U+FFFD lies below U+10000.
size_t Utf16Length(std::wstring_view text) {
  size_t n = 0;
  for (wchar_t w : text) n += ScalarOf(w) >= kFirstSupplementary ? 2 : 1;
  return n;
}

wchar_t AnsiByteToChar(unsigned char byte) {
  if (byte >= kHighControlsFirst && byte < kHighControlsEnd)
    return static_cast<wchar_t>(kHighControls[byte - kHighControlsFirst]);
  // Outside 0x80-0x9F the code page agrees with Unicode, so the byte value is the code point.
  return static_cast<wchar_t>(byte);
}

bool CharToAnsiByte(wchar_t character, unsigned char* byte) {
  const auto c = static_cast<uint32_t>(character);
  // Code points 0x80 to 0x9F must go through the table: U+0081 is found there, but U+0080 is not
  // and fails, because byte 0x80 means U+20AC.
  if (c < kHighControlsFirst || (c >= kHighControlsEnd && c <= 0xFF)) {
    *byte = static_cast<unsigned char>(c);
    return true;
  }
  for (unsigned i = 0; i < kHighControlsEnd - kHighControlsFirst; ++i) {
    if (kHighControls[i] == c) {
      *byte = static_cast<unsigned char>(kHighControlsFirst + i);
      return true;
    }
  }
  return false;
}

std::string ToAnsi(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    unsigned char b;
    // b is set only when the call succeeds, and is read only then.
    out.push_back(CharToAnsiByte(w, &b) ? static_cast<char>(b) : '?');
  }
  return out;
}

std::wstring FromAnsi(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (char c : text) out.push_back(AnsiByteToChar(static_cast<unsigned char>(c)));
  return out;
}

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) AppendUtf8(ScalarOf(w), out);
  return out;
}

std::wstring FromUtf8(std::string_view text) { return DecodeUtf8(text, nullptr); }

}  // namespace tarn::platform

namespace {

using tarn::platform::AnsiByteToChar;
using tarn::platform::CharToAnsiByte;

// The symbolic code pages, CP_OEMCP among them, are treated as Windows-1252.
bool IsAnsiCodePage(UINT code_page) {
  return code_page == CP_ACP || code_page == CP_OEMCP || code_page == CP_THREAD_ACP ||
         code_page == CP_WINDOWS_1252;
}

// Copies a converted text into the caller's buffer by the Windows rules:
// size 0 asks for the size; too small a buffer is an error.
template <typename Char>
int Deliver(const std::basic_string<Char>& converted, Char* out, int out_count) {
  if (converted.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int needed = static_cast<int>(converted.size());
  // Comes before the buffer checks because a size query may pass a null buffer.
  if (out_count == 0) return needed;
  if (out == nullptr || out_count < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The counts are in characters but memcpy takes bytes, hence the factor.
  if (needed > 0) std::memcpy(out, converted.data(), converted.size() * sizeof(Char));
  return needed;
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int byte_count, LPWSTR wide,
                        int wide_count) {
  // A count of 0 is an error and not an empty conversion, and -1 is the one negative count with a
  // meaning.
  if (text == nullptr || byte_count == 0 || byte_count < -1 || wide_count < 0 ||
      (wide_count > 0 && wide == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A count of -1 takes the terminator along.
  const size_t length = byte_count == -1 ? std::strlen(text) + 1 : static_cast<size_t>(byte_count);
  const std::string_view in(text, length);
  std::wstring converted;
  if (IsAnsiCodePage(code_page)) {
    converted = tarn::platform::FromAnsi(in);
  } else if (code_page == CP_UTF8) {
    bool valid = true;
    converted = tarn::platform::DecodeUtf8(in, &valid);
    // Without the flag the call goes on, with U+FFFD standing in converted for the malformed
    // parts.
    if (!valid && (flags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Deliver(converted, wide, wide_count);
}

int WideCharToMultiByte(UINT code_page, DWORD /*flags*/, LPCWSTR wide, int wide_count, LPSTR text,
                        int byte_count, LPCSTR default_char, LPBOOL used_default) {
  if (wide == nullptr || wide_count == 0 || wide_count < -1 || byte_count < 0 ||
      (byte_count > 0 && text == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminator is converted and counted too: L"ab" gives a result of 3.
  const size_t length = wide_count == -1 ? std::wcslen(wide) + 1 : static_cast<size_t>(wide_count);
  const std::wstring_view in(wide, length);
  std::string converted;
  if (IsAnsiCodePage(code_page)) {
    // An empty default string counts as none and leaves '?'.
    const char fallback = (default_char && *default_char) ? *default_char : '?';
    bool used = false;
    converted.reserve(in.size());
    for (wchar_t w : in) {
      unsigned char b;
      if (CharToAnsiByte(w, &b)) {
        converted.push_back(static_cast<char>(b));
      } else {
        converted.push_back(fallback);
        used = true;
      }
    }
    // Set before Deliver runs, so a pure size query also learns whether a character was replaced.
    if (used_default) *used_default = used ? TRUE : FALSE;
  } else if (code_page == CP_UTF8) {
    // UTF-8 can encode each scalar value and so needs no default character; as on Windows, passing
    // either pointer is an error.
    if (default_char != nullptr || used_default != nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    converted = tarn::platform::ToUtf8(in);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Deliver(converted, text, byte_count);
}

int lstrlenW(LPCWSTR text) { return text ? static_cast<int>(std::wcslen(text)) : 0; }

int lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }
