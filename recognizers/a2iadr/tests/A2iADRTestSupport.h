// Shared pieces of the cursive recognizer's tests: a run of the stand-in
// engine (its script and record in a fresh folder), documents of synthetic
// pages, profiles made from XML, and the record read back.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Image.h"
#include "tarn/PageRecogProfileA2iADR.h"
#include "tarn/Recognizer.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"

namespace a2iadr_test {

namespace fs = std::filesystem;

inline std::wstring Wide(const fs::path& path) { return tarn::platform::FromUtf8(path.string()); }

// The stand-in's script and record in a folder of the test's own.
class EngineRun {
 public:
  EngineRun() {
    tarn::platform::SetEnv(L"TARN_A2IADR_SCRIPT", Wide(temp.File("script.txt")));
    tarn::platform::SetEnv(L"TARN_A2IADR_RECORD", Wide(temp.File("record.txt")));
  }
  void Script(const std::string& text) const { std::ofstream(temp.File("script.txt"), std::ios::binary) << text; }
  std::vector<std::string> Record() const {
    std::ifstream in(temp.File("record.txt"), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The record lines that start with the word.
  std::vector<std::string> Lines(const std::string& word) const {
    std::vector<std::string> found;
    for (const auto& line : Record())
      if (line.rfind(word + " ", 0) == 0) found.push_back(line.substr(word.size() + 1));
    return found;
  }
  size_t Calls(const std::string& entry) const {
    size_t n = 0;
    for (const auto& line : Lines("call")) n += line == entry;
    return n;
  }
  tarn::testing::TempFolder temp;
};

// Holds one reference.
template <typename T>
struct Held {
  explicit Held(T* p) : object(p) {}
  ~Held() {
    if (object != nullptr) object->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return object; }
  T* get() const { return object; }
  T* object;
};

// A document of bitonal pages, each with an ink rectangle of its own size.
class TestDocument {
 public:
  explicit TestDocument(int pages, uint32_t width = 400, uint32_t height = 300) : doc(Tarn::XDocument::Create()) {
    for (int i = 0; i < pages; ++i) {
      Tarn::Image* image = Tarn::Image::Create();
      tarn::testing::MakeBlankPage(image, tarn::testing::PageKind::kBitonal, width, height, 300, 300);
      tarn::testing::FillRect(image, 10, 10, 10 + i, 5, 1);
      Tarn::CDocPage* page = doc->GetCDocument()->AddPage();
      page->SetImage(image);
      image->Release();
    }
  }
  ~TestDocument() { doc->Release(); }
  TestDocument(const TestDocument&) = delete;
  TestDocument& operator=(const TestDocument&) = delete;
  Tarn::XDocument* doc;
};

// A profile loaded from its XML text, as the host loads one.
inline Tarn::PageRecogProfileA2iADR* ProfileFromXml(const std::wstring& attributes) {
  Tarn::PageRecogProfileA2iADR* profile = Tarn::PageRecogProfileA2iADR::Create(-1);
  std::wstring xml = L"<RecogProfile ClassName=\"RECOG_PAGE_OCR_A2IADR\" Type=\"1\" Subtype=\"1\" Id=\"7\" "
                     L"Name=\"Letters\" " +
                     attributes + L"/>";
  if (!profile->LoadXML(xml)) {
    profile->Release();
    return nullptr;
  }
  return profile;
}

// The texts of the words of a document page, in order.
inline std::vector<std::wstring> PageWords(Tarn::XDocument* doc, unsigned int page) {
  std::vector<std::wstring> texts;
  Tarn::XDocPage* p = doc->GetPage(page);
  for (unsigned int i = 0; p != nullptr && i < p->GetWordCount(); ++i) texts.push_back(p->GetWord(i)->GetText());
  return texts;
}

}  // namespace a2iadr_test
