// The bitonal conversion and the despeckle module on an A4 page at 300 dpi
// (2480 x 3508), beside the peer calls a user would otherwise pick:
//
//   simple path, grey      vs Leptonica pixOtsuAdaptiveThreshold (300 x 300
//                           tiles) and OpenCV adaptiveThreshold (MEAN_C, 31)
//   main path with automatic contrast and brightness, colour
//                          vs Leptonica pixOtsuAdaptiveThreshold (with the
//                           luminance conversion) and pixSauvolaBinarizeTiled
//                           (15, 0.34) on the grey page
//   OpenCV threshold with THRESH_OTSU as the floor (BM_OtsuFloor_Ours is
//                           the simple path again)
//   despeckle at size 3    vs Leptonica pixSelectBySize (8-connected, kept
//                           when either side is above 3); the removed pixels
//                           are compared at start-up and must be the same
//
// After the run it prints the ratios ours / peer of the CPU time (pairs
// named <kernel>_Ours and <kernel>_OpenCV or _Leptonica), the main
// path's time per pixel at 150 and 600 dpi against 300 dpi, and the
// main path's peak working memory against the grey page's size, counted by
// the allocation functions of this program (they wrap the C library's).
// Both sides run on one thread. The page is synthetic and deterministic:
// lines of glyph-sized strokes on paper whose brightness falls towards one
// corner, with noise, slightly blurred, and a few specks.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "pageprep/BitonalPaths.h"
#include "pageprep/BitonalSettings.h"
#include "pageprep/SmallDotRemoval.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/OrientationSettings.h"

#if PAGEPREP_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif
#if PAGEPREP_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

// ---- allocation counting -------------------------------------------------

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);
extern "C" void* __libc_memalign(size_t, size_t);

namespace {
std::atomic<int64_t> g_in_use{0};
std::atomic<int64_t> g_peak{0};
void note_alloc(void* p) {
  if (p == nullptr) return;
  const int64_t now = g_in_use.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                      static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}
void note_free(void* p) {
  if (p != nullptr) g_in_use.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
}
}  // namespace

extern "C" void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  note_alloc(p);
  return p;
}
extern "C" void* calloc(size_t n, size_t s) {
  void* p = __libc_calloc(n, s);
  note_alloc(p);
  return p;
}
extern "C" void* realloc(void* old, size_t n) {
  note_free(old);
  void* p = __libc_realloc(old, n);
  note_alloc(p != nullptr ? p : (n == 0 ? nullptr : old));
  return p;
}
extern "C" void free(void* p) {
  note_free(p);
  __libc_free(p);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t n) {
  *out = __libc_memalign(alignment, n);
  note_alloc(*out);
  return *out ? 0 : 12;
}
extern "C" void* aligned_alloc(size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  note_alloc(p);
  return p;
}
extern "C" void* memalign(size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  note_alloc(p);
  return p;
}

