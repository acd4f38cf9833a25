// Fuzz target: the single-zone registration test with every option (form
// preprocessing, cleanup, border fit, blank-out, kept images) on a small
// page, for the zones, blank-out regions and settings of a definition
// stream read from the input. The reference sample is a small form page
// written once into a temporary project folder; the document is a shifted
// copy of it.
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
#include "tarn/Project.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Path.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;
constexpr unsigned kMaxZones = 8;

void Paint(Tarn::Image* image, int32_t dx, int32_t dy) {
  image->CreateBinaryImage(240, 180, 100, 100);
  for (int32_t y = 10; y < 170; y += 9)
    for (int32_t x = 8 + (y * 7) % 13; x < 230; x += 5 + (x * y) % 7)
      for (int32_t k = 0; k < 3; ++k)
        if (x + dx >= 0 && x + dx < 240 && y + k + dy >= 0 && y + k + dy < 180) image->SetPixel(x + dx, y + k + dy, 1);
}

struct Setup {
  Tarn::Project* project = nullptr;
  Tarn::XDocument* document = nullptr;
  Setup() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "advzoneloc_place_fuzz";
    std::filesystem::create_directories(folder / "Samples");
    const std::wstring system = tarn::platform::FromNativePath(folder.string());
    project = Tarn::Project::Create();
    project->SetProjectPath(system);
    project->SetRootClass(Tarn::ClassNode::Create(0, L"Root", project));
    Tarn::Image* page = Tarn::Image::Create();
    Paint(page, 0, 0);
    page->Save(system + L"\\Samples\\Page0.tif");
    Tarn::XDocument* reference = Tarn::XDocument::Create();
    reference->GetCDocument()->AddImageFile(system + L"\\Samples\\Page0.tif");
    reference->Save(system + L"\\Samples\\Sample0.xdc");
    reference->Release();
    Paint(page, 4, -3);
    document = Tarn::XDocument::Create();
    document->GetCDocument()->AddPage()->SetImage(page);
    page->Release();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size > kMaxInput) return 0;
  Tarn::AdvZoneLoc* locator = Tarn::AdvZoneLoc::Create();
  locator->SetProject(setup.project);
  try {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (locator->Load(&in)) {
      Tarn::AdvZoneLocZones* zones = locator->GetZones();
      for (unsigned i = 0; i < zones->GetCount() && i < kMaxZones; ++i) {
        try {
          locator->TestSingleZoneRegistration(setup.document, zones->GetItem(int32_t(i)), true, true, true, true,
                                              true);
          Tarn::Image* image = locator->GetCachedImage(zones->GetItem(int32_t(i))->GetId(), 2);
          if (image != nullptr && image->GetImageWidth() > 240 && image->GetImageHeight() > 240) std::abort();
        } catch (const Tarn::BaseException&) {
        }
      }
    }
  } catch (const Tarn::BaseException&) {
  }
  locator->Release();
  return 0;
}
