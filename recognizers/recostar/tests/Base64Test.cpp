// Base64 against the test vectors of RFC 4648 and the refusals of malformed text.
#include "internal/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tarn::recostar::Base64Decode;
using Tarn::recostar::Base64Encode;

struct Vector {
  const char* bytes;
  const wchar_t* text;
};

// RFC 4648, section 10.
const Vector kRfcVectors[] = {{"", L""},         {"f", L"Zg=="},         {"fo", L"Zm8="},
                              {"foo", L"Zm9v"},  {"foob", L"Zm9vYg=="},  {"fooba", L"Zm9vYmE="},
                              {"foobar", L"Zm9vYmFy"}};

TEST(Base64, RfcVectorsBothWays) {
  for (const Vector& v : kRfcVectors) {
    // The conversion from const char* ends at the first zero byte, so this table can only hold
    // inputs without one; byte 0 is left to the round-trip test.
    EXPECT_EQ(Base64Encode(v.bytes), v.text) << v.bytes;
    std::string decoded;
    ASSERT_TRUE(Base64Decode(v.text, decoded)) << v.bytes;
    EXPECT_EQ(decoded, v.bytes);
  }
}

TEST(Base64, EveryByteValueRoundTripsWithTheFullAlphabet) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // Lengths 256, 255 and 254 leave remainders 1, 0 and 2 modulo three, so the texts end in "==",
  // in no padding and in "=". Dropping leading bytes also moves each value to another place in its
  // group of three.
  for (size_t cut = 0; cut < 3; ++cut) {
    const std::string piece = bytes.substr(cut);
    const std::wstring text = Base64Encode(piece);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(text.find_first_not_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::wstring::npos);
    std::string decoded;
    ASSERT_TRUE(Base64Decode(text, decoded));
    EXPECT_EQ(decoded, piece);
  }
  // The last characters of the alphabet: 0xFB 0xFF -> "+/8=".
  EXPECT_EQ(Base64Encode(std::string("\xFB\xFF", 2)), L"+/8=");
}

TEST(Base64, MalformedTextIsRefused) {
  // Length alone does not decide: "Zg=" has three characters, but "Zg==Zm9v" has eight and goes on
  // after its padding, and "Zm9-" has four with a character of the URL-safe alphabet.
  const wchar_t* const kBad[] = {L"Zg=",      L"Zg==Zg",   L"Z===",    L"=g==", L"Zm9v\n",
                                 L"Zm=v",     L"Zg==Zm9v", L"Zm9v Zg", L"Zm9-", L"\u00e9m9v"};
  for (const wchar_t* text : kBad) {
    std::string decoded;
    EXPECT_FALSE(Base64Decode(text, decoded)) << static_cast<int>(text[0]);
  }
}

}  // namespace
