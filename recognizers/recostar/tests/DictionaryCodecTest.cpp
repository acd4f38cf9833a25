// The stored form of dictionary files, checked against the system's zlib:
// the content is the Base64 of exactly what zlib's compress() makes, and
// anything that zlib compresses restores whole, also at high ratios.
#include "internal/DictionaryCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "internal/Base64.h"
#include "tarn/Exceptions.h"

namespace {

using Tarn::recostar::DecodeDictionaryContent;
using Tarn::recostar::EncodeDictionaryContent;

std::string SystemCompress(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<Bytef> out(size);
  EXPECT_EQ(compress(out.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()), Z_OK);
  return std::string(reinterpret_cast<const char*>(out.data()), size);
}

std::string SystemUncompress(const std::string& compressed, size_t size) {
  std::vector<Bytef> out(size + 1);
  uLongf outSize = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &outSize, reinterpret_cast<const Bytef*>(compressed.data()),
                       compressed.size()),
            Z_OK);
  return std::string(reinterpret_cast<const char*>(out.data()), outSize);
}

// A word list of the given number of lines; repeated words compress well.
std::string WordList(int lines) {
  const char* const words[] = {"Aachen", "Berlin", "Chemnitz", "Dresden", "Erfurt"};
  std::string text;
  for (int i = 0; i < lines; ++i) text += std::string(words[i % 5]) + "\r\n";
  return text;
}

// A plain Base64 decoder of its own (RFC 4648 alphabet, "=" padding), so that
// the stored text is checked independently of the code under test.
std::string ReferenceBase64Decode(const std::wstring& text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  for (wchar_t c : text) {
    if (c == L'=') break;
    const size_t value = alphabet.find(static_cast<char>(c));
    if (c > 0x7F || value == std::string::npos) {
      ADD_FAILURE() << "not a Base64 character: " << static_cast<int>(c);
      return std::string();
    }
    bits = bits << 6 | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

void ExpectRefused(const std::wstring& content) {
  try {
    DecodeDictionaryContent(content);
    FAIL() << "accepted";
  } catch (const Tarn::BaseException& error) {
    EXPECT_EQ(error.GetErrorId(), Tarn::ErrorId::kNotSupported);
  }
}

TEST(DictionaryCodec, ContentIsBase64OfZlibCompress) {
  const std::string file = WordList(50) + std::string("\0\xff\x80", 3);
  const std::wstring content = EncodeDictionaryContent(file);
  std::string compressed;
  ASSERT_TRUE(Tarn::recostar::Base64Decode(content, compressed));
  EXPECT_EQ(compressed, SystemCompress(file));
  EXPECT_EQ(SystemUncompress(compressed, file.size()), file);
}

TEST(DictionaryCodec, ContentDecodesWithAReferenceBase64AndTheSystemZlib) {
  // Compressed lengths of each remainder modulo three: the text ends
  // without, with one and with two "=".
  std::vector<bool> remainders(3, false);
  for (int lines : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 4000}) {
    SCOPED_TRACE(lines);
    const std::string file = WordList(lines);
    const std::wstring content = EncodeDictionaryContent(file);
    ASSERT_EQ(content.size() % 4, 0u);
    EXPECT_EQ(content.find(L'\n'), std::wstring::npos);
    const std::string compressed = ReferenceBase64Decode(content);
    const size_t padding = content.size() - content.find_last_not_of(L'=') - 1;
    EXPECT_EQ(padding, (3 - compressed.size() % 3) % 3);
    EXPECT_EQ(SystemUncompress(compressed, file.size()), file);
    remainders[compressed.size() % 3] = true;
  }
  EXPECT_EQ(remainders, std::vector<bool>(3, true));
}

TEST(DictionaryCodec, SystemZlibDataRestores) {
  const std::string file = WordList(7);
  EXPECT_EQ(DecodeDictionaryContent(Tarn::recostar::Base64Encode(SystemCompress(file))), file);
  EXPECT_EQ(DecodeDictionaryContent(EncodeDictionaryContent("")), "");
}

TEST(DictionaryCodec, HighlyCompressibleWordListRestoresIntact) {
  const std::string file = WordList(40000);
  const std::wstring content = EncodeDictionaryContent(file);
  // Far better than 10:1, beyond a buffer of (Base64 length / 2) x 5 bytes.
  ASSERT_GT(file.size(), content.size() * 10);
  ASSERT_GT(file.size(), content.size() / 2 * 5);
  EXPECT_EQ(DecodeDictionaryContent(content), file);
}

TEST(DictionaryCodec, BadBase64AndBadZlibAreRefused) {
  const std::wstring good = EncodeDictionaryContent(WordList(20));
  ExpectRefused(good.substr(0, good.size() - 1));               // length not a multiple of 4
  ExpectRefused(L"@@@@" + good.substr(4));                       // outside the alphabet
  ExpectRefused(Tarn::recostar::Base64Encode("not zlib data"));  // no zlib stream
  std::string compressed;
  Tarn::recostar::Base64Decode(good, compressed);
  ExpectRefused(Tarn::recostar::Base64Encode(compressed.substr(0, compressed.size() / 2)));  // cut short
  compressed[compressed.size() - 1] ^= 0x55;                                                   // bad checksum
  ExpectRefused(Tarn::recostar::Base64Encode(compressed));
}

TEST(DictionaryCodec, OutputAboveTheLimitIsRefused) {
  const std::wstring content = EncodeDictionaryContent(WordList(1000));
  EXPECT_NO_THROW(DecodeDictionaryContent(content, WordList(1000).size()));
  EXPECT_THROW(DecodeDictionaryContent(content, WordList(1000).size() - 1), Tarn::BaseException);
}

}  // namespace
