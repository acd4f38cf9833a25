// The formatter for the system's format strings, which follow the Windows
// convention: in a wide format "%s" and "%c" take wide text (const wchar_t*,
// wchar_t) and "%S" / "%C" 8-bit text (const char* in Windows-1252, char);
// in a narrow format "%s" / "%c" are narrow and "%S" / "%C" wide. The
// "h" and "l" / "w" length modifiers force narrow and wide on s and c.
//
// Supported: flags "-+ #0", a width and a precision, either of which may be
// "*"; conversions d i u x X o c C s S f F e E g G a A p n(refused) and %%;
// length modifiers hh h l ll L j z t w I I32 I64. On integers, "l" is the
// system's 32-bit long (so "%ld" reads an int32_t, "%lu" a uint32_t), "ll"
// and "I64" are 64-bit, "I" is pointer-sized, "h" short, "hh" char.
// A null string pointer prints "(null)". "%n" is never honoured (it writes
// through a pointer chosen by the format); it prints nothing. An unknown
// conversion is copied to the output as it stands.
// Numbers are formatted by the C library in the C locale, one directive at
// a time, so the result does not depend on the process locale. Cost: one
// pass over the format, plus the C library's cost per number.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

namespace tarn::platform {

TARN_EXPORT std::wstring FormatW(const wchar_t* format, ...);
TARN_EXPORT std::wstring VFormatW(const wchar_t* format, va_list arguments);
TARN_EXPORT std::string FormatA(const char* format, ...);
TARN_EXPORT std::string VFormatA(const char* format, va_list arguments);

// Formats into a caller's buffer of `count` characters, as the bounded
// Windows formatters do: the answer is the length written (without the
// terminator), or -1 when the text did not fit, in which case the buffer
// holds as much as fits, zero-terminated. Nothing is written when count
// is 0.
TARN_EXPORT int FormatIntoW(wchar_t* buffer, size_t count, const wchar_t* format, ...);
TARN_EXPORT int VFormatIntoW(wchar_t* buffer, size_t count, const wchar_t* format,
                             va_list arguments);
TARN_EXPORT int FormatIntoA(char* buffer, size_t count, const char* format, ...);
TARN_EXPORT int VFormatIntoA(char* buffer, size_t count, const char* format, va_list arguments);

}  // namespace tarn::platform
