// Reads the bytes (at most kMaxInput) as an XML tree and loads it as a
// RecoStar page and zone profile, with the dictionaries they carry; a profile
// that loads must save, and its saved text must load again. (The tree is read
// here rather than through LoadXML, so that it is released also when a
// dictionary's content is refused with an exception.) The engine's folders and the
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
#include "tarn/XmlTree.h"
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
void Check(Tarn::XmlNode* root) {
  Profile* profile = Profile::Create(-1);
  try {
    if (profile->LoadFromXmlNode(root, false)) {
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
  Tarn::XmlTree tree;
  if (size > 0 && tree.ReadFromMemory(data, size) && tree.GetRoot() != nullptr) {
    Check<Tarn::PageRecogProfileRecoStar>(tree.GetRoot());
    Check<Tarn::ZoneRecogProfileRecoStar>(tree.GetRoot());
  }
  std::error_code error;
  std::filesystem::remove_all(folder / "project", error);
  // Nothing may be written anywhere but the data folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "common", error)) {
    if (entry.is_regular_file()) std::abort();
  }
  return 0;
}
