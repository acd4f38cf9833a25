// Removing a form's lines from an A4 page at 300 dpi (2480 x 3508): our
// Preprocess with the infos found on the blank form, beside an opening
// with 51 x 1 and 1 x 51 bricks subtracted from the page (OpenCV
// morphologyEx, Leptonica pixOpenBrick + pixSubtract), each on one thread.
// The ratio ours / peer of the CPU time is printed after the run
// (BenchRatios.h).
#include <benchmark/benchmark.h>

#include <random>

#include "BenchRatios.h"

#include "FormCleaning.h"
#include "tarn/AutoFormsPreprocessing.h"
#include "tarn/Image.h"

#if PAGEPREP_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif
#if PAGEPREP_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

constexpr int32_t kWidth = 2480, kHeight = 3508;

void Fill(Tarn::Image* image, int32_t left, int32_t top, int32_t width, int32_t height) {
  for (int32_t y = top; y < top + height; ++y) {
    for (int32_t x = left; x < left + width; ++x) image->SetPixel(x, y, 1);
  }
}

// A form: rules every 24 mm with a box, a comb and check boxes between
// them, and hand-writing-like blocks in the fields.
Tarn::Image* MakeForm(bool filled) {
  Tarn::Image* page = Tarn::Image::Create();
  page->CreateBinaryImage(kWidth, kHeight, 300, 300);
  std::mt19937 random(7);
  for (int32_t y = 150; y + 250 < kHeight; y += 280) {
    Fill(page, 100, y, kWidth - 200, 4);                               // rule
    Fill(page, 100, y + 60, 1200, 3), Fill(page, 100, y + 180, 1200, 3);  // box
    Fill(page, 100, y + 60, 3, 123), Fill(page, 1297, y + 60, 3, 123);
    Fill(page, 1400, y + 180, 800, 3);                                  // comb
    for (int32_t i = 0; i <= 10; ++i) Fill(page, 1400 + i * 80, y + 145, 3, 38);
    for (int32_t i = 0; i < 4; ++i) {                                   // check boxes
      const int32_t x = 1400 + i * 200;
      Fill(page, x, y + 60, 50, 3), Fill(page, x, y + 107, 50, 3), Fill(page, x, y + 60, 3, 50), Fill(page, x + 47, y + 60, 3, 50);
    }
    if (!filled) continue;
    for (int32_t x = 130; x < 1200; x += 40 + int32_t(random() % 30)) Fill(page, x, y + 90, 6, 60);
    for (int32_t i = 0; i < 10; ++i) Fill(page, 1420 + i * 80, y + 130, 30, 6);
  }
  return page;
}

struct Fixture {
  Fixture() {
    blank = MakeForm(false);
    filled = MakeForm(true);
    method = tarn::autoforms::MethodForBlankForm(blank, {});
  }
  Tarn::Image* blank;
  Tarn::Image* filled;
  Tarn::AutoFormsPreprocessing* method;
};

Fixture& Form() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

void Preprocess_Ours(benchmark::State& state) {
  Fixture& form = Form();
  for (auto _ : state) {
    Tarn::Image* cleaned = form.method->Preprocess(form.filled, nullptr);
    benchmark::DoNotOptimize(cleaned->GetData());
    cleaned->Release();
  }
}
BENCHMARK(Preprocess_Ours)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

#if PAGEPREP_BENCH_OPENCV
void Preprocess_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  Fixture& form = Form();
  cv::Mat page(kHeight, kWidth, CV_8U);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) page.at<uint8_t>(y, x) = form.filled->GetPixel(x, y) ? 255 : 0;
  }
  const cv::Mat horizontal = cv::getStructuringElement(cv::MORPH_RECT, {51, 1});
  const cv::Mat vertical = cv::getStructuringElement(cv::MORPH_RECT, {1, 51});
  cv::Mat h, v, cleaned;
  for (auto _ : state) {
    cv::morphologyEx(page, h, cv::MORPH_OPEN, horizontal);
    cv::morphologyEx(page, v, cv::MORPH_OPEN, vertical);
    cv::subtract(page, h | v, cleaned);
    benchmark::DoNotOptimize(cleaned.data);
  }
}
BENCHMARK(Preprocess_OpenCV)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
#endif

#if PAGEPREP_BENCH_LEPTONICA
void Preprocess_Leptonica(benchmark::State& state) {
  Fixture& form = Form();
  PIX* page = pixCreate(kWidth, kHeight, 1);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) pixSetPixel(page, x, y, uint32_t(form.filled->GetPixel(x, y)));
  }
  for (auto _ : state) {
    PIX* h = pixOpenBrick(nullptr, page, 51, 1);
    PIX* v = pixOpenBrick(nullptr, page, 1, 51);
    pixOr(h, h, v);
    PIX* cleaned = pixSubtract(nullptr, page, h);
    benchmark::DoNotOptimize(cleaned);
    pixDestroy(&cleaned);
    pixDestroy(&v);
    pixDestroy(&h);
  }
  pixDestroy(&page);
}
BENCHMARK(Preprocess_Leptonica)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
#endif

}  // namespace

TARN_BENCH_MAIN({})
