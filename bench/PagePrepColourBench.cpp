// The colour pages on an A4 colour page at 300 dpi (2480 x 3508, 24 bit):
// black text on pale cream paper with a light texture, a red stamp and a
// colour picture. Pairs:
//  - ColourAnalysis: our colour detection (analysis and decision) beside an
//    OpenCV recipe (cvtColor to HSV, inRange on saturation, countNonZero);
//  - ColourLookup: the correction's per-page table lookup beside
//    cv::transform with a 3 x 3 matrix;
//  - Bleach: our background bleach (snapped to white) beside Leptonica's
//    pixCleanBackgroundToWhite on the same page (32-bit there).
// Every pair runs on one core (OpenCV's threads are switched off).
// CorrectionTableBuild has no peer: it reports what building one 128^3
// table from a coefficient file costs (done once per file and cached).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchRatios.h"
#include "pageprep/BackgroundBleach.h"
#include "pageprep/ColourCorrection.h"
#include "pageprep/ColourDetection.h"
#include "pageprep/ColourPageQuad.h"
#include "pageprep/ImageRecord.h"

#if PAGEPREP_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#if PAGEPREP_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

constexpr int32_t kWidth = 2480, kHeight = 3508, kDpi = 300;

// Pixels in memory order blue, green, red.
const image_record& colour_page() {
  static image_record r = [] {
    image_record p;
    init_image_record(&p);
    alloc_image(&p, 24, 3, kWidth, kHeight, kDpi, kDpi, 0, 1);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> grain(-5, 5);
    for (int32_t y = 0; y < kHeight; ++y) {
      uint8_t* row = p.rows[y];
      for (int32_t x = 0; x < kWidth; ++x) {
        const int g = grain(rng);
        int b = 212 + g, gr = 232 + g, red = 244 + g;  // cream paper
        const bool text = y > 300 && y < 3200 && x > 250 && x < 2230 && (y % 50) < 24 && (x % 31) < 20 &&
                          ((x / 31 + y / 50) % 3) != 0;
        const double d = std::hypot(x - 1800.0, y - 2900.0);
        if (text) b = gr = red = 25;
        if (std::abs(d - 160) < 10) b = 40, gr = 30, red = 200;            // stamp ring
        if (x > 300 && x < 1100 && y > 2400 && y < 3000) {                 // picture
          b = 40 + (x * 7) % 180, gr = 60 + (y * 5) % 160, red = 90 + ((x + y) * 3) % 150;
        }
        row[3 * x] = uint8_t(std::clamp(b, 0, 255));
        row[3 * x + 1] = uint8_t(std::clamp(gr, 0, 255));
        row[3 * x + 2] = uint8_t(std::clamp(red, 0, 255));
      }
    }
    return p;
  }();
  return r;
}

image_record copy_of(const image_record& source) {
  image_record r;
  init_image_record(&r);
  alloc_image(&r, source.bits_per_pixel, source.samples_per_pixel, source.width, source.height, source.x_dpi,
              source.y_dpi, 0, 0);
  std::memcpy(r.pixels, source.pixels, size_t(source.bytes_per_row) * source.height);
  return r;
}

// A mild cubic correction (coefficients in the file's term order).
std::vector<double> coefficients() {
  std::vector<double> c(3 * kCorrectionTerms, 0.0);
  for (int s = 0; s < 3; ++s) {
    c[s * kCorrectionTerms + 16 + s] = 1.02 + 0.02 * s;
    c[s * kCorrectionTerms + 10 + 3 * s % 6] = -1.0e-4;
    c[s * kCorrectionTerms + 4] = 2.0e-7;
    c[s * kCorrectionTerms + 19] = 3.0 - 2.0 * s;
  }
  return c;
}

void BM_ColourAnalysis_Ours(benchmark::State& state) {
  const image_record& page = colour_page();
  const color_detect_settings settings = default_color_detect_settings();
  for (auto _ : state) {
    color_detect_results results{};
    detect_page_color(page, whole_page_quad(kWidth, kHeight), settings, &results);
    benchmark::DoNotOptimize(results.score);
  }
}
BENCHMARK(BM_ColourAnalysis_Ours)->Unit(benchmark::kMillisecond);

void BM_CorrectionTableBuild(benchmark::State& state) {
  const std::vector<double> c = coefficients();
  std::vector<uint8_t> table(size_t(kCorrectionTableEntries) * 3);
  for (auto _ : state) {
    build_color_correction_table(c.data(), table.data());
    benchmark::DoNotOptimize(table.data());
  }
}
BENCHMARK(BM_CorrectionTableBuild)->Unit(benchmark::kMillisecond);

