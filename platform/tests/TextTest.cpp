// UTF-16, UTF-8 and Windows-1252 conversions, checked against glibc's iconv.
#include "tarn/platform/Text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tarn/platform/Errors.h"

namespace {

using namespace tarn::platform;

// Converts bytes with iconv; nothing when iconv refuses the input.
std::optional<std::string> Iconv(const char* from, const char* to, const std::string& input) {
  // iconv_open takes the target encoding first and the source second, the reverse of this helper's
  // own parameters.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = input;
  // The widest growth among the conversions used here is one input byte to four of UTF-32LE, so
  // four times the input fits. The extra 16 bytes keep the buffer from being empty for empty
  // input.
  std::string out(input.size() * 4 + 16, '\0');
  char* in_ptr = in.data();
  size_t in_left = in.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  // iconv moves both pointers and lowers both counts, so out_left ends as the unused part of the
  // buffer. It answers -1 for an invalid, unmappable or cut-short sequence. The descriptor is
  // closed before that check, so a refused input does not leak it.
  const size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return std::nullopt;
  // For one byte "A" going to UTF-32LE the buffer is 20 bytes, 16 stay unused, and the result
  // shrinks to 4.
  out.resize(out.size() - out_left);
  return out;
}

// The wide text as UTF-32LE bytes, iconv's view of it.
std::string Utf32Le(const std::wstring& text) {
  std::string bytes;
  for (wchar_t w : text) {
    const auto c = static_cast<uint32_t>(w);
    // Low byte first: U+20AC becomes AC 20 00 00.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((c >> shift) & 0xFF));
  }
  return bytes;
}

std::wstring FromUtf32Le(const std::string& bytes) {
  std::wstring text;
  // Only whole groups of four are read, so a remainder of one to three bytes is dropped. Adding to
  // i, rather than subtracting from the size, keeps empty input from wrapping around.
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    uint32_t c = 0;
    // The step through unsigned char matters where char is signed: 0xAC would otherwise widen to
    // 0xFFFFFFAC and fill the higher bytes with ones.
    for (int k = 0; k < 4; ++k) c |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + k])) << (8 * k);
    text.push_back(static_cast<wchar_t>(c));
  }
  return text;
}

// Every sample must be valid Unicode, because the tests assert that iconv accepts it; lone
// surrogates have their own test. The list is built on the first call and lives until the program
// ends, so the reference stays valid.
const std::vector<std::wstring>& SampleTexts() {
  static const std::vector<std::wstring> texts = {
      L"",
      L"Invoice 2024-03",
      L"Gr\u00FC\u00DFe aus K\u00F6ln \u00E9\u00E8\u00EA",
      L"\u20AC 12,50 \u2013 \u201Cquoted\u201D \u2122",
      L"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8",
      L"\U0001F600 face, \U0001D11E clef, \U00010000 first, \U0010FFFF last",
      L"\uD7FF\uE000\uFFFD\uFFFF edges of the basic plane",
      L"mixed \u0394\u03B1\U0001F4C4\u0436\u00A0end",
  };
  return texts;
}

TEST(TextTest, Utf16MatchesIconvBothWays) {
  for (const std::wstring& text : SampleTexts()) {
    SCOPED_TRACE(ToUtf8(text));
    const std::optional<std::string> expected = Iconv("UTF-32LE", "UTF-16LE", Utf32Le(text));
    ASSERT_TRUE(expected.has_value());
    const std::string bytes = ToUtf16Le(text);
    EXPECT_EQ(bytes, *expected);
    // A UTF-16 unit is two bytes. U+1F600 is one wide character but four bytes here, so it must
    // count as two units.
    EXPECT_EQ(Utf16Length(text), expected->size() / 2);

    const std::optional<std::string> back = Iconv("UTF-16LE", "UTF-32LE", *expected);
    ASSERT_TRUE(back.has_value());
    // Decoding starts from iconv's bytes, not ours, so mistakes that cancel out between our
    // encoder and decoder still show.
    EXPECT_EQ(FromUtf16Le(expected->data(), expected->size()), FromUtf32Le(*back));
    EXPECT_EQ(FromUtf16(ToUtf16(text)), text);
  }
}

TEST(TextTest, Utf8MatchesIconvBothWays) {
  for (const std::wstring& text : SampleTexts()) {
    SCOPED_TRACE(ToUtf8(text));
    const std::optional<std::string> expected = Iconv("UTF-32LE", "UTF-8", Utf32Le(text));
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(ToUtf8(text), *expected);
    EXPECT_EQ(FromUtf8(*expected), text);
  }
}

