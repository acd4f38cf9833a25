// A memory area that the engine writes into: the engine allocates it to the
// size it needs and then writes pieces at offsets. A write must lie wholly
// inside the allocated size: a negative offset or count, or a piece that runs
// past the end (also when offset + count overflows), is refused and nothing is
// written.
#pragma once

#include <cstdint>
#include <memory>

#include "tarn/recostar/StdApi.h"

namespace RecoStar::Runtime {

class ByteStream : public stdapi::IByteStream {
 public:
  ByteStream() = default;
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;
  ~ByteStream() = default;

  // Replaces the buffer by a new one of `size` bytes (zeroed); false for a
  // negative size or when no buffer could be made.
  bool Allocate(int32_t size) override;
  bool Write(int32_t offset, int32_t count, const void* data) override;
  int32_t GetSize() override { return size_; }
  void* GetData() override { return buffer_.get(); }

 private:
  std::unique_ptr<uint8_t[]> buffer_;
  int32_t size_ = 0;
};

}  // namespace RecoStar::Runtime
