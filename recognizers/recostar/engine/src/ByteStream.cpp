#include "tarn/recostar/ByteStream.h"

#include <cstring>
#include <new>

namespace RecoStar::Runtime {

bool ByteStream::Allocate(int32_t size) {
  buffer_.reset();
  size_ = 0;
  if (size < 0) return false;
  // A zero-sized area still gets a buffer, so that success means "a buffer exists".
  buffer_.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]());
  if (!buffer_) return false;
  size_ = size;
  return true;
}

bool ByteStream::Write(int32_t offset, int32_t count, const void* data) {
  if (offset < 0 || count < 0) return false;
  // Compared in 64 bits so that offset + count cannot wrap.
  if (static_cast<int64_t>(offset) + static_cast<int64_t>(count) > size_) return false;
  if (count == 0) return true;
  if (data == nullptr || !buffer_) return false;
  std::memcpy(buffer_.get() + offset, data, static_cast<size_t>(count));
  return true;
}

}  // namespace RecoStar::Runtime
