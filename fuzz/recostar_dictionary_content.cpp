// Decodes the bytes (at most kMaxInput, read as Windows-1252 text) as the
// stored content of a user dictionary: malformed Base64 or zlib data must be
// refused with BaseException 17, and content that decodes must encode and
// decode again to the same bytes. Output is capped at kMaxOutput.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "internal/DictionaryCodec.h"
#include "tarn/Exceptions.h"
#include "tarn/platform/Text.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr size_t kMaxOutput = 4 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::wstring content =
      tarn::platform::FromAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string bytes;
  try {
    bytes = Tarn::recostar::DecodeDictionaryContent(content, kMaxOutput);
  } catch (const Tarn::BaseException& error) {
    if (error.GetErrorId() != Tarn::ErrorId::kNotSupported) std::abort();
    return 0;
  }
  const std::wstring again = Tarn::recostar::EncodeDictionaryContent(bytes);
  if (Tarn::recostar::DecodeDictionaryContent(again, kMaxOutput) != bytes) std::abort();
  return 0;
}
