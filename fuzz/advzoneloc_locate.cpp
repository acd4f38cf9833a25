// Fuzz target: the whole locate run for a definition stream read from the
// input, on a small synthetic two-page document, with the test zone
// recognizer (it counts black pixels) as the OCR profile (id 0 and the
// project's default) and the density OMR profile (id 1 and the default):
// manual anchors of every type, zone placement and preparation, group and
// parent zones, the PDF text of a "PDFTEXT" layer, results into sub-fields,
// the local re-registration check and the confidence sub-fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/ClassNode.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/RecogProfiles.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/ZoneRecogProfileOMR.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TestPlugins.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;
constexpr unsigned kMaxItems = 24;

void Paint(Tarn::Image* image, int32_t dx, int32_t dy) {
  image->CreateBinaryImage(240, 180, 100, 100);
  for (int32_t y = 10; y < 170; y += 9)
    for (int32_t x = 8 + (y * 7) % 13; x < 230; x += 5 + (x * y) % 7)
      for (int32_t k = 0; k < 3; ++k)
        if (x + dx >= 0 && x + dx < 240 && y + k + dy >= 0 && y + k + dy < 180) image->SetPixel(x + dx, y + k + dy, 1);
  for (int32_t y = 20; y < 32; ++y)  // a solid box and a line corner for the anchors
    for (int32_t x = 20; x < 34; ++x) image->SetPixel(x + dx, y + dy, 1);
  for (int32_t x = 100; x < 160; ++x) image->SetPixel(x + dx, 60 + dy, 1);
  for (int32_t y = 60; y < 110; ++y) image->SetPixel(100 + dx, y + dy, 1);
}

struct Setup {
  Tarn::Project* project = nullptr;
  Tarn::Image* pages[2] = {nullptr, nullptr};
  Setup() {
    Tarn::testing::RegisterTestProfiles();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "advzoneloc_locate_fuzz";
    std::filesystem::create_directories(folder / "Samples");
    const std::wstring system = tarn::platform::FromNativePath(folder.string());
    project = Tarn::Project::Create();
    project->SetProjectPath(system);
    project->SetRootClass(Tarn::ClassNode::Create(0, L"Root", project));
    Tarn::RecogProfiles* profiles = project->GetRecogProfiles();
    Tarn::RecogProfile* ocr = Tarn::testing::TestZoneProfile::Create(0);
    ocr->SetId(0);
    profiles->AppendItem(ocr);
    ocr->Release();
    Tarn::RecogProfile* omr = Tarn::ZoneRecogProfileOMR::Create(0);
    omr->SetId(1);
    profiles->AppendItem(omr);
    omr->Release();
    profiles->SetDefaultProfileIdZrOcr(0);
    profiles->SetDefaultProfileIdZrOmr(1);
    Tarn::XDocument* reference = Tarn::XDocument::Create();
    for (int i = 0; i < 2; ++i) {
      Tarn::Image* page = Tarn::Image::Create();
      Paint(page, 0, i);
      const std::wstring path = system + L"\\Samples\\Page" + std::to_wstring(i) + L".tif";
      page->Save(path);
      reference->GetCDocument()->AddImageFile(path);
      page->Release();
      pages[i] = Tarn::Image::Create();
      Paint(pages[i], 4 - i, -3);
    }
    reference->Save(system + L"\\Samples\\Sample0.xdc");
    reference->Release();
  }
};

// A fresh document of the two pages with the result field and a PDF layer.
Tarn::XDocument* MakeDocument(const Setup& setup) {
  Tarn::XDocument* document = Tarn::XDocument::Create();
  for (Tarn::Image* page : setup.pages) document->GetCDocument()->AddPage()->SetImage(page);
  Tarn::XDocField* field = Tarn::XDocField::Create();
  field->SetName(L"F");
  document->AddLocator(field);
  field->Release();
  Tarn::XDocRepresentation* pdf = Tarn::XDocRepresentation::Create();
  pdf->SetName(L"PDFTEXT");
  pdf->SetWordSeparationCharacters(L"/");
  document->AddRepresentation(pdf);
  const wchar_t* texts[] = {L"12", L"/", L"05", L"x"};
  for (int i = 0; i < 4; ++i) {
    Tarn::XDocWord* word = Tarn::XDocWord::Create();
    word->SetText(texts[i]);
    word->SetLeft(30 + 14 * i);
    word->SetTop(40 + (i / 3) * 12);
    word->SetWidth(i == 1 ? 3 : 10);
    word->SetHeight(9);
    word->SetTextLineIndex(i / 3);
    pdf->GetPage(0)->AddNewWord(word);
    word->Release();
  }
  pdf->Release();
  return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size > kMaxInput) return 0;
  Tarn::AdvZoneLoc* locator = Tarn::AdvZoneLoc::Create();
  locator->SetProject(setup.project);
  Tarn::XDocument* document = MakeDocument(setup);
  Tarn::LocatorDef* def = Tarn::LocatorDef::Create(L"F");
  try {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (locator->Load(&in) && locator->GetZones()->GetCount() <= kMaxItems &&
        locator->GetMappings()->GetCount() <= kMaxItems && locator->GetAnchorZones()->GetCount() <= kMaxItems) {
      try {
        locator->Locate(document, def);
        // A finished run holds one alternative ending in the confidence
        // sub-fields of the three page slots.
        Tarn::XDocField* field = document->GetLocatorByName(L"F");
        if (field->GetAlternativeCount() != 1 || field->GetAlternative(0)->GetSubFieldCount() < 3) std::abort();
      } catch (const Tarn::BaseException&) {
      }
      if (locator->GetZones()->GetCount() > 0) {
        std::wstring text;
        double confidence = 0;
        try {
          locator->TestSingleZone(document, nullptr, locator->GetZones()->GetItem(0), text, confidence, nullptr, 0);
        } catch (const Tarn::BaseException&) {
        }
      }
    }
  } catch (const Tarn::BaseException&) {
  }
  delete def;
  document->Release();
  locator->Release();
  return 0;
}
