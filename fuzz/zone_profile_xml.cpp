// Loads the bytes (UTF-8, at most kMaxInput) as the XML of an FR and of an
// OMR zone profile; a profile that loads must save and load again to the
// same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tarn/ZoneRecogProfileFR.h"
#include "tarn/ZoneRecogProfileOMR.h"
#include "tarn/platform/Text.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

template <typename Profile>
void Check(const std::wstring& xml) {
  Profile* profile = Profile::Create(-1);
  std::wstring text = xml;
  if (profile->LoadXML(text)) {
    std::wstring saved;
    if (!profile->SaveXML(saved)) std::abort();
    Profile* again = Profile::Create(0);
    std::wstring resaved;
    if (!again->LoadXML(saved) || !again->SaveXML(resaved) || resaved != saved) std::abort();
    again->Release();
  }
  profile->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::wstring xml =
      tarn::platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  Check<Tarn::ZoneRecogProfileFR>(xml);
  Check<Tarn::ZoneRecogProfileOMR>(xml);
  return 0;
}
