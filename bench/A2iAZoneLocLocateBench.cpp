// The A2iA zone locator's locate run: 20 zones on an A4 300-dpi bitonal page
// (the reference shifted by 30 and -20 pixels) registered against its
// reference, projected (with and without local matching, the argument),
// written into the temporary table and read back into mapped sub-fields.
//
// The engine is left out of the figure: the stand-in engine counts the time
// spent inside its entry points (kBusyEntry), and each iteration's time is
// the run's wall time less that share. The counters give the engine's share
// and the whole run per iteration in milliseconds.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchRatios.h"
#include "tarn/A2iAZoneLoc.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/ClassNode.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/XDocField.h"
#include "tarn/XDocument.h"
#include "tarn/a2ia_standin/StandIn.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace Tarn;
namespace fs = std::filesystem;

constexpr int kZones = 20;

// An A4 page at 300 dpi with ruled boxes to register by.
Image* A4FormPage() {
  Image* image = Image::Create();
  image->CreateBinaryImage(2480, 3508, 300, 300);
  for (int32_t box = 0; box < 24; ++box) {
    const int32_t x0 = 150 + (box % 4) * 560, y0 = 200 + (box / 4) * 520 + (box % 3) * 40;
    for (int32_t x = x0; x < x0 + 400; ++x)
      for (int32_t y = y0; y < y0 + 150; ++y)
        if (x == x0 || x == x0 + 399 || y == y0 || y == y0 + 149 || (x + 2 * y) % 11 == 0) image->SetPixel(x, y, 1);
  }
  return image;
}

// The document: the reference page moved by (dx, dy) pixels.
Image* Shifted(Image* page, int32_t dx, int32_t dy) {
  Image* image = Image::Create();
  image->CreateBinaryImage(page->GetImageWidth(), page->GetImageHeight(), 300, 300);
  for (int32_t y = 0; y < static_cast<int32_t>(page->GetImageHeight()); ++y)
    for (int32_t x = 0; x < static_cast<int32_t>(page->GetImageWidth()); ++x)
      if (page->GetPixel(x, y) != 0) {
        const int32_t tx = x + dx, ty = y + dy;
        if (tx >= 0 && ty >= 0 && tx < static_cast<int32_t>(page->GetImageWidth()) &&
            ty < static_cast<int32_t>(page->GetImageHeight()))
          image->SetPixel(tx, ty, 1);
      }
  return image;
}

struct LocateRun {
  LocateRun() {
    setenv("CommonProgramFiles", TARN_BENCH_COMMON_FILES, 1);
    setenv("TARN_DRIVE_ROOT", TARN_BENCH_DRIVE_ROOT, 1);
    setenv("TARN_A2IA_SCRIPT", folder.File("script.txt").c_str(), 1);
    setenv("TARN_A2IA_RECORD", folder.File("record.txt").c_str(), 1);
    std::ofstream script(folder.File("script.txt"), std::ios::binary);
    for (int i = 0; i < kZones; ++i) script << "field Zone" << i << " 2 " << 500 + i * 10 << " text" << i << "\n";
    script.close();

    project = Project::Create();
    const std::wstring root = tarn::platform::FromNativePath(folder.path().string());
    project->SetProjectPath(root);
    project->SetRootClass(ClassNode::Create(0, L"Root", project));
    const std::wstring samples = root + L"\\Samples";
    fs::create_directories(tarn::platform::ToNativePath(samples));
    Image* referencePage = A4FormPage();
    page = Shifted(referencePage, 30, -20);
    XDocument* reference = XDocument::Create();
    referencePage->Save(samples + L"\\Page0.tif");
    referencePage->Release();
    reference->GetCDocument()->AddImageFile(samples + L"\\Page0.tif");
    reference->Save(samples + L"\\Sample0.xdc");
    reference->Release();

    locator = A2iAZoneLoc::Create();
    locator->SetProject(project);
    locator->GetA2iATable()->SetFileName(locator->GetA2iATableFileName());
    for (int i = 0; i < kZones; ++i) {
      A2iAZoneLocZones* zones = locator->GetZones();
      A2iAZoneLocZone* zone = A2iAZoneLocZone::Create(nullptr);
      zone->SetId(zones->GetNextId(true));
      zone->SetNameDirect(L"Zone" + std::to_wstring(i));
      zone->SetPageNr(0);
      zone->SetLeft(15 + (i % 4) * 47);
      zone->SetTop(20 + (i / 4) * 44);
      zone->SetWidth(30);
      zone->SetHeight(10);
      zones->AppendItem(zone);
      zone->Release();
      zone->SetA2iATable(locator->GetA2iATable());
      A2iAZoneLocSubfield* sub = A2iAZoneLocSubfield::Create();
      sub->SetId(locator->GetSubfields()->GetNextId(true));
      sub->SetName(L"Field" + std::to_wstring(i));
      locator->GetSubfields()->AppendItem(sub);
      A2iAZoneLocMapping* mapping = A2iAZoneLocMapping::Create();
      mapping->SetZoneId(zone->GetId());
      mapping->SetSubfieldId(sub->GetId());
      locator->GetMappings()->AppendItem(mapping);
      mapping->Release();
      sub->Release();
    }
    definition = LocatorDef::Create(L"A2iA");
    // The bench holds the engine library too, so that its count survives
    // the runs, and reads the count through it.
    const std::string engine = std::string(TARN_BENCH_COMMON_FILES) + "/" + tarn::a2ia_standin::kFieldReaderFolder +
                               "/A2iAFieldReader.dll";
    library = dlopen(engine.c_str(), RTLD_NOW);
    if (library != nullptr)
      busy = reinterpret_cast<int64_t (*)()>(dlsym(library, tarn::a2ia_standin::kBusyEntry));
  }
  ~LocateRun() {
    if (library != nullptr) dlclose(library);
    delete definition;
    locator->Release();
    page->Release();
    project->Release();
  }

  tarn::testing::TempFolder folder;
  Project* project = nullptr;
  Image* page = nullptr;
  A2iAZoneLoc* locator = nullptr;
  LocatorDef* definition = nullptr;
  void* library = nullptr;
  int64_t (*busy)() = nullptr;
};

void LocateRunWith20Zones(benchmark::State& state) {
  LocateRun run;
  run.locator->SetRegLocalMatch(state.range(0) != 0);
  if (run.busy == nullptr) {
    state.SkipWithError("the stand-in engine gives no busy count");
    return;
  }
  double engineSeconds = 0, wholeSeconds = 0;
  for (auto _ : state) {
    XDocument* document = XDocument::Create();
    document->GetCDocument()->AddPage()->SetImage(run.page);
    XDocField* field = XDocField::Create();
    field->SetName(L"A2iA");
    document->AddLocator(field);
    const int64_t busyBefore = run.busy();
    const auto start = std::chrono::steady_clock::now();
    run.locator->Locate(document, run.definition);
    const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double engine = static_cast<double>(run.busy() - busyBefore) * 1e-9;
    state.SetIterationTime(whole - engine);
    engineSeconds += engine;
    wholeSeconds += whole;
    if (field->GetAlternativeCount() != 1) state.SkipWithError("no result");
    field->Release();
    document->Release();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["engine_ms"] = engineSeconds * 1e3 / iterations;
  state.counters["whole_ms"] = wholeSeconds * 1e3 / iterations;
}
BENCHMARK(LocateRunWith20Zones)->ArgName("local_match")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

TARN_BENCH_MAIN({})