TEST(TextTest, UnpairedSurrogatesBecomeReplacementCharacters) {
  struct Case {
    std::u16string units;
    std::wstring expected;
  };
  // The literal before "b" is split because b is a hex digit and would be read into the escape. In
  // the last case the first high surrogate is replaced alone, and the second must still pair with
  // the low one: a decoder that consumed both would lose U+10000. The proper pair works out as
  // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  const Case cases[] = {
      {u"a\xD800" u"b", L"a\uFFFDb"},          // high surrogate followed by a letter
      {u"\xDC00", L"\uFFFD"},                  // lone low surrogate
      {u"x\xD83D", L"x\uFFFD"},                // high surrogate at the end
      {u"\xDC00\xD800", L"\uFFFD\uFFFD"},      // a pair in the wrong order
      {u"\xD83D\xDE00", L"\U0001F600"},        // a proper pair
      {u"\xD800\xD800\xDC00", L"\uFFFD\U00010000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromUtf16(c.units), c.expected);
    // The same units as bytes, low byte first (0xD83D becomes 3D D8), so that both decoders face
    // identical input.
    const std::string le = [&] {
      std::string bytes;
      for (char16_t u : c.units) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
      }
      return bytes;
    }();
    EXPECT_EQ(FromUtf16Le(le.data(), le.size()), c.expected);
  }
  // A surrogate or an out-of-range value held in wide text encodes as U+FFFD.
  std::wstring bad = L"a";
  bad.push_back(static_cast<wchar_t>(0xD800));
  bad.push_back(static_cast<wchar_t>(0x110000));
  EXPECT_EQ(ToUtf16(bad), u"a\xFFFD\xFFFD");
  // Each bad value counts as the single unit of its replacement, even 0x110000, which lies above
  // the range that takes two units: 1 + 1 + 1 = 3.
  EXPECT_EQ(Utf16Length(bad), 3u);
}

TEST(TextTest, FromUtf16LeIgnoresAnOddLastByte) {
  const char bytes[] = {'A', 0, 'B'};
  EXPECT_EQ(FromUtf16Le(bytes, sizeof bytes), L"A");
  // A null pointer gives an empty text even when the length says otherwise.
  EXPECT_EQ(FromUtf16Le(nullptr, 4), L"");
}

TEST(TextTest, MalformedUtf8DecodesToOneReplacementPerBadPart) {
  struct Case {
    std::string bytes;
    std::wstring expected;
  };
  // The number of replacements depends on how far a sequence was still possible. E0 must be
  // followed by A0 to BF, so in E0 80 AF each byte is bad by itself and gives three. E2 82 is a
  // valid beginning, so cut short it gives only one.
  const Case cases[] = {
      {"\xC0\xAF", L"\uFFFD\uFFFD"},                   // overlong "/"
      {"\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},         // overlong, three bytes
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},         // an encoded surrogate
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"a\xE2\x82", L"a\uFFFD"},                       // cut short
      {"\xE2\x82" "b", L"\uFFFD" "b"},                 // continuation missing
      {"\x80x", L"\uFFFDx"},                           // stray continuation
      {"\xFF", L"\uFFFD"},
  };
  for (const Case& c : cases) {
    // iconv refuses malformed input instead of replacing it, so here it only confirms that the
    // bytes are malformed; the expected texts are written by hand.
    EXPECT_FALSE(Iconv("UTF-8", "UTF-32LE", c.bytes).has_value());
    EXPECT_EQ(FromUtf8(c.bytes), c.expected);
  }
}

TEST(TextTest, Windows1252DecodingMatchesIconvForEveryDefinedByte) {
  const unsigned char undefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    // Built with a count so that byte 0 becomes a string of length one, not an empty one.
    const std::string byte(1, static_cast<char>(b));
    const std::optional<std::string> expected = Iconv("WINDOWS-1252", "UTF-32LE", byte);
    const bool is_undefined = std::memchr(undefined, b, sizeof undefined) != nullptr;
    if (is_undefined) {
      // iconv refuses these; we read them as the C1 control of the same
      // value, as Windows does.
      EXPECT_FALSE(expected.has_value());
      EXPECT_EQ(FromAnsi(byte), std::wstring(1, static_cast<wchar_t>(b)));
    } else {
      ASSERT_TRUE(expected.has_value());
      EXPECT_EQ(FromAnsi(byte), FromUtf32Le(*expected));
    }
    // Every byte survives the round trip.
    EXPECT_EQ(ToAnsi(FromAnsi(byte)), byte);
  }
}

