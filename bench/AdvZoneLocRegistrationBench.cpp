// Registration and placement of the advanced zone locator on an A4 page at
// 300 dpi: the layout Match of a shifted, turned copy beside OpenCV's
// phaseCorrelate on the same pair, the local re-match of one zone window
// beside OpenCV's matchTemplate (TM_CCOEFF_NORMED) over the same window and
// range, and TestRegistration with 10, 100 and 500 zones.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "AdvZoneLocTestSupport.h"
#include "BenchRatios.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AutoRegistration.h"
#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/Project.h"
#include "tarn/XDocument.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"

#ifdef ADVZONELOC_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Tarn;

// The reference has to be drawn first, since the second page is made from it.
struct Pair {
  tarn::testing::ImageRef reference, page;
  Pair() {
    advzoneloc_test::MakeFormPage(reference.get(), 210, 297, 300);
    advzoneloc_test::TransformPage(reference.get(), page.get(), advzoneloc_test::PageTransform{6, -4, 0.5, 500});
  }
};

// One pair for the whole program, built on the first call, so that our code and the OpenCV peers
// work on identical pixels.
Pair& Pages() {
  static Pair pair;
  return pair;
}

void BM_Match_Ours(benchmark::State& state) {
  Pair& p = Pages();
  for (auto _ : state) {
    // The registration is made anew in each round so that taking in the template counts as well;
    // phaseCorrelate likewise transforms both of its pages on every call.
    AutoRegistration* registration = AutoRegistration::Create();
    registration->SetModes(RegImage);
    registration->AddTemplate(p.reference.get());
    MatchResult* match = registration->Match(p.page.get(), nullptr, 0.7, 0.8, 0.5);
    benchmark::DoNotOptimize(match);
    if (match) match->Release();
    registration->Release();
  }
}
BENCHMARK(BM_Match_Ours)->Unit(benchmark::kMillisecond);

// The layout match is done once, before the loop, and only the re-match that starts from it is
// timed. Unlike BM_Match_Ours this leaves the modes as Create sets them.
void BM_LocalMatch_Ours(benchmark::State& state) {
  Pair& p = Pages();
  AutoRegistration* registration = AutoRegistration::Create();
  registration->AddTemplate(p.reference.get());
  MatchResult* match = registration->Match(p.page.get(), nullptr, 0.7, 0.8, 0.5);
  for (auto _ : state) {
    // Set afresh in each round, so that no round starts from the result of the one before. Right
    // and bottom are inclusive: 1071 - 600 + 1 = 472 and 1017 - 900 + 1 = 118 pixels, the zone
    // size used in BM_LocalMatch_matchTemplate.
    int32_t l = 600, t = 900, r = 1071, b = 1017;
    SLocalRegInfo entry;
    registration->LocalMatchZone(p.page.get(), match, l, t, r, b, &entry, 59, 59);
    benchmark::DoNotOptimize(entry);
  }
  if (match) match->Release();
  registration->Release();
}
BENCHMARK(BM_LocalMatch_Ours)->Unit(benchmark::kMillisecond);

void BM_TestRegistration(benchmark::State& state) {
  Pair& p = Pages();
  tarn::testing::TempFolder temp;
  const std::wstring folder = advzoneloc_test::SystemPath(temp.path().string());
  Project* project = advzoneloc_test::MakeProjectWithReference(folder, {p.reference.get()});
  XDocument* document = advzoneloc_test::MakeDocument({p.page.get()});
  AdvZoneLoc* locator = AdvZoneLoc::Create();
  locator->SetProject(project);
  locator->SetRegLocalImage(false);
  for (int64_t i = 0; i < state.range(0); ++i) {
    AdvZoneLocZone* zone = advzoneloc_test::AddZone(locator, L"Z" + std::to_wstring(i), -2);
    zone->SetPageNr(0);
    // The grid has 15 columns and 25 rows and stays on the A4 page: the last column ends at 178 +
    // 10 = 188 mm, the last row at 274 + 5 = 279 mm. After 375 places it starts again, so with 500
    // zones the last 125 lie on the first 125.
    zone->SetLeft(10 + double(i % 15) * 12);
    zone->SetTop(10 + double(i / 15 % 25) * 11);
    zone->SetWidth(10);
    zone->SetHeight(5);
    // The mapping gets a zone id but no sub-field, as the locator has no sub-fields here.
    AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
    mapping->SetZoneId(zone->GetId());
    locator->GetMappings()->AppendItem(mapping);
    mapping->Release();
  }
  for (auto _ : state) locator->TestRegistration(document, false);
  // Gives the library the zone count, against which Complexity() in the registration below fits
  // the growth of the time over 10, 100 and 500 zones.
  state.SetComplexityN(state.range(0));
  locator->Release();
  document->Release();
  project->Release();
}
BENCHMARK(BM_TestRegistration)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

