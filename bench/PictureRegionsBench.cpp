// The picture-region detection on an A4 colour page (text lines on white
// paper with two photographs, 24 bit) at 300 dpi, beside Leptonica's
// pixGetRegionsBinary (halftone, text-line and text-block masks) on the same
// page binarized (a plain cut at 128, made outside the timing). Also the
// detection at 150 and 600 dpi, for its growth with the pixel count
// (PictureDetectionAt/dpi:<dpi>; 4 and 16 times the pixels of 150 dpi).
// One core each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "BenchRatios.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/MixedPageStages.h"

#if PAGEPREP_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

// Colour page at the resolution: blue, green, red bytes.
const image_record& page_at(int32_t dpi) {
  static std::map<int32_t, image_record> pages;
  auto it = pages.find(dpi);
  if (it != pages.end()) return it->second;
  image_record p;
  init_image_record(&p);
  const int32_t w = 2480 * dpi / 300, h = 3508 * dpi / 300;
  alloc_image(&p, 24, 3, w, h, dpi, dpi, 0, 1);
  const double s = dpi / 300.0;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = p.rows[y];
    for (int32_t x = 0; x < w; ++x) {
      const double px = x / s, py = y / s;
      int b = 250, g = 250, r = 250;
      const bool text = py > 250 && py < 3250 && px > 240 && px < 2240 && std::fmod(py, 50) < 22 &&
                        std::fmod(px, 29) < 17 && (int(px / 29) + int(py / 50)) % 5 != 0;
      if (text) b = g = r = 30;
      const bool photo1 = px > 300 && px < 1200 && py > 500 && py < 1300;
      const bool photo2 = px > 1250 && px < 2200 && py > 2000 && py < 2900;
      if (photo1 || photo2) {
        b = int(128 + 95 * std::sin(px / 53) * std::cos(py / 41));
        g = int(128 + 95 * std::sin(px / 37 + 1.3) * std::cos(py / 61 - 1.3));
        r = int(128 + 95 * std::sin(px / 71 + 2.1) * std::cos(py / 29 - 2.1));
        const int grain = int((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) % 11) - 5;
        b += grain, g += grain, r += grain;
      }
      row[3 * x] = uint8_t(std::clamp(b, 0, 255));
      row[3 * x + 1] = uint8_t(std::clamp(g, 0, 255));
      row[3 * x + 2] = uint8_t(std::clamp(r, 0, 255));
    }
  }
  return pages[dpi] = p;
}

void run_detection(benchmark::State& state, int32_t dpi) {
  const image_record& page = page_at(dpi);
  for (auto _ : state) {
    image_record mask;
    init_image_record(&mask);
    benchmark::DoNotOptimize(detect_picture_regions(page, &mask));
    free_image_record(&mask);
  }
  state.counters["pixels"] = double(page.width) * page.height;
}

void BM_PictureDetection_Ours(benchmark::State& state) { run_detection(state, 300); }
BENCHMARK(BM_PictureDetection_Ours)->Unit(benchmark::kMillisecond);
void BM_PictureDetectionAt(benchmark::State& state) { run_detection(state, int32_t(state.range(0))); }
BENCHMARK(BM_PictureDetectionAt)->ArgName("dpi")->Arg(150)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

#if PAGEPREP_BENCH_LEPTONICA
void BM_PictureDetection_Leptonica(benchmark::State& state) {
  const image_record& page = page_at(300);
  PIX* binary = pixCreate(page.width, page.height, 1);
  for (int32_t y = 0; y < page.height; ++y) {
    const uint8_t* row = page.rows[y];
    for (int32_t x = 0; x < page.width; ++x) {
      const int grey = (row[3 * x] + 6 * row[3 * x + 1] + 3 * row[3 * x + 2]) / 10;
      if (grey < 128) pixSetPixel(binary, x, y, 1);  // 1 is black in Leptonica
    }
  }
  for (auto _ : state) {
    PIX *halftone = nullptr, *lines = nullptr, *blocks = nullptr;
    benchmark::DoNotOptimize(pixGetRegionsBinary(binary, &halftone, &lines, &blocks, nullptr));
    pixDestroy(&halftone);
    pixDestroy(&lines);
    pixDestroy(&blocks);
  }
  pixDestroy(&binary);
}
BENCHMARK(BM_PictureDetection_Leptonica)->Unit(benchmark::kMillisecond);
#endif

void quiet_peers() {
#if PAGEPREP_BENCH_LEPTONICA
  setMsgSeverity(L_SEVERITY_NONE);
#endif
}

}  // namespace

TARN_BENCH_MAIN({.before = quiet_peers})
