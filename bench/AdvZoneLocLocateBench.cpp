// The advanced zone locator's locate run and its kernels:
//   - Locate: documents per second for 10, 100 and 500 zones (each mapped to
//     its own sub-field) on 1, 4 and 16 pages, read by the test recognizer
//     (it counts black pixels), without registration, so that the figure is
//     the locate road itself (placement, cut-out, recognition call, results
//     into sub-fields, the local check and the confidence sub-fields);
//   - the solid-black-box finder beside OpenCV's connectedComponentsWithStats
//     on the same search image;
//   - the blob finder beside OpenCV's matchTemplate (TM_CCOEFF_NORMED) of the
//     same blob over the same search image;
//   - PrepareZone (cut-out and a quarter turn of a 60 x 20 mm zone of an A4
//     page at 300 dpi) beside Leptonica's pixClipRectangle + pixRotateOrth.
// Pairs named <kernel>_Ours and <kernel>_OpenCV / _Leptonica print their
// ratio after the run.
#include <benchmark/benchmark.h>

#include <memory>

#include "AdvZoneLocTestSupport.h"
#include "BenchRatios.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocRun.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/Finders.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/MatchResult.h"
#include "tarn/Project.h"
#include "tarn/RecogProfiles.h"
#include "tarn/XDocField.h"
#include "tarn/XDocument.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"
#include "tarn/testing/TestPlugins.h"

#ifdef PAGEPREP_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef PAGEPREP_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

using namespace Tarn;
using tarn::testing::FillRect;
using tarn::testing::ImageRef;

