// The Windows-convention formatter: the %s / %S rule, and numbers checked
// against the C library's snprintf over a table of flags, widths and
// precisions.
#include "tarn/platform/Format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "tarn/platform/Text.h"

namespace {

using namespace tarn::platform;

// The reference results from snprintf are narrow, so this turns them, and the patterns, into wide
// text for the checks of FormatW.
std::wstring Widen(const std::string& ascii) { return FromAnsi(ascii); }

// This gives the reference result for one value. The value goes through a variable argument list,
// so its type must match the conversion in the pattern. The longest result in the tables, DBL_MAX
// with 12 decimals and a sign, takes 323 characters and fits the buffer.
template <typename Value>
std::string CFormat(const std::string& pattern, Value value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, pattern.c_str(), value);
  return buffer;
}

// The combinations include flags that override each other, as '-' does '0' and '+' does the space,
// because the order of precedence must match too.
const std::vector<std::string>& Flags() {
  static const std::vector<std::string> flags = {"", "-", "+", " ", "#", "0", "-0", "+0", "#0", "- ", "+ #0"};
  return flags;
}
const std::vector<std::string>& Widths() {
  static const std::vector<std::string> widths = {"", "1", "8", "24"};
  return widths;
}
// A lone "." means a precision of 0, which is not the same as giving none.
const std::vector<std::string>& Precisions() {
  static const std::vector<std::string> precisions = {"", ".", ".0", ".3", ".12"};
  return precisions;
}

// Every combination of flag, width and precision, for each conversion and
// value, formats as snprintf formats it, through both formatters.
template <typename Value>
void ExpectEveryPatternMatchesSnprintf(std::initializer_list<char> conversions,
                                       std::initializer_list<Value> values) {
  // The lists give 11 * 4 * 5 = 220 patterns for each conversion. One of them is "%-08.3d", from
  // "-0", "8", ".3" and 'd'.
  for (char conversion : conversions)
    for (const std::string& f : Flags())
      for (const std::string& w : Widths())
        for (const std::string& p : Precisions()) {
          const std::string pattern = "%" + f + w + p + conversion;
          for (Value v : values) {
            // The trace adds pattern and value to a failure message, which would otherwise not
            // tell which of the thousands of combinations failed.
            SCOPED_TRACE(pattern + " " + std::to_string(v));
            const std::string expected = CFormat(pattern, v);
            EXPECT_EQ(FormatW(Widen(pattern).c_str(), v), Widen(expected));
            EXPECT_EQ(FormatA(pattern.c_str(), v), expected);
          }
        }
}

// INT_MIN is included because its magnitude does not fit an int, so simply negating it to print
// the digits would overflow.
TEST(FormatTest, IntegersMatchSnprintf) {
  ExpectEveryPatternMatchesSnprintf<int>({'d', 'i', 'u', 'x', 'X', 'o'},
                                         {0, 1, -1, 42, -987654, INT_MAX, INT_MIN});
}

TEST(FormatTest, LengthModifiersReadTheSystemsWidths) {
  // "l" is the system's 32-bit long; "ll" and "I64" are 64 bits.
  const int32_t value32 = -123456789;
  // The reference uses the patterns without "l", because long may be 64 bits wide in the C library
  // here while the formatter must read 32.
  EXPECT_EQ(FormatW(L"%ld|%li|%lu|%lx", value32, value32, static_cast<uint32_t>(value32),
                    static_cast<uint32_t>(value32)),
            Widen(CFormat("%d", value32) + "|" + CFormat("%i", value32) + "|" +
                  CFormat("%u", static_cast<uint32_t>(value32)) + "|" +
                  CFormat("%x", static_cast<uint32_t>(value32))));
  const int64_t value64 = -1234567890123456789LL;
  for (const char* pattern : {"%lld", "%I64d", "%qd", "%Ld"}) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(FormatA(pattern, value64), CFormat("%lld", static_cast<long long>(value64)));
  }
  EXPECT_EQ(FormatA("%I64X", static_cast<uint64_t>(value64)),
            CFormat("%llX", static_cast<unsigned long long>(value64)));
  EXPECT_EQ(FormatA("%I32d", -5), "-5");
  // 1 << 40 does not fit 32 bits, so a size read too narrowly would print 0.
  EXPECT_EQ(FormatA("%Iu|%zu", static_cast<size_t>(1) << 40, static_cast<size_t>(7)), "1099511627776|7");
  // The short forms keep only the low bits: 70000 becomes 70000 - 65536 = 4464, and 300 becomes
  // 300 - 256 = 44.
  EXPECT_EQ(FormatA("%hd|%hu|%hhd|%hhu", 70000, 70000, 300, 300),
            CFormat("%hd", 70000) + "|" + CFormat("%hu", 70000) + "|" + CFormat("%hhd", 300) + "|" +
                CFormat("%hhu", 300));
}