TEST(TextTest, Windows1252EncodingMatchesIconvOrGivesQuestionMark) {
  std::vector<uint32_t> code_points;
  // This range takes in the Windows-1252 characters that lie far above 0xFF, such as U+20AC and
  // U+2122. The values added next cover the end of the basic plane and the planes beyond it.
  for (uint32_t c = 0; c < 0x3000; ++c) code_points.push_back(c);
  for (uint32_t c : {0xFFFDu, 0xFFFFu, 0x1F600u, 0x10FFFFu}) code_points.push_back(c);
  const std::wstring c1_kept = L"\u0081\u008D\u008F\u0090\u009D";
  for (uint32_t c : code_points) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    SCOPED_TRACE(c);
    const std::wstring text(1, static_cast<wchar_t>(c));
    const std::optional<std::string> expected = Iconv("UTF-32LE", "WINDOWS-1252", Utf32Le(text));
    // This must come before the look at iconv's answer: iconv has no byte for these five, so the
    // last branch would expect "?" where ToAnsi keeps the value, as with U+0081 giving byte 0x81.
    if (c1_kept.find(static_cast<wchar_t>(c)) != std::wstring::npos) {
      EXPECT_EQ(ToAnsi(text), std::string(1, static_cast<char>(c)));
    } else if (expected) {
      EXPECT_EQ(ToAnsi(text), *expected);
    } else {
      EXPECT_EQ(ToAnsi(text), "?");
    }
  }
}

TEST(TextTest, MultiByteToWideCharFollowsTheWindowsBufferRules) {
  const char* text = "K\xF6ln \x80";  // "Köln €" in Windows-1252
  // Size query with the terminator (-1) and without.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 7);
  // An explicit length counts just those six bytes; with -1 the terminator is the seventh.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, text, 6, nullptr, 0), 6);
  wchar_t wide[8];
  // The filler makes sure that the terminator the comparison relies on was written by the call.
  std::fill(std::begin(wide), std::end(wide), L'#');
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 8), 7);
  EXPECT_STREQ(wide, L"K\u00F6ln \u20AC");
  SetLastError(0);
  // Seven characters do not fit in six. The last error was cleared before, so the code read next
  // comes from this call.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 6), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // UTF-8: a malformed input is replaced, or refused with MB_ERR_INVALID_CHARS.
  const char* utf8 = "\xE2\x82\xAC\xFF";
  // E2 82 AC gives the euro sign and FF one replacement. The given length holds no terminator, so
  // none is written and the result is compared by count.
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, 4, wide, 8), 2);
  EXPECT_EQ(std::wstring(wide, 2), L"\u20AC\uFFFD");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, 4, wide, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

  EXPECT_EQ(MultiByteToWideChar(437, 0, text, -1, wide, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(TextTest, WideCharToMultiByteReportsTheDefaultCharacter) {
  const wchar_t* wide = L"\u20AC\u0100x";  // U+0100 is not in Windows-1252
  char out[8];
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr), 4);
  // Without a caller's default character, U+0100 becomes "?" and the flag is set.
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, out, 8, nullptr, &used), 4);
  EXPECT_STREQ(out, "\x80?x");
  EXPECT_TRUE(used);
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 3, out, 8, "*", &used), 3);
  EXPECT_EQ(std::string(out, 3), "\x80*x");
  // The flag is still TRUE from the call before, so reading FALSE shows that the call also writes
  // it when nothing was replaced.
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, L"abc", 3, out, 8, nullptr, &used), 3);
  EXPECT_FALSE(used);

  // Three bytes for the euro sign, two for U+0100, one for x and the terminator make 7.
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, 8, nullptr, nullptr), 7);
  EXPECT_STREQ(out, "\xE2\x82\xAC\xC4\x80x");
  // UTF-8 takes no default character.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, 8, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, out, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(TextTest, LstrlenCountsWideCharacters) {
  // wchar_t holds a whole code point here, so the face counts as one, not as a surrogate pair.
  EXPECT_EQ(lstrlenW(L"\U0001F600ab"), 3);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenA("abc"), 3);
}

}  // namespace
