// Shared pieces of the RecoStar recognizer's tests: a test folder with the
// stand-in engine's script and job record, documents of synthetic pages, and
// the native paths of the engine's data folders.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Image.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/RecoStarJobRecord.h"
#include "tarn/testing/RecoStarScript.h"
#include "tarn/testing/TempFolder.h"

namespace recostar_test {

namespace fs = std::filesystem;

inline fs::path CommonFilesFolder() {
  const char* common = std::getenv("CommonProgramFiles");
  return common != nullptr ? fs::path(common) : fs::path();
}

inline fs::path EngineDataFolder(const char* name) {
  return CommonFilesFolder() / "Zelkor" / "RecoStar50" / name;
}

inline std::wstring Wide(const fs::path& path) { return tarn::platform::FromUtf8(path.string()); }

// Holds the one reference of a profile made by Create.
template <typename Profile>
struct Held {
  explicit Held(Profile* p) : profile(p) {}
  ~Held() { profile->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Profile* operator->() const { return profile; }
  Profile* profile;
};

// A script and a job record in a fresh folder, named for the engine.
class EngineRun {
 public:
  EngineRun() { tarn::testing::RecordRecoStarJobs(temp.File("record.txt")); }
  void Script(const tarn::testing::RecoStarScript& script) { script.Install(temp.File("script.txt")); }
  std::vector<tarn::testing::RecoStarRun> Runs() const {
    return tarn::testing::ReadRecoStarJobs(temp.File("record.txt"));
  }
  tarn::testing::TempFolder temp;
};

// A CommonProgramFiles tree of the test's own whose engine folder is the
// stand-in's, so that a test can fill the IPP and Dict folders alone.
class PrivateEngineTree {
 public:
  PrivateEngineTree() {
    const fs::path root = temp.path() / "Zelkor" / "RecoStar50";
    fs::create_directories(root / "IPP");
    fs::create_directories(root / "Dict");
    fs::create_directory_symlink(EngineDataFolder("bin"), root / "bin");
    tarn::platform::SetEnv(L"CommonProgramFiles", Wide(temp.path()));
  }
  fs::path Folder(const char* name) const { return temp.path() / "Zelkor" / "RecoStar50" / name; }
  tarn::testing::TempFolder temp;
};

// A document of `pages` bitonal pages of the given size, one reference held.
class TestDocument {
 public:
  explicit TestDocument(int pages, uint32_t width = 1000, uint32_t height = 600) : doc(Tarn::XDocument::Create()) {
    for (int i = 0; i < pages; ++i) {
      Tarn::Image* image = Tarn::Image::Create();
      tarn::testing::MakeBlankPage(image, tarn::testing::PageKind::kBitonal, width, height, 300, 300);
      Tarn::CDocPage* page = doc->GetCDocument()->AddPage();
      page->SetImage(image);
      image->Release();
    }
  }
  ~TestDocument() { doc->Release(); }
  TestDocument(const TestDocument&) = delete;
  TestDocument& operator=(const TestDocument&) = delete;
  Tarn::CDocPage* ImagePage(int i) const { return doc->GetCDocument()->GetPage(i); }
  Tarn::XDocument* doc;
};

}  // namespace recostar_test
