// Benchmarks of the health-target analysis and the scanner-background mask
// on an A4 page at 300 dpi (2480 x 3507, gray):
//   HealthBarcodes_Ours   the top search and the frame search of the four
//                         barcodes (thresholds, quarter turn, decoding);
//   HealthBarcodes_ZBar   zbar_scan_image on the same page with only Code 39
//                         enabled (both scan directions, its default density);
//   HealthAnalysis_Ours   the whole analysis of the page;
//   BkgMask_Ours          the scanner-background mask of a page with wedges
//                         and a torn corner on a black backing;
//   BkgMask_Leptonica     pixRemoveBorderConnComps on that page thresholded
//                         (and, as BkgMaskWithThreshold_Leptonica, with the
//                         thresholding timed as well).
// The ratios ours / peer are printed after the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "BenchRatios.h"
#include "HealthTargetImages.h"
#include "pageprep/Components.h"
#include "pageprep/HealthTarget.h"
#include "pageprep/ImageRecord.h"

#if PAGEPREP_BENCH_ZBAR
#include <zbar.h>
using namespace zbar;  // the C interface lives in this namespace under C++
#endif
#if PAGEPREP_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

image_record& target_page() {
  static image_record page = [] {
    health_test::target_options o;
    o.dpi = 300;
    o.width_inches = 8.27;
    o.height_inches = 11.69;
    return health_test::make_health_target(o);
  }();
  return page;
}

image_record& wedge_page() {
  static image_record page = [] {
    image_record p;
    init_image_record(&p);
    const int32_t w = 2480, h = 3507;
    alloc_image(&p, 8, 1, w, h, 300, 300, 0, 0);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> backing(10, 25);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool bkg = y < 120 - x * 120 / 900 || x < 90 - y * 90 / 2700 ||
                         (w - x) + (h - y) < 600 + (y % 17);
        uint8_t v = 235;
        if (bkg) v = static_cast<uint8_t>(backing(rng));
        else if (y % 120 >= 60 && y % 120 < 78 && x > 300 && x < 2200 && (x / 27) % 5 != 0) v = 60;
        p.rows[y][x] = v;
      }
    return p;
  }();
  return page;
}

void HealthBarcodes_Ours(benchmark::State& state) {
  const health_settings s = default_health_settings();
  for (auto _ : state) {
    int32_t found = 0, box[4], frame[4];
    uint8_t threshold = 0;
    char text[kHealthTextBytes];
    double width = 0, widths[4];
    find_top_target_barcodes(s, target_page(), &found, &threshold, text, box, &width);
    int32_t bottom = 0, right = 0, left = 0;
    locate_target_barcodes(s, target_page(), frame, &bottom, &right, &left, &widths[0], &widths[1], &widths[2],
                           &widths[3]);
    if (found + bottom + right + left != 4) state.SkipWithError("barcodes not found");
  }
}
BENCHMARK(HealthBarcodes_Ours)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

#if PAGEPREP_BENCH_ZBAR
void HealthBarcodes_ZBar(benchmark::State& state) {
  const image_record& page = target_page();
  std::vector<uint8_t> y800(static_cast<size_t>(page.width) * page.height);
  for (int32_t y = 0; y < page.height; ++y)
    std::memcpy(&y800[static_cast<size_t>(y) * page.width], page.rows[y], static_cast<size_t>(page.width));
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_CODE39, ZBAR_CFG_ENABLE, 1);
  int symbols = 0;
  for (auto _ : state) {
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(page.width), static_cast<unsigned>(page.height));
    zbar_image_set_data(image, y800.data(), y800.size(), nullptr);
    symbols = zbar_scan_image(scanner, image);
    zbar_image_destroy(image);
  }
  zbar_image_scanner_destroy(scanner);
  state.counters["symbols"] = symbols;
}
BENCHMARK(HealthBarcodes_ZBar)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
#endif

void HealthAnalysis_Ours(benchmark::State& state) {
  const health_settings s = default_health_settings();
  health_results r{};
  for (auto _ : state) {
    CHealth::InitResults(&r);
    analyze_health_target_sides(0, s, target_page(), &r, s, target_page(), nullptr);
  }
  state.counters["rollers"] = r.rollers;
  state.counters["clarity"] = r.clarity;
}
BENCHMARK(HealthAnalysis_Ours)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BkgMask_Ours(benchmark::State& state) {
  const uint8_t low[3] = {2, 2, 2}, high[3] = {33, 33, 33};
  for (auto _ : state) {
    image_record mask;
    init_image_record(&mask);
    build_color_range_mask(0, 0, wedge_page(), low, high, 225, &mask);
    free_image_record(&mask);
  }
}
BENCHMARK(BkgMask_Ours)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

#if PAGEPREP_BENCH_LEPTONICA
void BkgMask_Leptonica(benchmark::State& state) {
  const image_record& page = wedge_page();
  PIX* gray = pixCreate(page.width, page.height, 8);
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) pixSetPixel(gray, x, y, page.rows[y][x]);
  // Dark (below 34) is foreground, as the backing is in the mask.
  PIX* binary = pixThresholdToBinary(gray, 34);
  for (auto _ : state) {
    PIX* cleaned = pixRemoveBorderConnComps(binary, 8);
    pixDestroy(&cleaned);
  }
  pixDestroy(&binary);
  pixDestroy(&gray);
}
BENCHMARK(BkgMask_Leptonica)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same with the thresholding of the gray page timed too, as the mask
// builder does its own range test.
void BkgMaskWithThreshold_Leptonica(benchmark::State& state) {
  const image_record& page = wedge_page();
  PIX* gray = pixCreate(page.width, page.height, 8);
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) pixSetPixel(gray, x, y, page.rows[y][x]);
  for (auto _ : state) {
    PIX* binary = pixThresholdToBinary(gray, 34);
    PIX* cleaned = pixRemoveBorderConnComps(binary, 8);
    pixDestroy(&cleaned);
    pixDestroy(&binary);
  }
  pixDestroy(&gray);
}
BENCHMARK(BkgMaskWithThreshold_Leptonica)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
#endif

}  // namespace

TARN_BENCH_MAIN({.before = [] {
  target_page();
  wedge_page();
}})
