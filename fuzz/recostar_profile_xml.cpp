// Loads the bytes (UTF-8, at most kMaxInput) as the XML of a RecoStar page
// and zone profile, with the dictionaries they carry; a profile that loads
// must save, and its saved text must load again. The engine's folders and the
// project's data folder lie in a folder of the target's own, emptied after
// every input.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "tarn/Exceptions.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/RecogTools.h"
#include "tarn/ZoneRecogProfileRecoStar.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path f = std::filesystem::path(tarn::platform::NativeTempFolder()) /
                              ("recostar_profile_xml_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(f / "common");
    tarn::platform::SetEnv(L"CommonProgramFiles", tarn::platform::FromUtf8((f / "common").string()));
    Tarn::RecogCache::SetProjectFilePath(tarn::platform::FromUtf8((f / "project" / "p.fpr").string()));
    return f;
  }();
  return folder;
}

template <typename Profile>
void Check(const std::wstring& xml) {
  Profile* profile = Profile::Create(-1);
  try {
    std::wstring text = xml;
    if (profile->LoadXML(text)) {
      std::wstring saved;
      if (!profile->SaveXML(saved)) std::abort();
      Profile* again = Profile::Create(0);
      if (!again->LoadXML(saved)) std::abort();
      again->Release();
    }
  } catch (const Tarn::BaseException&) {
    // Malformed dictionary content or a file that cannot be written.
  }
  profile->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::filesystem::path& folder = Folder();
  const std::wstring xml =
      tarn::platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  Check<Tarn::PageRecogProfileRecoStar>(xml);
  Check<Tarn::ZoneRecogProfileRecoStar>(xml);
  std::error_code error;
  std::filesystem::remove_all(folder / "project", error);
  // Nothing may be written anywhere but the data folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "common", error)) {
    if (entry.is_regular_file()) std::abort();
  }
  return 0;
}