TEST(FormatTest, FloatingPointMatchesSnprintf) {
  ExpectEveryPatternMatchesSnprintf<double>(
      {'f', 'F', 'e', 'E', 'g', 'G', 'a', 'A'},
      {0.0, -0.0, 1.5, -2.25, 0.1, 1e10, 1e-5, 123456.789, 9.999999, DBL_MAX, DBL_MIN, INFINITY,
       -INFINITY, NAN});
  // Before a floating-point conversion "L" means long double, which must be taken from the
  // argument list as that type; before 'd' it means a 64-bit integer.
  const long double wide_value = 3.25L;
  EXPECT_EQ(FormatA("%Lf", wide_value), CFormat("%Lf", wide_value));
}

TEST(FormatTest, StarWidthAndPrecisionComeFromTheArguments) {
  // The stars take their arguments from left to right, width first, then precision, and the value
  // follows.
  EXPECT_EQ(FormatW(L"[%*.*d]", 8, 3, 42), Widen(CFormat("[%8.3d]", 42)));
  EXPECT_EQ(FormatA("[%*d]", -6, 42), "[42    ]");  // a negative width left-justifies
  EXPECT_EQ(FormatA("[%.*f]", -1, 1.5), CFormat("[%f]", 1.5));  // a negative precision is none
  EXPECT_EQ(FormatW(L"[%-*s]", 5, L"ab"), L"[ab   ]");
  EXPECT_EQ(FormatW(L"[%.*s]", 2, L"abcdef"), L"[ab]");
}

TEST(FormatTest, WideFormatTakesWideStringsForLowerCaseS) {
  const wchar_t* wide = L"Gr\u00FC\u00DFe \u20AC";
  const char* narrow = "K\xF6ln \x80";  // Windows-1252
  EXPECT_EQ(FormatW(L"%s|%S", wide, narrow), L"Gr\u00FC\u00DFe \u20AC|K\u00F6ln \u20AC");
  // h forces narrow and l / w force wide, whatever the case.
  EXPECT_EQ(FormatW(L"%hs|%ls|%ws|%hS|%lS", narrow, wide, wide, narrow, wide),
            L"K\u00F6ln \u20AC|Gr\u00FC\u00DFe \u20AC|Gr\u00FC\u00DFe \u20AC|K\u00F6ln \u20AC|Gr\u00FC\u00DFe \u20AC");
  // In a wide format %C takes a narrow character. '\x80' may arrive as a negative int, so it has
  // to be reduced to its byte before it is converted to the euro sign.
  EXPECT_EQ(FormatW(L"%c%C%lc%hc", L'\u20AC', '\x80', L'\u0100', 'z'), L"\u20AC\u20AC\u0100z");
  EXPECT_EQ(FormatW(L"%s", L"\U0001F600"), L"\U0001F600");
}

TEST(FormatTest, NarrowFormatTakesNarrowStringsForLowerCaseS) {
  const char* narrow = "K\xF6ln \x80 \x81";  // bytes pass through unchanged
  const wchar_t* wide = L"\u20AC \u0100";     // U+0100 has no Windows-1252 byte
  // The capital S takes the other width, so the wide string is converted: the euro sign becomes
  // byte 0x80 and U+0100 becomes '?'.
  EXPECT_EQ(FormatA("%s|%S", narrow, wide), std::string(narrow) + "|\x80 ?");
  EXPECT_EQ(FormatA("%ls|%hs|%ws", wide, narrow, wide), "\x80 ?|" + std::string(narrow) + "|\x80 ?");
  EXPECT_EQ(FormatA("%c%C", 'a', L'\u20AC'), "a\x80");
  EXPECT_EQ(FormatA("K\xF6ln %d", 5), "K\xF6ln 5");
}

