// Page detection on an A4 page at 300 dpi: a text page turned by 1.5
// degrees on a black scanner background, thresholded to 1 bit. Ours is the
// detection driver alone (settings loaded once); beside it Leptonica's
// pixFindSkew on the same 1-bit page (the target pair) and its 1-bit shear
// pixDeskew (shown without a target).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>

#include "BenchRatios.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/PageDetectSettings.h"
#include "pageprep/PageDetection.h"

#if PAGEPREP_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

constexpr int32_t kWidth = 2700, kHeight = 3700, kPageW = 2480, kPageH = 3508, kDpi = 300;
constexpr double kAngle = 1.5;

const image_record& bitonal_page() {
  static image_record r = [] {
    image_record p;
    init_image_record(&p);
    alloc_image(&p, 1, 1, kWidth, kHeight, kDpi, kDpi, 0, 1);
    std::mt19937 rng(7);
    std::bernoulli_distribution speck(0.002);
    const double t = kAngle * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
        const double u = dx * c + dy * s + kPageW / 2.0, v = -dx * s + dy * c + kPageH / 2.0;
        bool white = u >= 0 && u < kPageW && v >= 0 && v < kPageH;
        if (white && u > 200 && u < kPageW - 200 && v > 250 && v < kPageH - 250) {
          const int32_t line = static_cast<int32_t>(v) % 50, col = static_cast<int32_t>(u) % 31;
          if (line < 24 && col < 22) white = false;
        }
        if (speck(rng)) white = !white;
        if (white) p.rows[y][x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
    return p;
  }();
  return r;
}

page_detect_settings detection_settings() {
  clear_attribute_store();
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  put_attribute_int(kJobBag, "auto_deskew", kAttributeValue, 1);
  put_attribute_int(kJobBag, "auto_crop", kAttributeValue, 1);
  page_detect_settings s{};
  load_page_detect_settings(kJobBag, 1, 1, &s);
  return s;
}

void BM_DetectBitonal_Ours(benchmark::State& state) {
  const page_detect_settings s = detection_settings();
  image_record image = bitonal_page();
  for (auto _ : state) {
    page_detect_results results{};
    init_page_edge_lists(&results.edges);
    run_page_detection(0, s, &image, &results, s, nullptr, nullptr);
    benchmark::DoNotOptimize(results.skew.angle);
    free_page_edge_lists(&results.edges);
  }
}
BENCHMARK(BM_DetectBitonal_Ours)->Unit(benchmark::kMillisecond);

#if PAGEPREP_BENCH_LEPTONICA
PIX* pix_of_bitonal(const image_record& r) {
  PIX* pix = pixCreate(r.width, r.height, 1);
  const int32_t bytes = (r.width + 7) / 8;
  for (int32_t y = 0; y < r.height; ++y) {
    l_uint32* line = pixGetData(pix) + static_cast<size_t>(y) * pixGetWpl(pix);
    for (int32_t b = 0; b < bytes; ++b) SET_DATA_BYTE(line, b, static_cast<uint8_t>(~r.rows[y][b]));  // 1 = black
  }
  return pix;
}

void BM_DetectBitonal_Leptonica(benchmark::State& state) {
  PIX* pix = pix_of_bitonal(bitonal_page());
  for (auto _ : state) {
    l_float32 angle = 0, conf = 0;
    pixFindSkew(pix, &angle, &conf);
    benchmark::DoNotOptimize(angle);
  }
  pixDestroy(&pix);
}
BENCHMARK(BM_DetectBitonal_Leptonica)->Unit(benchmark::kMillisecond);

void BM_DeskewBitonalShear_LeptonicaOnly(benchmark::State& state) {
  PIX* pix = pix_of_bitonal(bitonal_page());
  for (auto _ : state) {
    PIX* out = pixDeskew(pix, 0);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}
BENCHMARK(BM_DeskewBitonalShear_LeptonicaOnly)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bitonal_page();
  pageprep_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
