// Fuzz target: the stream primitives. The first byte of the input chooses a
// sequence of reads; the rest is the stream. Every read either delivers a
// value or throws FileIOException 2004; a string that reads writes back to
// a stream that reads to the same string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/StreamHelper.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr int kMaxReads = 256;

void CheckString(const std::wstring& value) {
  std::stringstream stream;
  Tarn::StreamHelper::WriteString(&stream, value);
  if (Tarn::StreamHelper::ReadString(&stream) != value) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxInput) return 0;
  const uint8_t plan = data[0];
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  try {
    for (int i = 0; i < kMaxReads; ++i) {
      switch ((plan >> (2 * (i % 4))) & 3) {
        case 0: Tarn::StreamHelper::ReadLong(&stream); break;
        case 1: CheckString(Tarn::StreamHelper::ReadString(&stream)); break;
        case 2: Tarn::StreamHelper::ReadDouble(&stream); break;
        default:
          Tarn::StreamHelper::ReadBool(&stream);
          Tarn::StreamHelper::ReadShort(&stream);
          break;
      }
    }
  } catch (const Tarn::FileIOException& error) {
    if (error.GetErrorId() != Tarn::ErrorId::kStreamRead) std::abort();
  }
  return 0;
}