TEST(FormatTest, NullStringsPrintNull) {
  const wchar_t* no_wide = nullptr;
  const char* no_narrow = nullptr;
  EXPECT_EQ(FormatW(L"%s|%S", no_wide, no_narrow), L"(null)|(null)");
  EXPECT_EQ(FormatA("%s|%S", no_narrow, no_wide), "(null)|(null)");
  // The replacement text obeys width and precision like any other string: its 6 characters are
  // padded to 8, or cut to 3.
  EXPECT_EQ(FormatA("[%8s][%.3s]", no_narrow, no_narrow), "[  (null)][(nu]");
}

TEST(FormatTest, PrecisionBoundsTheReadOfAnUnterminatedString) {
  // Neither array has a terminator, so the formatter must stop once the precision is reached,
  // without looking at the next element for an end.
  const char narrow[3] = {'a', 'b', 'c'};
  const wchar_t wide[2] = {L'x', L'y'};
  EXPECT_EQ(FormatA("%.3s|%.2S", narrow, wide), "abc|xy");
  EXPECT_EQ(FormatW(L"%.2s|%.3S", wide, narrow), L"xy|abc");
}

TEST(FormatTest, PointersPrintAsWindowsDoes) {
  const void* p = reinterpret_cast<const void*>(static_cast<uintptr_t>(0xABCDEF12));
  // A pointer prints as 16 upper-case hex digits with leading zeros and no "0x". A width of 20
  // then adds four spaces in front.
  EXPECT_EQ(FormatA("%p", p), "00000000ABCDEF12");
  EXPECT_EQ(FormatW(L"[%20p]", p), L"[    00000000ABCDEF12]");
}

TEST(FormatTest, SpecialDirectives) {
  EXPECT_EQ(FormatW(L"100%% done"), L"100% done");
  // An unknown conversion and a directive cut off by the end stay as text.
  EXPECT_EQ(FormatA("a%kb|%5"), "a%kb|%5");
  // %n writes nothing, yet takes its argument so the next one is right.
  int count = 7;
  // If %n did not take its pointer from the list, %d would print part of that address and not 3.
  EXPECT_EQ(FormatA("ab%n%d", &count, 3), "ab3");
  EXPECT_EQ(count, 7);
  EXPECT_EQ(FormatW(nullptr), L"");
}

TEST(FormatTest, HugeWidthsAreCapped) {
  // The width is too large for a 32-bit integer, so it must be limited while its digits are read.
  // The result is capped at 1 << 20 characters, with the digit still at the right end.
  const std::string text = FormatA("%99999999999d", 1);
  EXPECT_EQ(text.size(), static_cast<size_t>(1) << 20);
  EXPECT_EQ(text.back(), '1');
}

TEST(FormatTest, FormatIntoFollowsTheBoundedRules) {
  wchar_t wide[8];
  EXPECT_EQ(FormatIntoW(wide, 8, L"%s-%d", L"ab", 12), 5);
  EXPECT_STREQ(wide, L"ab-12");
  // Four places hold three characters and the terminator, so "ab-12" is cut to "ab-". The return
  // value -1 reports the cut, and the buffer still ends properly.
  EXPECT_EQ(FormatIntoW(wide, 4, L"%s-%d", L"ab", 12), -1);
  EXPECT_STREQ(wide, L"ab-");
  char narrow[6];
  // Five digits and the terminator fill the six places exactly; with one place less the last digit
  // is dropped and -1 is returned.
  EXPECT_EQ(FormatIntoA(narrow, 6, "%05d", 42), 5);
  EXPECT_STREQ(narrow, "00042");
  EXPECT_EQ(FormatIntoA(narrow, 5, "%05d", 42), -1);
  EXPECT_STREQ(narrow, "0004");
}

}  // namespace
