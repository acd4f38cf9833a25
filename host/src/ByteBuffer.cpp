// ByteBuffer encoders: little-endian longs and length-prefixed UTF-16LE
// texts at an advancing position.
#include "tarn/ByteBuffer.h"

#include <cstring>

#include "tarn/Exceptions.h"
#include "tarn/platform/Text.h"

namespace Tarn {

namespace {
constexpr size_t kLongSize = 4;
constexpr size_t kUnitSize = 2;
}  // namespace

// Only ever grows the buffer, so encoding at an earlier position overwrites bytes in place and
// keeps what follows.
void ByteBuffer::Reserve(size_t end) {
  if (bytes_.size() < end) bytes_.resize(end);
}

void ByteBuffer::EncodeLong(int32_t value, unsigned int& position) {
  Reserve(size_t(position) + kLongSize);
  // Shifting the unsigned form gives the two's complement bytes for negative values too; 258 is
  // written as 02 01 00 00.
  const uint32_t bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < kLongSize; ++i) bytes_[position + i] = static_cast<uint8_t>(bits >> (8 * i));
  position += kLongSize;
}

int32_t ByteBuffer::DecodeLong(unsigned int& position) {
  // The check comes before any change, so a failed read leaves position as it was.
  if (size_t(position) + kLongSize > bytes_.size()) throw BaseException(kErrorMalformed);
  uint32_t bits = 0;
  for (size_t i = 0; i < kLongSize; ++i) bits |= uint32_t(bytes_[position + i]) << (8 * i);
  position += kLongSize;
  return static_cast<int32_t>(bits);
}

void ByteBuffer::EncodeTarnString(std::wstring text, unsigned int& position) {
  const std::string units = tarn::platform::ToUtf16Le(text);
  // The prefix counts 16-bit units, not bytes: "AB" stores 2 and then 4 bytes, moving position by
  // 8. An empty text stores just the count 0.
  EncodeLong(static_cast<int32_t>(units.size() / kUnitSize), position);
  Reserve(size_t(position) + units.size());
  if (!units.empty()) std::memcpy(bytes_.data() + position, units.data(), units.size());
  position += static_cast<unsigned int>(units.size());
}

std::wstring ByteBuffer::DecodeTarnString(unsigned int& position) {
  // Reading goes through a copy, so a malformed text leaves the caller's position untouched.
  unsigned int cursor = position;
  const int32_t count = DecodeLong(cursor);
  // DecodeLong has shown that cursor lies within the buffer, so the subtraction cannot wrap.
  // Negative counts are refused before the conversion to unsigned, and the product is formed in 64
  // bits.
  if (count < 0 || uint64_t(count) * kUnitSize > bytes_.size() - cursor) {
    throw BaseException(kErrorMalformed);
  }
  const size_t byteCount = size_t(count) * kUnitSize;
  std::wstring text = tarn::platform::FromUtf16Le(bytes_.data() + cursor, byteCount);
  position = cursor + static_cast<unsigned int>(byteCount);
  return text;
}

}  // namespace Tarn
