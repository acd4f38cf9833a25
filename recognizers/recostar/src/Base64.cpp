#include "internal/Base64.h"

#include <array>
#include <cstdint>

namespace Tarn::recostar {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;
constexpr int kPad = -2;

int Sextet(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return c - L'A';
  if (c >= L'a' && c <= L'z') return c - L'a' + 26;
  if (c >= L'0' && c <= L'9') return c - L'0' + 52;
  if (c == L'+') return 62;
  if (c == L'/') return 63;
  if (c == L'=') return kPad;
  return kNotInAlphabet;
}

}  // namespace

std::wstring Base64Encode(std::string_view bytes) {
  std::wstring text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group <<= 8;
      if (k < n) group |= static_cast<uint8_t>(bytes[i + k]);
    }
    text += static_cast<wchar_t>(kAlphabet[(group >> 18) & 63]);
    text += static_cast<wchar_t>(kAlphabet[(group >> 12) & 63]);
    text += n > 1 ? static_cast<wchar_t>(kAlphabet[(group >> 6) & 63]) : L'=';
    text += n > 2 ? static_cast<wchar_t>(kAlphabet[group & 63]) : L'=';
  }
  return text;
}

bool Base64Decode(std::wstring_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  bytes.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    std::array<int, 4> v{};
    for (size_t k = 0; k < 4; ++k) {
      v[k] = Sextet(text[i + k]);
      if (v[k] == kNotInAlphabet) return false;
    }
    if (v[0] == kPad || v[1] == kPad) return false;
    if (v[2] == kPad && v[3] != kPad) return false;
    const bool last = i + 4 == text.size();
    if (!last && (v[2] == kPad || v[3] == kPad)) return false;
    const uint32_t group = static_cast<uint32_t>(v[0]) << 18 | static_cast<uint32_t>(v[1]) << 12 |
                           static_cast<uint32_t>(v[2] == kPad ? 0 : v[2]) << 6 |
                           static_cast<uint32_t>(v[3] == kPad ? 0 : v[3]);
    bytes += static_cast<char>((group >> 16) & 0xFF);
    if (v[2] != kPad) bytes += static_cast<char>((group >> 8) & 0xFF);
    if (v[3] != kPad) bytes += static_cast<char>(group & 0xFF);
  }
  return true;
}

}  // namespace Tarn::recostar