#ifdef ADVZONELOC_BENCH_OPENCV
// Paper becomes 255 and ink 0, as in a grey scan. The target type is a parameter because
// phaseCorrelate needs floating-point input while matchTemplate also takes 8-bit pixels.
cv::Mat ToMat(const Image* image, int type) {
  cv::Mat mat(int(image->GetImageHeight()), int(image->GetImageWidth()), CV_8U);
  for (int y = 0; y < mat.rows; ++y)
    for (int x = 0; x < mat.cols; ++x) mat.at<uint8_t>(y, x) = image->GetPixel(x, y) ? 0 : 255;
  cv::Mat out;
  mat.convertTo(out, type);
  return out;
}

void BM_Match_phaseCorrelate(benchmark::State& state) {
  Pair& p = Pages();
  const cv::Mat a = ToMat(p.reference.get(), CV_32F), b = ToMat(p.page.get(), CV_32F);
  // This yields a shift alone and does not solve for the turn, which is why the pair is declared a
  // reference at the end.
  for (auto _ : state) benchmark::DoNotOptimize(cv::phaseCorrelate(a, b));
}
BENCHMARK(BM_Match_phaseCorrelate)->Unit(benchmark::kMillisecond);

void BM_LocalMatch_matchTemplate(benchmark::State& state) {
  Pair& p = Pages();
  const cv::Mat a = ToMat(p.reference.get(), CV_8U), b = ToMat(p.page.get(), CV_8U);
  // The zone with its 2 mm margin, searched within +-59 pixels.
  const cv::Rect zone(600 - 24, 900 - 24, 472 + 48, 118 + 48);
  const cv::Mat templ = a(zone);
  // The window is 59 pixels larger on each side: 638 x 284 around a 520 x 166 template. That
  // leaves 638 - 520 + 1 = 119 positions across and 284 - 166 + 1 = 119 down, the offsets -59 to
  // +59.
  const cv::Mat window = b(cv::Rect(zone.x - 59, zone.y - 59, zone.width + 118, zone.height + 118));
  cv::Mat result;
  for (auto _ : state) {
    cv::matchTemplate(window, templ, result, cv::TM_CCOEFF_NORMED);
    benchmark::DoNotOptimize(result.data);
  }
}
BENCHMARK(BM_LocalMatch_matchTemplate)->Unit(benchmark::kMillisecond);
#endif

// The results, to be compared between builds: the layout match's shift and
// confidence, and the re-matched zone of a few windows.
void print_results() {
  Pair& p = Pages();
  AutoRegistration* registration = AutoRegistration::Create();
  registration->SetModes(RegImage);
  registration->AddTemplate(p.reference.get());
  MatchResult* match = registration->Match(p.page.get(), nullptr, 0.7, 0.8, 0.5);
  if (match != nullptr)
    std::printf("layout match: shift %d, %d confidence %.9g\n", match->GetShiftX(), match->GetShiftY(),
                match->GetMatchConfidence());
  // Left, top, right and bottom of each window; the first is the one BM_LocalMatch_Ours times.
  const int32_t windows[][4] = {{600, 900, 1071, 1017}, {300, 400, 900, 520}, {1200, 2000, 1700, 2100}};
  for (const auto& w : windows) {
    int32_t l = w[0], t = w[1], r = w[2], b = w[3];
    SLocalRegInfo entry;
    registration->LocalMatchZone(p.page.get(), match, l, t, r, b, &entry, 59, 59);
    std::printf("local match of %d,%d-%d,%d: %d,%d-%d,%d%s\n", w[0], w[1], w[2], w[3], entry.curLeft, entry.curTop,
                entry.curRight, entry.curBottom, entry.failed ? " (failed)" : "");
  }
  if (match != nullptr) match->Release();
  registration->Release();
}

}  // namespace

// print_results runs after the flags are read and before the first benchmark, so the page pair is
// already built when timing starts. BM_Match prints its ratio without a target, while
// BM_LocalMatch keeps the default of 1.0.
TARN_BENCH_MAIN({.targets = {{"BM_Match", pageprep_bench::kReference}}, .before = print_results})
