// ByteBuffer: carries profile data to a recognizer that runs in another
// process. Values are written at a position that each call advances, the
// buffer growing as needed: a long as four bytes little-endian, a text as
// its UTF-16 length in units (a long) followed by the UTF-16LE units.
// Reading past the end, or a length that the buffer cannot hold, throws
// BaseException 17 and leaves the position where it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT ByteBuffer {
 public:
  static constexpr int32_t kErrorMalformed = 17;

  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer& other) = default;
  ByteBuffer& operator=(const ByteBuffer& other) {
    bytes_ = other.bytes_;
    value_ = other.value_;
    return *this;
  }

  void EncodeLong(int32_t value, unsigned int& position);
  int32_t DecodeLong(unsigned int& position);
  void EncodeTarnString(std::wstring text, unsigned int& position);
  std::wstring DecodeTarnString(unsigned int& position);

  std::vector<uint8_t>& GetBytes() { return bytes_; }
  const std::vector<uint8_t>& GetBytes() const { return bytes_; }

 private:
  void Reserve(size_t end);
  std::vector<uint8_t> bytes_;
  int32_t value_ = 0;
};

}  // namespace Tarn