namespace {

constexpr int32_t kA4WidthInches100 = 827;  // 8.27 x 11.69 inches
constexpr int32_t kA4HeightInches100 = 1169;

struct TestPage {
  image_record grey{}, colour{}, bitonal{};
};

// A text page at the resolution: glyph strokes on paper that falls from
// 235 to 150 towards the bottom right, noise of +-8, a 3-tap blur, and one
// speck of 1 to 3 pixels every few hundred pixels.
TestPage* make_page(int32_t dpi) {
  auto* page = new TestPage;
  const int32_t w = kA4WidthInches100 * dpi / 100, h = kA4HeightInches100 * dpi / 100;
  std::vector<uint8_t> ink(static_cast<size_t>(w) * h, 0);
  std::mt19937 rng(2027);
  const double s = dpi / 300.0;
  std::uniform_int_distribution<int> glyph_w(int(12 * s), int(28 * s)), glyph_h(int(20 * s), int(32 * s)),
      word(3, 9), gap(int(8 * s), int(20 * s));
  const int32_t stroke = std::max(2, int(4 * s)), line_step = int(50 * s);
  for (int32_t line = int(200 * s); line + line_step < h - int(200 * s); line += line_step) {
    int32_t x = int(180 * s);
    while (x < w - int(220 * s)) {
      for (int g = word(rng); g > 0 && x < w - int(220 * s); --g) {
        const int32_t gw = glyph_w(rng), gh = glyph_h(rng), top = line + int(34 * s) - gh;
        for (int32_t y = top; y < top + gh; ++y)
          for (int32_t xx = x; xx < x + gw; ++xx) {
            const bool edge = xx - x < stroke || x + gw - xx <= stroke || y - top < stroke || top + gh - y <= stroke;
            if (edge) ink[static_cast<size_t>(y) * w + xx] = 1;
          }
        x += gw + int(4 * s);
      }
      x += gap(rng);
    }
  }
  std::uniform_int_distribution<int> speck_at(0, w * h - 1), speck_size(1, 3);
  for (int32_t n = 0; n < w * h / 40000; ++n) {
    const int32_t at = speck_at(rng), size = speck_size(rng);
    for (int32_t dy = 0; dy < size; ++dy)
      for (int32_t dx = 0; dx < size; ++dx) {
        const int64_t i = int64_t{at} + int64_t{dy} * w + dx;
        if (i < int64_t{w} * h) ink[static_cast<size_t>(i)] = 1;
      }
  }
  alloc_image(&page->grey, 8, 1, w, h, dpi, dpi, 0, 0);
  alloc_image(&page->colour, 24, 3, w, h, dpi, dpi, 0, 0);
  alloc_image(&page->bitonal, 1, 1, w, h, dpi, dpi, 0, 0);
  fill_image(&page->bitonal, 0xFF);
  std::uniform_int_distribution<int> noise(-8, 8);
  std::vector<int> raw(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int paper = 235 - 85 * (x + y) / (w + h);
      raw[x] = (ink[static_cast<size_t>(y) * w + x] ? 45 : paper) + noise(rng);
      if (ink[static_cast<size_t>(y) * w + x])
        page->bitonal.rows[y][x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
    for (int32_t x = 0; x < w; ++x) {
      const int v = (raw[std::max(x - 1, 0)] + 2 * raw[x] + raw[std::min(x + 1, w - 1)]) / 4;
      const uint8_t g = static_cast<uint8_t>(std::clamp(v, 0, 255));
      page->grey.rows[y][x] = g;
      // Tinted: bluish ink, yellowish paper.
      page->colour.rows[y][3 * x + 0] = static_cast<uint8_t>(std::clamp(v - 12, 0, 255));
      page->colour.rows[y][3 * x + 1] = g;
      page->colour.rows[y][3 * x + 2] = static_cast<uint8_t>(std::clamp(v + 8, 0, 255));
    }
  }
  return page;
}

const TestPage& page_at(int32_t dpi) {
  static std::map<int32_t, TestPage*> pages;
  auto& p = pages[dpi];
  if (p == nullptr) p = make_page(dpi);
  return *p;
}

bitonal_settings automatic_settings() {
  bitonal_settings s = default_bitonal_settings();  // level 3: smoothing on, as with automatic contrast
  s.contrast = -1;
  s.brightness = -1;
  return s;
}

bitonal_settings fixed_settings() {
  bitonal_settings s = default_bitonal_settings();
  s.smooth_image = 0;
  return s;
}

// FNV-1a over the rows of a 1-bit page (the bits of every row, then the
// final brightness), printed so that a change of the code can be checked
// to leave the pages as they were.
uint64_t g_digest = 0;
void digest_output(const image_record& output, int32_t brightness) {
  uint64_t h = 1469598103934665603ull;
  auto add = [&](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  for (int32_t y = 0; y < output.height; ++y)
    for (int32_t i = 0; i < (output.width + 7) / 8; ++i) add(output.rows[y][i]);
  add(static_cast<uint8_t>(brightness));
  g_digest = h;
}

int64_t run_conversion(const bitonal_settings& s, const image_record& input) {
  image_record output, smoothed;
  init_image_record(&output);
  init_image_record(&smoothed);
  picture_regions pictures{};
  int32_t thresholds[2];
  page_quad quad{};
  quad.tl = quad.lms_tl = {0, 0};
  quad.tr = quad.lms_tr = {double(input.width - 1), 0};
  quad.bl = quad.lms_bl = {0, double(input.height - 1)};
  quad.br = quad.lms_br = {double(input.width - 1), double(input.height - 1)};
  run_bitonal_conversion(s, default_orientation_settings(), quad, input, &pictures, &smoothed, nullptr, thresholds,
                         &output);
  if (output.rows) digest_output(output, thresholds[1]);
  const int64_t first = output.rows ? output.rows[output.height / 2][10] : 0;
  free_image_record(&output);
  free_image_record(&smoothed);
  return first;
}

// ---- ours ----------------------------------------------------------------

void BM_SimpleGrey_Ours(benchmark::State& state) {
  const image_record& grey = page_at(300).grey;
  const bitonal_settings s = fixed_settings();
  for (auto _ : state) benchmark::DoNotOptimize(run_conversion(s, grey));
}

void BM_MainAutoColour_Ours(benchmark::State& state) {
  const image_record& colour = page_at(300).colour;
  const bitonal_settings s = automatic_settings();
  for (auto _ : state) benchmark::DoNotOptimize(run_conversion(s, colour));
}

void BM_MainAutoGrey_Ours(benchmark::State& state) {
  const image_record& grey = page_at(static_cast<int32_t>(state.range(0))).grey;
  const bitonal_settings s = automatic_settings();
  for (auto _ : state) benchmark::DoNotOptimize(run_conversion(s, grey));
  state.counters["pixels"] = double(grey.width) * grey.height;
}

void BM_Despeckle3_Ours(benchmark::State& state) {
  const image_record& bitonal = page_at(300).bitonal;
  image_record work;
  init_image_record(&work);
  clone_image(bitonal, &work);
  for (auto _ : state) {
    state.PauseTiming();
    copy_image_pixels(bitonal, &work);
    state.ResumeTiming();
    remove_specks(&work, 3, 1);
  }
  free_image_record(&work);
}

BENCHMARK(BM_SimpleGrey_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainAutoColour_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainAutoGrey_Ours)->Arg(300)->Unit(benchmark::kMillisecond);
// The same runs once more beside the other peers: Sauvola for the main
// path, OpenCV's global Otsu threshold as the floor of any conversion.
BENCHMARK(BM_MainAutoColour_Ours)->Name("BM_MainAutoColourSauvola_Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleGrey_Ours)->Name("BM_OtsuFloor_Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Despeckle3_Ours)->Unit(benchmark::kMillisecond);

// ---- peers ---------------------------------------------------------------

#if PAGEPREP_BENCH_OPENCV
cv::Mat mat_of(const image_record& r) {
  return cv::Mat(r.height, r.width, r.samples_per_pixel == 3 ? CV_8UC3 : CV_8UC1, r.pixels, r.bytes_per_row);
}

void BM_SimpleGrey_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat grey = mat_of(page_at(300).grey);
  cv::Mat out;
  for (auto _ : state) {
    cv::adaptiveThreshold(grey, out, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 31, 10);
    benchmark::DoNotOptimize(out.data);
  }
}

void BM_OtsuFloor_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat grey = mat_of(page_at(300).grey);
  cv::Mat out;
  for (auto _ : state) {
    cv::threshold(grey, out, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    benchmark::DoNotOptimize(out.data);
  }
}

BENCHMARK(BM_SimpleGrey_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OtsuFloor_OpenCV)->Unit(benchmark::kMillisecond);
#endif

#if PAGEPREP_BENCH_LEPTONICA
PIX* pix_of(const image_record& r) {
  if (r.bits_per_pixel == 1) {
    PIX* pix = pixCreate(r.width, r.height, 1);
    for (int32_t y = 0; y < r.height; ++y)
      for (int32_t x = 0; x < r.width; ++x)
        if (!((r.rows[y][x / 8] >> (7 - x % 8)) & 1)) pixSetPixel(pix, x, y, 1);
    return pix;
  }
  PIX* pix = pixCreate(r.width, r.height, r.samples_per_pixel == 3 ? 32 : 8);
  l_uint32* data = pixGetData(pix);
  const int32_t wpl = pixGetWpl(pix);
  for (int32_t y = 0; y < r.height; ++y) {
    l_uint32* line = data + static_cast<size_t>(y) * wpl;
    for (int32_t x = 0; x < r.width; ++x) {
      if (r.samples_per_pixel == 3) {
        const uint8_t* p = r.rows[y] + 3 * x;
        composeRGBPixel(p[2], p[1], p[0], line + x);
      } else {
        SET_DATA_BYTE(line, x, r.rows[y][x]);
      }
    }
  }
  return pix;
}

void BM_SimpleGrey_Leptonica(benchmark::State& state) {
  PIX* grey = pix_of(page_at(300).grey);
  for (auto _ : state) {
    PIX* out = nullptr;
    pixOtsuAdaptiveThreshold(grey, 300, 300, 0, 0, 0.1f, nullptr, &out);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&grey);
}

void BM_MainAutoColour_Leptonica(benchmark::State& state) {
  PIX* colour = pix_of(page_at(300).colour);
  for (auto _ : state) {
    PIX* grey = pixConvertRGBToLuminance(colour);
    PIX* out = nullptr;
    pixOtsuAdaptiveThreshold(grey, 300, 300, 0, 0, 0.1f, nullptr, &out);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
    pixDestroy(&grey);
  }
  pixDestroy(&colour);
}

void BM_MainAutoColourSauvola_Leptonica(benchmark::State& state) {
  PIX* grey = pix_of(page_at(300).grey);
  for (auto _ : state) {
    PIX* out = nullptr;
    pixSauvolaBinarizeTiled(grey, 15, 0.34f, 1, 1, nullptr, &out);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&grey);
}

void BM_Despeckle3_Leptonica(benchmark::State& state) {
  PIX* bitonal = pix_of(page_at(300).bitonal);
  for (auto _ : state) {
    PIX* kept = pixSelectBySize(bitonal, 3, 3, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GT, nullptr);
    benchmark::DoNotOptimize(kept);
    pixDestroy(&kept);
  }
  pixDestroy(&bitonal);
}

BENCHMARK(BM_SimpleGrey_Leptonica)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainAutoColour_Leptonica)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainAutoColourSauvola_Leptonica)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Despeckle3_Leptonica)->Unit(benchmark::kMillisecond);

