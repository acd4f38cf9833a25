// Base64 encoding and decoding: three bytes become four characters.
#include "tarn/platform/Base64.h"

#include <array>
#include <cstdint>

namespace tarn::platform {

namespace {

// Converts between raw bytes and padded Base64 text, keeping no state between calls but a reverse
// table. The encoder indexes this alphabet with 6-bit values, and the decoder looks characters up
// in the table that DecodeTable derives from the same string, so the two directions agree.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kInvalid = -1;

// Indexes by unsigned character value; every character outside the alphabet, '=' included, stays
// at kInvalid, which leaves padding to Base64Decode.
std::array<int, 256> DecodeTable() {
  std::array<int, 256> table{};
  table.fill(kInvalid);
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The uint8_t casts matter where char is signed: a byte such as 0xFF would otherwise widen to
    // 0xFFFFFFFF and spoil its neighbours.
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                       uint32_t(uint8_t(bytes[i + 2]));
    text += kAlphabet[v >> 18];
    text += kAlphabet[(v >> 12) & 63];
    text += kAlphabet[(v >> 6) & 63];
    text += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest == 1) {
    // One byte fills two characters, its last two bits followed by zeros: "M" (0x4D) gives indices
    // 19 and 16, so "TQ==".
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    text += kAlphabet[v >> 18];
    text += kAlphabet[(v >> 12) & 63];
    text += "==";
  } else if (rest == 2) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
    text += kAlphabet[v >> 18];
    text += kAlphabet[(v >> 12) & 63];
    text += kAlphabet[(v >> 6) & 63];
    text += '=';
  }
  return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  static const std::array<int, 256> table = DecodeTable();
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only in the last two places of the last group; an '=' elsewhere falls
      // through and is refused.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return std::nullopt;  // data after padding
      v[k] = table[static_cast<unsigned char>(c)];
      if (v[k] == kInvalid) return std::nullopt;
    }
    const uint32_t word = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
    bytes += static_cast<char>(word >> 16);
    if (padding < 2) bytes += static_cast<char>((word >> 8) & 0xFF);
    if (padding < 1) bytes += static_cast<char>(word & 0xFF);
  }
  return bytes;
}

}  // namespace tarn::platform
