// Base64 against the test vectors of RFC 4648 and the refusals of malformed text.
#include "tarn/platform/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using tarn::platform::Base64Decode;
using tarn::platform::Base64Encode;

// Checks encoding and decoding against known pairs, against each other over all byte values, and
// against malformed text, for which the decoder must return an empty optional.
struct Vector {
  const char* bytes;
  const char* text;
};

// RFC 4648, section 10.
const Vector kRfcVectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                              {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};

TEST(Base64, RfcVectorsBothWays) {
  for (const Vector& v : kRfcVectors) {
    EXPECT_EQ(Base64Encode(v.bytes), v.text) << v.bytes;
    EXPECT_EQ(Base64Decode(v.text), std::optional<std::string>(v.bytes)) << v.bytes;
  }
}

TEST(Base64, EveryByteValueRoundTripsWithTheFullAlphabet) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // Lengths 256, 255 and 254 leave 1, 0 and 2 bytes over after groups of three, so both padding
  // forms and the unpadded one are covered.
  for (size_t cut = 0; cut < 3; ++cut) {
    const std::string piece = bytes.substr(cut);
    const std::string text = Base64Encode(piece);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(Base64Decode(text), std::optional<std::string>(piece));
  }
  // The last characters of the alphabet: 0xFB 0xFF -> "+/8=".
  EXPECT_EQ(Base64Encode(std::string("\xFB\xFF", 2)), "+/8=");
}

// The samples cover missing, early and misplaced padding, data after padding, a line break, a
// space, the '-' of the URL alphabet and bytes outside ASCII. The decoder skips nothing, not even
// white space.
TEST(Base64, MalformedTextIsRefused) {
  const char* const kBad[] = {"Zg=",      "Zg==Zg",   "Z===",    "=g==", "Zm9v\n",
                              "Zm=v",     "Zg==Zm9v", "Zm9v Zg", "Zm9-", "\xC3\xA9m9v"};
  for (const char* text : kBad) EXPECT_FALSE(Base64Decode(text).has_value()) << text;
}

}  // namespace
