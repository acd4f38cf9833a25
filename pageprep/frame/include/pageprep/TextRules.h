// The small text rules that the settings loaders and the operations text
// share: ASCII case-insensitive comparisons, the blank-line test, and
// decimal number reading that behaves like the C runtime's atoi and atof
// (leading blanks, an optional sign, reading stops at the first other
// character, no digits giving 0) but is locale-independent, saturates
// instead of overflowing and never reads past the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// 1 when no character before the end (or the limit) has a code from 33 to
// 126, else 0.
int32_t is_blank_text(const char* text, int32_t limit);
// 0 when equal ignoring ASCII case, else 1.
int32_t texts_differ_nocase(const char* a, const char* b);
// 0 when the first n characters of both are present and equal ignoring
// ASCII case, else 1.
int32_t prefix_differs_nocase(const char* a, const char* b, int32_t n);

bool starts_with_nocase(std::string_view text, std::string_view prefix);
bool ends_with_nocase(std::string_view text, std::string_view suffix);

// Decimal integer, as described above; saturates at the 32-bit limits.
int32_t parse_decimal_int(std::string_view text);
// Decimal floating-point number read in the C locale.
double parse_decimal_double(std::string_view text);

// printf-style formatting in the C locale, whatever the host's locale.
std::string format_c(const char* format, ...) __attribute__((format(printf, 1, 2)));