// The pixels our despeckle keeps must be exactly those pixSelectBySize
// keeps; returns the number of pixels that differ.
int64_t despeckle_differences(int32_t size) {
  const image_record& bitonal = page_at(300).bitonal;
  image_record ours;
  init_image_record(&ours);
  clone_image(bitonal, &ours);
  remove_specks(&ours, size, 1);
  PIX* source = pix_of(bitonal);
  PIX* kept = pixSelectBySize(source, size, size, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GT, nullptr);
  int64_t differ = 0, removed = 0;
  for (int32_t y = 0; y < ours.height; ++y)
    for (int32_t x = 0; x < ours.width; ++x) {
      l_uint32 v = 0;
      pixGetPixel(kept, x, y, &v);
      const bool ours_black = !((ours.rows[y][x / 8] >> (7 - x % 8)) & 1);
      const bool was_black = !((bitonal.rows[y][x / 8] >> (7 - x % 8)) & 1);
      differ += ours_black != (v == 1);
      removed += was_black && !ours_black;
    }
  std::printf("despeckle size %d: %lld pixels removed, %lld differ from pixSelectBySize\n", size,
              static_cast<long long>(removed), static_cast<long long>(differ));
  pixDestroy(&kept);
  pixDestroy(&source);
  free_image_record(&ours);
  return differ;
}
#endif

