// Hand-print detector benchmarks on A4 pages at 300 dpi (2480 x 3508):
// runs and components against OpenCV connectedComponentsWithStats (8, CV_32S,
// CCL_SPAGHETTI) and Leptonica pixConnComp (8), each when found; the whole
// Hand_Print_Sense call on a text page and a mixed page; and the peak heap
// use of one call against the page's 1-bit size, counted by operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>

#include "BenchRatios.h"
#include "Detector.h"

#if HANDPRINT_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif
#if HANDPRINT_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {
// Counts the memory taken through operator new, draws synthetic pages and times the hand-print
// detector and its peers on them. The two counters are shared by the whole process, so PrintMemory
// gets the need of one call as the peak less the level before it. TextPage and MixedPage draw
// their page on first use and keep it, and the benchmarks fetch it before their timed loops. The
// whole-call benchmarks and PrintMemory enclose their work in the detector's Init and Shutdown.
std::atomic<long long> g_in_use{0}, g_peak{0};
}  // namespace

// Stores the size in front of the block so that operator delete can subtract it: a request for 100
// bytes takes 116 from malloc and returns the address 16 bytes in. An offset of 16, more than the
// size needs, keeps the 16-byte alignment that malloc gives on common 64-bit platforms. A failed
// malloc throws before anything is counted.
void* operator new(size_t n) {
  void* p = std::malloc(n + 16);
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  const long long now = g_in_use += static_cast<long long>(n);
  long long peak = g_peak.load();
  // Raises the peak without a lock. A failed exchange loads the current peak into the local
  // variable, so the loop ends once now is stored or another thread has stored at least as much.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + 16;
}
// The block came from std::malloc in operator new above, its size 16 bytes
// before what the caller had (which the bounds check cannot know).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic ignored "-Warray-bounds"
void operator delete(void* p) noexcept {
  // Deleting a null pointer is allowed, and there is no stored size in front of it to read.
  if (p == nullptr) return;
  char* base = static_cast<char*>(p) - 16;
  g_in_use -= static_cast<long long>(*reinterpret_cast<size_t*>(base));
  std::free(base);
}
#pragma GCC diagnostic pop
// This and the array forms go through the two functions above, so their blocks carry the same 16
// bytes in front. The size passed in is ignored, as the stored one is used.
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void* operator new[](size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

using namespace tarn::handprint;

constexpr int kW = 2480, kH = 3508;

struct Page {
  owned_image image;
  explicit Page(bool mixed) {
    alloc_bitonal_image(image, kW, kH, 300, 300);
    std::mt19937 rng(mixed ? 2 : 1);
    auto ink = [&](int x, int y) {
      // Ink is a cleared bit, the leftmost pixel being the highest bit: x = 10 clears 0x20 in byte
      // 1. Points off the page are dropped.
      if (x >= 0 && y >= 0 && x < kW && y < kH) image.rows[y][x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    };
    for (int line = 0; line < 60; ++line) {
      const int y0 = 150 + line * 53;
      const bool hand = mixed && (line % 3 == 1);
      // Glyphs start 26 to 31 pixels apart, and about one place in seven is left empty as a gap.
      for (int x0 = 200; x0 < kW - 250; x0 += 26 + static_cast<int>(rng() % 6)) {
        if (rng() % 7 == 0) {
          x0 += 20;  // word gap
          continue;
        }
        if (hand) {  // a wavy loop of 3-pixel pen
          const double a = 8 + rng() % 5, phase = (rng() % 100) / 16.0;
          for (int t = 0; t < 120; ++t) {
            // The height swings twice while x swings once, between 2 and 30 pixels below y0. t /
            // 12 is an integer division that moves the pen right by 0 to 9 pixels along the
            // stroke.
            const double u = t / 120.0 * 6.283;
            const int x = x0 + static_cast<int>(10 + a * std::cos(u + phase) + t / 12);
            const int y = y0 + static_cast<int>(16 + 14 * std::sin(2 * u));
            for (int d = 0; d < 3; ++d) ink(x + d, y), ink(x, y + d);
          }
        } else {  // an upright glyph: stem, bowl or bar of a 3-pixel stroke
          // Kind 0 has its bar at the foot, kind 1 at mid-height; kind 2 is a stem alone, moved 9
          // pixels right.
          const int kind = static_cast<int>(rng() % 3);
          for (int y = 0; y < 30; ++y)
            for (int d = 0; d < 3; ++d) ink(x0 + d + (kind == 2 ? 9 : 0), y0 + y);
          if (kind != 2)
            for (int x = 0; x < 18; ++x)
              for (int d = 0; d < 3; ++d) ink(x0 + x, y0 + (kind == 0 ? 27 : 13) + d);
        }
      }
    }
  }
};

const Page& TextPage() {
  static const Page page(false);
  return page;
}
const Page& MixedPage() {
  static const Page page(true);
  return page;
}

void Components_Ours(benchmark::State& state) {
  const image_record& page = TextPage().image.record;
  for (auto _ : state) {
    // Both containers are made anew in each iteration, so their allocations are part of the
    // measured time.
    run_list runs;
    std::vector<component_record> comps;
    extract_runs(page, runs);
    label_components(runs, kW, kH, comps);
    benchmark::DoNotOptimize(comps.data());
  }
}
BENCHMARK(Components_Ours)->Unit(benchmark::kMillisecond);

#if HANDPRINT_BENCH_OPENCV
void Components_OpenCV(benchmark::State& state) {
  const owned_image& img = TextPage().image;
  cv::Mat grey(kH, kW, CV_8U);
  // OpenCV takes nonzero pixels as foreground, so ink, a cleared bit, becomes 255. The expansion
  // to bytes is done before the loop and is not timed.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) grey.at<uint8_t>(y, x) = (img.rows[y][x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
  cv::Mat labels, stats, centroids;
  for (auto _ : state) {
    const int n = cv::connectedComponentsWithStats(grey, labels, stats, centroids, 8, CV_32S, cv::CCL_SPAGHETTI);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(Components_OpenCV)->Unit(benchmark::kMillisecond);
#endif

#if HANDPRINT_BENCH_LEPTONICA
void Components_Leptonica(benchmark::State& state) {
  const owned_image& img = TextPage().image;
  PIX* pix = pixCreate(kW, kH, 1);
  // In Leptonica's 1-bit images a set bit is black, so each cleared bit of the page sets a pixel.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if ((img.rows[y][x >> 3] & (0x80 >> (x & 7))) == 0) pixSetPixel(pix, x, y, 1);
  for (auto _ : state) {
    PIXA* pixa = nullptr;
    BOXA* boxa = pixConnComp(pix, &pixa, 8);
    benchmark::DoNotOptimize(boxa);
    boxaDestroy(&boxa);
  }
  pixDestroy(&pix);
}
BENCHMARK(Components_Leptonica)->Unit(benchmark::kMillisecond);
#endif

void WholeCall(benchmark::State& state, const Page& page) {
  Hand_Print_Sense_Init("");
  owned_image hand, machine;
  alloc_bitonal_image(hand, kW, kH, 300, 300);
  alloc_bitonal_image(machine, kW, kH, 300, 300);
  for (auto _ : state) {
    // count tells the call how many regions the array has room for. It is passed by address, so it
    // is set to 100 again for each call.
    int32_t percent = 0, count = 100;
    hand_print_region regions[100];
    Hand_Print_Sense(page.image.record, 1, &percent, regions, &count, nullptr, &hand.record, &machine.record);
    benchmark::DoNotOptimize(percent);
  }
  Hand_Print_Sense_Shutdown();
}
void HandPrintSense_TextPage(benchmark::State& state) { WholeCall(state, TextPage()); }
void HandPrintSense_MixedPage(benchmark::State& state) { WholeCall(state, MixedPage()); }
BENCHMARK(HandPrintSense_TextPage)->Unit(benchmark::kMillisecond);
BENCHMARK(HandPrintSense_MixedPage)->Unit(benchmark::kMillisecond);

void PrintMemory() {
  Hand_Print_Sense_Init("");
  // The page must be drawn before the starting level is read, or its own memory would count as the
  // detector's.
  const Page& page = MixedPage();
  const long long before = g_in_use.load();
  // Lowers the peak to the present level, so that a higher one from earlier does not hide that of
  // this call.
  g_peak.store(before);
  int32_t percent = 0, count = 100;
  hand_print_region regions[100];
  Hand_Print_Sense(page.image.record, 1, &percent, regions, &count, nullptr, nullptr, nullptr);
  const long long working = g_peak.load() - before;
  const long long bitonal = static_cast<long long>(page.image.record.bytes_per_row) * kH;
  // Four bytes for each pixel, 34799360 in all. The size is calculated, not measured; what remains
  // of the peak after it is printed in units of the 1-bit page.
  const long long labels = 4LL * kW * kH;
  std::printf("peak working memory of one call (mixed page): %lld bytes = label map + %.2f page-sized 1-bit images\n",
              working, static_cast<double>(working - labels) / bitonal);
  Hand_Print_Sense_Shutdown();
}

}  // namespace

TARN_BENCH_MAIN({.before = PrintMemory})
