// Byte streams for the evaluators' stream tests, written and read straight
// from the format tables, without the code under test: little-endian
// 32-bit integers, IEEE doubles, one-byte bools and strings as a 32-bit
// byte count 2 x (UTF-16 units + 1) followed by UTF-16LE and a zero unit.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Tarn::testing {

class StreamBytes {
 public:
  StreamBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  StreamBytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  StreamBytes& F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    return *this;
  }
  StreamBytes& Bool(bool v) {
    bytes.push_back(v ? 1 : 0);
    return *this;
  }
  // The characters here are all in the basic plane: one UTF-16 unit each.
  StreamBytes& Str(const std::wstring& text) {
    U32(static_cast<uint32_t>(2 * text.size() + 2));
    for (wchar_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return *this;
  }
  std::string bytes;
};

class StreamReader {
 public:
  explicit StreamReader(std::string data) : m_data(std::move(data)) {}
  uint32_t U32() {
    Need(4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
    m_pos += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  double F64() {
    Need(8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
    m_pos += 8;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  bool Bool() {
    Need(1);
    return m_data[m_pos++] != 0;
  }
  std::wstring Str() {
    const uint32_t count = U32();
    if (count < 2 || count % 2 != 0) throw std::runtime_error("bad string byte count");
    Need(count);
    std::wstring text;
    for (uint32_t i = 0; i + 2 < count; i += 2) {
      text += static_cast<wchar_t>(static_cast<unsigned char>(m_data[m_pos + i]) |
                                   (static_cast<unsigned char>(m_data[m_pos + i + 1]) << 8));
    }
    if (m_data[m_pos + count - 2] != 0 || m_data[m_pos + count - 1] != 0) throw std::runtime_error("no zero unit");
    m_pos += count;
    return text;
  }
  bool AtEnd() const { return m_pos == m_data.size(); }

 private:
  void Need(size_t n) {
    if (m_pos + n > m_data.size()) throw std::runtime_error("read past the end");
  }
  std::string m_data;
  size_t m_pos = 0;
};

}  // namespace Tarn::testing
