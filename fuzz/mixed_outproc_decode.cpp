// Decodes the bytes (at most kMaxInput) as the out-of-process data of a
// mixed-print profile, with the RecoStar factories registered so that the
// profile XML inside is read too. A short or malformed buffer may throw the
// buffer's own exception; nothing may be held wrongly or leak.
#include <cstdint>
#include <string>

#include "tarn/ByteBuffer.h"
#include "tarn/Exceptions.h"
#include "tarn/RecogProfileFactoriesRecoStar.h"
#include "tarn/RecogProfileMixed.h"

namespace {
constexpr size_t kMaxInput = 64 * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  static const bool registered = [] {
    Tarn::RegisterPageRecogProfileRecoStar();
    Tarn::RegisterZoneRecogProfileRecoStar();
    return true;
  }();
  (void)registered;
  Tarn::ByteBuffer buffer;
  buffer.GetBytes().assign(data, data + size);
  Tarn::PageRecogProfileMixed* profile = Tarn::PageRecogProfileMixed::Create(-1);
  unsigned int position = 0;
  try {
    profile->DecodeDataForRecognizeOutProc(buffer, position);
    if (position > size) __builtin_trap();
    // What was decoded encodes again.
    Tarn::ByteBuffer again;
    unsigned int written = 0;
    profile->EncodeDataForRecognizeOutProc(again, written);
  } catch (const Tarn::BaseException&) {
  }
  profile->Release();
  return 0;
}
