// Fuzzes the decoders of text that arrives as bytes: UTF-16LE (streams,
// engine buffers), UTF-8 (native paths, environment) and Windows-1252, and
// checks their round-trip promises.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tarn/platform/Text.h"

namespace {

// Inputs beyond this size add nothing that shorter ones do not reach.
constexpr size_t kMaxInput = 1 << 16;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn::platform;
  if (size > kMaxInput) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // UTF-16LE: decoding gives scalar values only, so encoding and decoding
  // again changes nothing, and the UTF-16 length is the encoded length.
  const std::wstring from16 = FromUtf16Le(data, size);
  const std::string again16 = ToUtf16Le(from16);
  Check(again16.size() == 2 * Utf16Length(from16));
  Check(FromUtf16Le(again16.data(), again16.size()) == from16);
  Check(FromUtf16(ToUtf16(from16)) == from16);

  // UTF-8 the same way.
  const std::wstring from8 = FromUtf8(bytes);
  Check(FromUtf8(ToUtf8(from8)) == from8);

  // Windows-1252 keeps every byte.
  Check(ToAnsi(FromAnsi(bytes)) == bytes);

  // The Windows forms agree with the C++ ones.
  if (size > 0 && size < 4096) {
    const int n = static_cast<int>(size);
    std::wstring wide(size, L'\0');
    Check(MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, wide.data(), n) == n);
    Check(wide == FromAnsi(bytes));
    const int needed = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), n, nullptr, 0);
    Check(needed == static_cast<int>(from8.size()));
  }
  return 0;
}