// Peak working memory of one conversion against the grey page's bytes.
void print_memory(const char* what, const bitonal_settings& s, const image_record& input) {
  const image_record& grey = page_at(input.x_dpi).grey;
  const int64_t before = g_in_use.load();
  g_peak.store(before);
  run_conversion(s, input);
  const int64_t working = g_peak.load() - before;
  const double grey_bytes = double(grey.bytes_per_row) * grey.height;
  std::printf("memory %s: %.1f MB working, %.2f x the grey page\n", what, working / 1e6, working / grey_bytes);
}

// The main path's CPU time per pixel at 150 and 600 dpi against 300 dpi
// (the best of three runs each).
void print_scaling() {
  auto seconds = [](int32_t dpi) {
    const image_record& grey = page_at(dpi).grey;
    const bitonal_settings s = automatic_settings();
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
      timespec t0{}, t1{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
      run_conversion(s, grey);
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
      best = std::min(best, double(t1.tv_sec - t0.tv_sec) + 1e-9 * double(t1.tv_nsec - t0.tv_nsec));
    }
    return best;
  };
  const double base = seconds(300);
  for (int32_t dpi : {150, 600}) {
    const double t = seconds(dpi);
    const double pixel_ratio = double(dpi) * dpi / (300.0 * 300.0);
    std::printf("scaling main path %d dpi vs 300 dpi: time x %.3f for pixels x %.3f (%.3f of linear)\n", dpi,
                t / base, pixel_ratio, t / base / pixel_ratio);
  }
}

// The digests of the outputs and the working memory come first, the
// scaling of the main path with the resolution after the ratios.
void print_digests_and_memory() {
  page_at(300);
#if PAGEPREP_BENCH_LEPTONICA
  int64_t differ = 0;
  for (int32_t size : {3, 4, 6}) differ += despeckle_differences(size);
  if (differ != 0) {
    std::printf("despeckle differs from pixSelectBySize\n");
    std::exit(1);
  }
#endif
  {
    bitonal_settings halftone = automatic_settings();
    halftone.dither_detection = 1;
    const struct {
      const char* what;
      bitonal_settings settings;
      const image_record* page;
    } runs[] = {{"simple path, grey", fixed_settings(), &page_at(300).grey},
                {"main path, automatic, grey", automatic_settings(), &page_at(300).grey},
                {"main path, automatic, colour", automatic_settings(), &page_at(300).colour},
                {"main path, automatic, halftone pre-pass, colour", halftone, &page_at(300).colour}};
    for (const auto& run : runs) {
      run_conversion(run.settings, *run.page);
      std::printf("output digest %s: %016llx\n", run.what, static_cast<unsigned long long>(g_digest));
    }
  }
  print_memory("main path, automatic, grey", automatic_settings(), page_at(300).grey);
  print_memory("main path, automatic, colour", automatic_settings(), page_at(300).colour);
}

}  // namespace

TARN_BENCH_MAIN({.targets = {{"BM_OtsuFloor", pageprep_bench::kReference}},
                 .before = print_digests_and_memory,
                 .after = [](const pageprep_bench::Times&) { print_scaling(); }})