void BM_ColourLookup_Ours(benchmark::State& state) {
  const std::string folder = "/tmp/", name = "tarn_colour_bench_" + std::to_string(getpid()) + ".bin";
  const std::vector<double> c = coefficients();
  std::vector<uint8_t> file(3 * kCorrectionTerms * 8 + 4, 0);
  std::memcpy(file.data(), c.data(), 3 * kCorrectionTerms * 8);  // little-endian host
  if (std::FILE* f = std::fopen((folder + name).c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  int32_t slot = -1;
  const int32_t loaded = load_color_correction_table({folder, name}, &slot);
  std::remove((folder + name).c_str());
  if (loaded != 0) {
    state.SkipWithError("coefficient file not loaded");
    return;
  }
  image_record page = copy_of(colour_page());
  for (auto _ : state) {
    apply_color_table(&page, slot);
    benchmark::DoNotOptimize(page.pixels);
  }
  free_image_record(&page);
}
BENCHMARK(BM_ColourLookup_Ours)->Unit(benchmark::kMillisecond);

void BM_Bleach_Ours(benchmark::State& state) {
  bleach_settings s{};
  s.cluster_distance = 2;
  s.background_share = 15;
  s.brightness_tolerance = 50;
  s.darkness_tolerance = 30;
  s.channel_tolerance = 25;
  s.white_threshold = 224;
  s.light_grey_threshold = 164;
  s.channel_difference = 16;
  s.co_occurrence_threshold = 50;
  s.snap_to_white = 1;
  s.snap_red = s.snap_green = s.snap_blue = s.snap_grey = 255;
  image_record page = copy_of(colour_page());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(page.pixels, colour_page().pixels, size_t(page.bytes_per_row) * page.height);
    state.ResumeTiming();
    benchmark::DoNotOptimize(bleach_page(s, whole_page_quad(kWidth, kHeight), &page));
  }
  free_image_record(&page);
}
BENCHMARK(BM_Bleach_Ours)->Unit(benchmark::kMillisecond);

#if PAGEPREP_BENCH_OPENCV
cv::Mat mat_of(const image_record& r) {
  return cv::Mat(r.height, r.width, CV_8UC3, r.pixels, size_t(r.bytes_per_row));
}

void BM_ColourAnalysis_OpenCV(benchmark::State& state) {
  const cv::Mat page = mat_of(colour_page());
  cv::Mat hsv, mask;
  for (auto _ : state) {
    cv::cvtColor(page, hsv, cv::COLOR_BGR2HSV);
    cv::inRange(hsv, cv::Scalar(0, 60, 0), cv::Scalar(180, 255, 255), mask);
    benchmark::DoNotOptimize(cv::countNonZero(mask));
  }
}
BENCHMARK(BM_ColourAnalysis_OpenCV)->Unit(benchmark::kMillisecond);

void BM_ColourLookup_OpenCV(benchmark::State& state) {
  const cv::Mat page = mat_of(colour_page());
  const cv::Matx33f m(1.04f, 0.01f, -0.01f, 0.02f, 1.02f, 0.0f, -0.01f, 0.02f, 1.06f);
  cv::Mat out;
  for (auto _ : state) {
    cv::transform(page, out, m);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_ColourLookup_OpenCV)->Unit(benchmark::kMillisecond);
#endif

#if PAGEPREP_BENCH_LEPTONICA
PIX* pix_of(const image_record& r) {
  PIX* pix = pixCreate(r.width, r.height, 32);
  for (int32_t y = 0; y < r.height; ++y) {
    l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
    const uint8_t* row = r.rows[y];
    for (int32_t x = 0; x < r.width; ++x) {
      l_uint32 v;
      composeRGBPixel(row[3 * x + 2], row[3 * x + 1], row[3 * x], &v);
      line[x] = v;
    }
  }
  pixSetResolution(pix, r.x_dpi, r.y_dpi);
  return pix;
}

void BM_Bleach_Leptonica(benchmark::State& state) {
  PIX* page = pix_of(colour_page());
  for (auto _ : state) {
    PIX* out = pixCleanBackgroundToWhite(page, nullptr, nullptr, 1.0, 70, 190);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&page);
}
BENCHMARK(BM_Bleach_Leptonica)->Unit(benchmark::kMillisecond);
#endif

// The analysis results, to be compared between builds: on the page itself,
// with its picture painted over with paper (a stamp and text are left) and
// with the stamp gone as well (text on paper).
void print_analysis_results() {
  image_record page = copy_of(colour_page());
  const color_detect_settings settings = default_color_detect_settings();
  for (const char* what : {"whole page", "without the picture", "text only"}) {
    if (what[0] != 'w') {
      const int32_t top = what[0] == 't' ? 2600 : 2400, bottom = what[0] == 't' ? 3200 : 3000;
      const int32_t from = what[0] == 't' ? 1500 : 300, to = what[0] == 't' ? 2200 : 1100;
      for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = from; x < to; ++x) std::memcpy(page.rows[y] + 3 * x, page.rows[y - 2000] + 3 * x, 3);
    }
    color_detect_results r{};
    detect_page_color(page, whole_page_quad(kWidth, kHeight), settings, &r);
    std::printf("colour analysis, %s: score %.9g content %d (%d) background %d/%d (%d)\n", what, r.score, r.content,
                r.content_confidence, r.background_found, r.coloured_background, r.background_confidence);
  }
  free_image_record(&page);
}

void prepare() {
#if PAGEPREP_BENCH_OPENCV
  cv::setNumThreads(1);  // ours runs on one core; so does the peer
#endif
  print_analysis_results();
}

}  // namespace

TARN_BENCH_MAIN({.before = prepare})
