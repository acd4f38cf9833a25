// Reads the bytes (at most kMaxInput, UTF-8) as the XML text of a
// mixed-print profile; a profile that loads must save, and its saved text
// must load again to the same settings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/RecogProfileMixed.h"
#include "tarn/platform/Text.h"

namespace {
constexpr size_t kMaxInput = 16 * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::wstring xml = tarn::platform::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  Tarn::PageRecogProfileMixed* profile = Tarn::PageRecogProfileMixed::Create(-1);
  try {
    if (profile->LoadXML(xml)) {
      std::wstring saved;
      if (!profile->SaveXML(saved)) std::abort();
      Tarn::PageRecogProfileMixed* again = Tarn::PageRecogProfileMixed::Create(0);
      if (!again->LoadXML(saved)) std::abort();
      if (again->GetMinHandPrint() != profile->GetMinHandPrint() ||
          again->GetMachinePrintProfileID() != profile->GetMachinePrintProfileID() ||
          again->GetRemoveLines() != profile->GetRemoveLines() ||
          again->GetWordSeparators() != profile->GetWordSeparators())
        std::abort();
      again->Release();
    }
  } catch (const Tarn::BaseException&) {
  }
  profile->Release();
  return 0;
}