// Everything the run needs is built once, ahead of the timed loop: a project with its reference
// pages, a document with one field, and a locator with a zone, a sub-field and a mapping for each
// index. Objects made here with Create are released as soon as a list or the document has taken
// them, so from then on the new holder has to keep them alive.
void BM_Locate(benchmark::State& state) {
  const int64_t zones = state.range(0), pages = state.range(1);
  Tarn::testing::RegisterTestProfiles();
  ImageRef page;
  advzoneloc_test::MakeFormPage(page.get(), 105, 148, 150);
  // The vector repeats one Image pointer, so a 16-page document shows the same content on every
  // page.
  std::vector<Image*> images(size_t(pages), page.get());
  tarn::testing::TempFolder temp;
  Project* project = advzoneloc_test::MakeProjectWithReference(advzoneloc_test::SystemPath(temp.path().string()),
                                                               images);
  RecogProfile* profile = Tarn::testing::TestZoneProfile::Create(0);
  profile->SetId(0);
  project->GetRecogProfiles()->AppendItem(profile);
  profile->Release();
  XDocument* document = advzoneloc_test::MakeDocument(images);
  XDocField* field = XDocField::Create();
  field->SetName(L"F");
  document->AddLocator(field);
  field->Release();
  std::unique_ptr<LocatorDef> def{LocatorDef::Create(L"F")};
  AdvZoneLoc* locator = AdvZoneLoc::Create();
  locator->SetProject(project);
  locator->SetRegModes(0);
  for (int64_t i = 0; i < zones; ++i) {
    AdvZoneLocZone* zone = advzoneloc_test::AddZone(locator, L"Z" + std::to_wstring(i), 0);
    // Zones go round the pages in turn: with 4 pages, zones 0, 4 and 8 land on page 0. With 10
    // zones on 16 pages, pages 10 to 15 get none.
    zone->SetPageNr(int32_t(i % pages));
    // A grid of 9 columns and 13 rows, 10 mm apart, keeps each zone on the 105 x 148 mm page: the
    // last column ends at 88 + 9 = 97, the last row at 128 + 5 = 133. After 117 places the grid
    // starts again, so zone 117 has the position of zone 0.
    zone->SetLeft(8 + double(i % 9) * 10);
    zone->SetTop(8 + double(i / 9 % 13) * 10);
    zone->SetWidth(9);
    zone->SetHeight(5);
    AdvZoneLocSubfield* subfield = AdvZoneLocSubfield::Create();
    subfield->SetId(int32_t(i));
    subfield->SetName(L"S" + std::to_wstring(i));
    locator->GetSubfields()->AppendItem(subfield);
    subfield->Release();
    AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
    mapping->SetZoneId(zone->GetId());
    mapping->SetSubfieldId(int32_t(i));
    locator->GetMappings()->AppendItem(mapping);
    mapping->Release();
  }
  // The same document is located again in each iteration, so from the second one on its field has
  // already been through a run.
  for (auto _ : state) locator->Locate(document, def.get());
  state.counters["documents/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetComplexityN(zones);
  locator->Release();
  document->Release();
  project->Release();
}
// Nine runs, one for each pairing of zone count and page count. The name has no _Ours, so it gets
// no ratio line.
BENCHMARK(BM_Locate)
    ->ArgsProduct({{10, 100, 500}, {1, 4, 16}})
    ->Unit(benchmark::kMillisecond);

// A 600 x 600 search image at 200 dpi with twelve boxes and a frame.
Image* SearchImage() {
  static ImageRef image;
  // Relies on a fresh image having width 0: the first call draws, later calls return the finished
  // picture, so both finders and their peers search the same pixels.
  if (image->GetImageWidth() == 0) {
    tarn::testing::MakeBlankPage(image.get(), tarn::testing::PageKind::kBitonal, 600, 600, 200, 200);
    // Columns start at x = 30, 170, 310 and 450, rows at y = 40, 220 and 400; box 5, for example,
    // is at 170, 220.
    for (int i = 0; i < 12; ++i) FillRect(image.get(), 30 + (i % 4) * 140, 40 + (i / 4) * 180, 60, 40, 1);
    FillRect(image.get(), 10, 10, 580, 3, 1);
    uint32_t state = 5;
    for (int i = 0; i < 400; ++i) {
      // Unsigned arithmetic wraps at 32 bits, and the fixed start value gives the same specks in
      // every run. The remainder is at most 589, so a 3 x 3 speck ends at 591 and stays inside the
      // image.
      state = state * 1103515245u + 12345u;
      FillRect(image.get(), int32_t((state >> 8) % 590), int32_t((state >> 18) % 590), 3, 3, 1);
    }
  }
  return image.get();
}

void BM_BoxFinder_Ours(benchmark::State& state) {
  Image* search = SearchImage();
  SolidBlackBoxFinder* finder = SolidBlackBoxFinder::Create();
  finder->SetThreshold(0.9);
  for (auto _ : state) {
    // 60 and 40 are the width and height of the boxes that SearchImage draws. The finder may
    // answer null, hence the test before Release.
    MatchResult* result = finder->Match(search, 0, 0, 0, 0, 300, 300, 60, 40, 0, 0, 0, 0);
    benchmark::DoNotOptimize(result);
    if (result) result->Release();
  }
  finder->Release();
}
BENCHMARK(BM_BoxFinder_Ours)->Unit(benchmark::kMillisecond);

void BM_BlobFinder_Ours(benchmark::State& state) {
  Image* search = SearchImage();
  BlobFinder* finder = BlobFinder::Create();
  for (auto _ : state) {
    // The search image serves as the source of the blob too. The window 160, 210, 80, 80 is the
    // one BM_BlobFinder_OpenCV cuts its template from; it holds box 5 with at least 10 white
    // pixels around it, apart from specks.
    MatchResult* result = finder->Match(search, search, 0, 0, 0, 0, 160, 210, 80, 80, 150, 200, 80, 80, 0, 0, 0, 0);
    benchmark::DoNotOptimize(result);
    if (result) result->Release();
  }
  finder->Release();
}
BENCHMARK(BM_BlobFinder_Ours)->Unit(benchmark::kMillisecond);

struct A4 {
  ImageRef page;
  A4() { advzoneloc_test::MakeFormPage(page.get(), 210, 297, 300); }
};
// Built on the first call, which both PrepareZone benchmarks make before their timed loops, so
// drawing the page is not measured.
A4& Page300() {
  static A4 a4;
  return a4;
}

void BM_PrepareZone_Ours(benchmark::State& state) {
  Image* page = Page300().page.get();
  AdvZoneLoc* locator = AdvZoneLoc::Create();
  AdvZoneLocZone* zone = advzoneloc_test::AddZone(locator, L"Z", -2);
  zone->SetLeft(40);
  zone->SetTop(100);
  zone->SetWidth(60);
  zone->SetHeight(20);
  zone->SetRotation(1);
  {
    RunShape shape;
    shape.documentPageCount = 1;
    // The run is built on the locator, so the inner block ends the run's life before the locator
    // is released.
    AdvZoneLocRun run(*locator, shape, RunDocuments{}, kTestRun | kTestKeepImages, false);
    ZonePage onPage;
    onPage.referencePage = onPage.documentPage = onPage.slot = 0;
    onPage.image = page;
    for (auto _ : state) {
      // A new target image for each round: creating and releasing it is part of the measured time,
      // as it is for the two PIX of the Leptonica peer.
      Image* image = Image::Create();
      MatchResult* match = nullptr;
      PreparedZone out;
      run.PrepareZone(zone, onPage, PageRegistration{}, image, &match, out, nullptr);
      benchmark::DoNotOptimize(image->GetData());
      image->Release();
    }
  }
  locator->Release();
}
BENCHMARK(BM_PrepareZone_Ours)->Unit(benchmark::kMicrosecond);

#ifdef PAGEPREP_BENCH_OPENCV
// Black pixels become 255 because connectedComponentsWithStats takes non-zero pixels as the
// foreground; the other way round it would label the paper.
cv::Mat ToMat(const Image* image) {
  cv::Mat mat(int(image->GetImageHeight()), int(image->GetImageWidth()), CV_8U);
  for (int y = 0; y < mat.rows; ++y)
    for (int x = 0; x < mat.cols; ++x) mat.at<uint8_t>(y, x) = image->GetPixel(x, y) ? 255 : 0;
  return mat;
}

void BM_BoxFinder_OpenCV(benchmark::State& state) {
  const cv::Mat mat = ToMat(SearchImage());
  // Kept outside the loop so that OpenCV can reuse the buffers after the first round.
  cv::Mat labels, stats, centroids;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cv::connectedComponentsWithStats(mat, labels, stats, centroids, 8, CV_32S));
  }
}
BENCHMARK(BM_BoxFinder_OpenCV)->Unit(benchmark::kMillisecond);

