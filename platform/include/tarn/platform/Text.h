// Conversions of wide text (std::wstring, UTF-32 on this platform) at the
// places where it crosses a byte boundary: UTF-16 (streams, BSTR buffers,
// engine buffers, code tables), Windows-1252 (the thread's ANSI code page
// here) and UTF-8 (native paths, environment).
//
// Rules shared by every conversion:
// - Decoding never fails: an unpaired UTF-16 surrogate, a malformed UTF-8
//   sequence or a code point above U+10FFFF becomes U+FFFD.
// - Encoding to UTF-16 writes a character above U+FFFF as a surrogate pair;
//   a lone surrogate or an out-of-range value in the wide text becomes
//   U+FFFD.
// - Windows-1252: the 27 characters of 0x80-0x9F that the code page defines
//   map to their Unicode characters (0x80 <-> U+20AC and so on); the five
//   bytes it leaves undefined, 0x81 0x8D 0x8F 0x90 0x9D, decode to the C1
//   control of the same value (U+0081 ...), as Windows itself decodes them,
//   and those controls encode back to the same byte, so every byte string
//   survives a round trip. A character the code page cannot hold encodes
//   as '?'.
// Each conversion is one pass over its input, linear in its length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

namespace tarn::platform {

// UTF-16 code units of the text.
TARN_EXPORT std::u16string ToUtf16(std::wstring_view text);
TARN_EXPORT std::wstring FromUtf16(std::u16string_view text);

// UTF-16LE as bytes (two per unit, no terminator), and back from a byte
// buffer of `byte_count` bytes (an odd last byte is ignored).
TARN_EXPORT std::string ToUtf16Le(std::wstring_view text);
TARN_EXPORT std::wstring FromUtf16Le(const void* bytes, size_t byte_count);

// The length of the text counted in UTF-16 units, as the system counts it
// (a character above U+FFFF counts two).
TARN_EXPORT size_t Utf16Length(std::wstring_view text);

// Windows-1252, the thread's ANSI code page.
TARN_EXPORT std::string ToAnsi(std::wstring_view text);
TARN_EXPORT std::wstring FromAnsi(std::string_view text);

// UTF-8.
TARN_EXPORT std::string ToUtf8(std::wstring_view text);
TARN_EXPORT std::wstring FromUtf8(std::string_view text);

// One Windows-1252 byte as a character, and a character as its byte;
// false when the code page cannot hold the character.
TARN_EXPORT wchar_t AnsiByteToChar(unsigned char byte);
TARN_EXPORT bool CharToAnsiByte(wchar_t character, unsigned char* byte);

}  // namespace tarn::platform

// ---- Windows forms --------------------------------------------------------
// Code pages: CP_ACP / CP_THREAD_ACP / 1252 are Windows-1252, CP_UTF8 is
// UTF-8. Counts of the wide buffer are wchar_t units. A count of -1 means
// the input is zero-terminated and the terminator is converted too. With an
// output size of 0 the functions answer the size needed; with too small an
// output they answer 0 and set ERROR_INSUFFICIENT_BUFFER. An unknown code
// page gives 0 and ERROR_INVALID_PARAMETER.
#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_THREAD_ACP 3u
#define CP_WINDOWS_1252 1252u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

TARN_C_EXPORT int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int byte_count,
                                      LPWSTR wide, int wide_count);
// `default_char` replaces what the code page cannot hold ("?" when null);
// `used_default` (may be null) says whether that happened. For CP_UTF8
// both must be null, as on Windows.
TARN_C_EXPORT int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int wide_count,
                                      LPSTR text, int byte_count, LPCSTR default_char,
                                      LPBOOL used_default);
// The length in wchar_t units of a zero-terminated text; 0 for null.
TARN_C_EXPORT int lstrlenW(LPCWSTR text);
TARN_C_EXPORT int lstrlenA(LPCSTR text);
