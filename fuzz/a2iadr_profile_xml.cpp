// Loads the bytes (at most kMaxInput, as UTF-8) as the XML of a cursive page
// profile; a profile that loads must save, and its saved text must load
// again with the same settings. No project is open, so no vocabulary is
// copied.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tarn/PageRecogProfileA2iADR.h"
#include "tarn/platform/Text.h"

namespace {
constexpr size_t kMaxInput = 16 * 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::wstring xml = tarn::platform::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  Tarn::PageRecogProfileA2iADR* profile = Tarn::PageRecogProfileA2iADR::Create(-1);
  try {
    if (profile->LoadXML(xml)) {
      std::wstring saved;
      if (!profile->SaveXML(saved)) std::abort();
      Tarn::PageRecogProfileA2iADR* again = Tarn::PageRecogProfileA2iADR::Create(-1);
      if (!again->LoadXML(saved) || again->GetLanguage() != profile->GetLanguage()) std::abort();
      // Printable paths come back as they were (XML keeps no raw control
      // characters in attributes).
      bool printable = true;
      for (wchar_t c : profile->GetVocabulary()) printable = printable && c >= 0x20 && c != 0x7F;
      if (printable && again->GetVocabulary() != profile->GetVocabulary()) std::abort();
      again->Release();
    }
  } catch (const Tarn::BaseException&) {
    // A refused text is an answer.
  }
  profile->Release();
  return 0;
}