void BM_BlobFinder_OpenCV(benchmark::State& state) {
  const cv::Mat mat = ToMat(SearchImage());
  // The clone gives the template its own memory; without it, it would be a view into the rows of
  // the searched image.
  const cv::Mat templ = mat(cv::Rect(160, 210, 80, 80)).clone();
  cv::Mat result;
  for (auto _ : state) {
    cv::matchTemplate(mat, templ, result, cv::TM_CCOEFF_NORMED);
    benchmark::DoNotOptimize(result.data);
  }
}
BENCHMARK(BM_BlobFinder_OpenCV)->Unit(benchmark::kMillisecond);
#endif

#ifdef PAGEPREP_BENCH_LEPTONICA
void BM_PrepareZone_Leptonica(benchmark::State& state) {
  Image* page = Page300().page.get();
  // A new PIX is all zero, which is white at 1 bit per pixel, so only the black pixels have to be
  // set.
  PIX* pix = pixCreate(int(page->GetImageWidth()), int(page->GetImageHeight()), 1);
  for (uint32_t y = 0; y < page->GetImageHeight(); ++y)
    for (uint32_t x = 0; x < page->GetImageWidth(); ++x)
      if (page->GetPixel(int32_t(x), int32_t(y))) pixSetPixel(pix, x, y, 1);
  // The zone of BM_PrepareZone_Ours in pixels at 300 dpi: 40 mm / 25.4 x 300 = 472, 100 mm = 1181,
  // 60 mm = 709 and 20 mm = 236.
  BOX* box = boxCreate(472, 1181, 709, 236);
  for (auto _ : state) {
    PIX* clipped = pixClipRectangle(pix, box, nullptr);
    // Three clockwise quarter turns, which is one counter-clockwise; the 709 x 236 cut-out becomes
    // 236 x 709.
    PIX* turned = pixRotateOrth(clipped, 3);
    benchmark::DoNotOptimize(turned);
    pixDestroy(&turned);
    pixDestroy(&clipped);
  }
  boxDestroy(&box);
  pixDestroy(&pix);
}
BENCHMARK(BM_PrepareZone_Leptonica)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

// No targets are named, so each pair is held to the default of 1.0.
TARN_BENCH_MAIN({})
