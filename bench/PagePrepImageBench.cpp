// The image primitives on an A4 page at 300 dpi (2480 x 3508) in 1, 8 and
// 24 bits, each beside the nearest peer call (OpenCV, Leptonica) when the
// peer was found at build time. After the run the ratio ours / peer of the
// CPU time is printed for every pair ("ratio <kernel> vs <peer>: ..."),
// from the medians when run with --benchmark_repetitions. Both sides run
// on one thread, so CPU time compares them fairly also on a machine that
// is busy with other work, where wall time is not the kernel's own.
//
// The page is synthetic and deterministic: lines of glyph-sized dark boxes
// with a few holes on light paper with mild noise, which is what the
// kernels see on a scanned text page. The peers run single-threaded
// (cv::setNumThreads(1)), as the library does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "pageprep/image_record.h"
#include "pageprep/AdaptiveThreshold.h"
#include "pageprep/Downscale.h"
#include "pageprep/EdgeFilter.h"
#include "pageprep/QuarterTurn.h"
#include "pageprep/RunLists.h"
#include "pageprep/Smoothing.h"

#if PAGEPREP_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif
#if PAGEPREP_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;
constexpr int32_t kDpi = 300;

// One owned page in our record form, in three depths, plus the ink map.
struct Page {
  std::vector<uint8_t> ink;  // 1 where the page has ink
  image_record bitonal{}, gray{}, colour{};
};

void make_record(image_record& r, int32_t bits, int32_t samples) {
  const int32_t data = bits == 1 ? (kWidth + 7) / 8 : kWidth * (bits / 8);
  r.width = kWidth;
  r.height = kHeight;
  r.bytes_per_row = (data + 3) / 4 * 4;
  r.samples_per_pixel = samples;
  r.bits_per_pixel = bits;
  r.x_dpi = r.y_dpi = kDpi;
  r.reserved = 0;
  r.pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(r.bytes_per_row) * kHeight, 1));
  r.rows = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*) * kHeight));
  for (int32_t y = 0; y < kHeight; ++y) r.rows[y] = r.pixels + static_cast<size_t>(y) * r.bytes_per_row;
}

const Page& page() {
  static Page* p = [] {
    auto* pg = new Page();
    pg->ink.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> glyph_w(12, 30), glyph_h(20, 34), gap(4, 14), word(3, 9);
    for (int32_t line = 200; line + 40 < kHeight - 200; line += 50) {
      int32_t x = 180;
      while (x < kWidth - 220) {
        for (int g = word(rng); g > 0 && x < kWidth - 220; --g) {
          const int32_t w = glyph_w(rng), h = glyph_h(rng);
          for (int32_t y = line + 34 - h; y < line + 34; ++y)
            for (int32_t xx = x; xx < x + w; ++xx) {
              const bool hole = (xx - x > 3 && xx - x < w - 4 && y - (line + 34 - h) > 4 && y < line + 29);
              pg->ink[static_cast<size_t>(y) * kWidth + xx] = hole ? 0 : 1;
            }
          x += w + 3;
        }
        x += gap(rng) + 10;
      }
    }
    make_record(pg->bitonal, 1, 1);
    make_record(pg->gray, 8, 1);
    make_record(pg->colour, 24, 3);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const bool ink = pg->ink[static_cast<size_t>(y) * kWidth + x] != 0;
        if (!ink) pg->bitonal.rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        const int v = (ink ? 40 : 228) + noise(rng);
        pg->gray.rows[y][x] = static_cast<uint8_t>(v);
        for (int c = 0; c < 3; ++c) pg->colour.rows[y][3 * x + c] = static_cast<uint8_t>(v + 4 * c - 4);
      }
    return pg;
  }();
  return *p;
}

const image_record& page_in(int bits) {
  return bits == 1 ? page().bitonal : bits == 8 ? page().gray : page().colour;
}

void release(image_record& r) {
  std::free(r.pixels);
  std::free(r.rows);
  r.pixels = nullptr;
  r.rows = nullptr;
}

// ---- ours ----------------------------------------------------------------

void BM_Rotate90_Ours(benchmark::State& state) {
  const image_record& src = page_in(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    image_record out{};
    rotate_image_90(src, &out);
    benchmark::DoNotOptimize(out.pixels);
    release(out);
  }
}

void BM_ConnectedComponents_Ours(benchmark::State& state) {
  const image_record& src = page().bitonal;
  for (auto _ : state) {
    run_lists lists;
    init_run_lists(&lists);
    build_run_lists(src, &lists);
    component_list comps;
    init_component_list(&comps);
    label_components(src, INT32_MAX, 1, lists.black.count, lists.black.runs, lists.black.row_index, 1, &comps.black);
    benchmark::DoNotOptimize(comps.black.count);
    free_component_list(&comps);
    free_run_lists(&lists);
  }
}

void BM_Downscale2_Ours(benchmark::State& state) {
  const image_record& src = page_in(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    image_record out{};
    downscale_image(src, 2, &out, 0);
    benchmark::DoNotOptimize(out.pixels);
    release(out);
  }
}

void BM_AdaptiveBinarization_Ours(benchmark::State& state) {
  const image_record& src = page().gray;
  image_record out{};
  make_record(out, 1, 1);
  for (auto _ : state) {
    dither_threshold_to_bitonal(src, &out, nullptr, 20, 128, 128);
    benchmark::DoNotOptimize(out.pixels);
  }
  release(out);
}

void BM_EdgeFilter_Ours(benchmark::State& state) {
  const image_record& src = page_in(static_cast<int>(state.range(0)));
  const uint8_t low[3] = {0, 0, 0}, high[3] = {255, 255, 255};
  for (auto _ : state) {
    image_record out{};
    neighbour_difference_filter(src, low, high, &out);
    benchmark::DoNotOptimize(out.pixels);
    release(out);
  }
}

void BM_Smoothing_Ours(benchmark::State& state) {
  const image_record& src = page_in(static_cast<int>(state.range(0)));
  image_record out{};
  make_record(out, src.bits_per_pixel, src.samples_per_pixel);
  for (auto _ : state) {
    smooth_image_3x3(src, &out);
    benchmark::DoNotOptimize(out.pixels);
  }
  release(out);
}

BENCHMARK(BM_Rotate90_Ours)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectedComponents_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Downscale2_Ours)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdaptiveBinarization_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeFilter_Ours)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smoothing_Ours)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// ---- OpenCV --------------------------------------------------------------
#if PAGEPREP_BENCH_OPENCV

cv::Mat mat_of(int bits) {
  if (bits == 1) {
    cv::Mat m(kHeight, kWidth, CV_8UC1);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) m.at<uint8_t>(y, x) = page().ink[static_cast<size_t>(y) * kWidth + x] ? 255 : 0;
    return m;
  }
  const image_record& r = page_in(bits);
  cv::Mat m(kHeight, kWidth, bits == 8 ? CV_8UC1 : CV_8UC3);
  for (int32_t y = 0; y < kHeight; ++y) std::memcpy(m.ptr(y), r.rows[y], static_cast<size_t>(kWidth) * (bits / 8));
  return m;
}

void BM_Rotate90_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat src = mat_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    cv::Mat out;
    cv::rotate(src, out, cv::ROTATE_90_COUNTERCLOCKWISE);
    benchmark::DoNotOptimize(out.data);
  }
}

void BM_ConnectedComponents_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat src = mat_of(1);
  for (auto _ : state) {
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(src, labels, stats, centroids, 8, CV_32S, cv::CCL_SPAGHETTI);
    benchmark::DoNotOptimize(n);
  }
}

void BM_Downscale2_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat src = mat_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    cv::Mat out;
    cv::resize(src, out, cv::Size(kWidth / 2, kHeight / 2), 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(out.data);
  }
}

void BM_AdaptiveBinarization_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat src = mat_of(8);
  for (auto _ : state) {
    cv::Mat out;
    cv::adaptiveThreshold(src, out, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 7, 10);
    benchmark::DoNotOptimize(out.data);
  }
}

// The nearest peer of the edge image: the morphological gradient over the
// 4-neighbour cross.
void BM_EdgeFilter_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat src = mat_of(static_cast<int>(state.range(0)));
  const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3));
  for (auto _ : state) {
    cv::Mat out;
    cv::morphologyEx(src, out, cv::MORPH_GRADIENT, cross);
    benchmark::DoNotOptimize(out.data);
  }
}

// The nearest peer of the 1-2-1 smoothing: a 3 x 3 Gaussian (the same kernel).
void BM_Smoothing_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat src = mat_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    cv::Mat out;
    cv::GaussianBlur(src, out, cv::Size(3, 3), 0);
    benchmark::DoNotOptimize(out.data);
  }
}

BENCHMARK(BM_Rotate90_OpenCV)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectedComponents_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Downscale2_OpenCV)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdaptiveBinarization_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeFilter_OpenCV)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smoothing_OpenCV)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
#endif

// ---- Leptonica -----------------------------------------------------------
#if PAGEPREP_BENCH_LEPTONICA

PIX* pix_of(int bits) {
  PIX* pix = pixCreate(kWidth, kHeight, bits == 24 ? 32 : bits);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      if (bits == 1) {
        if (page().ink[static_cast<size_t>(y) * kWidth + x]) pixSetPixel(pix, x, y, 1);  // set = black
      } else if (bits == 8) {
        pixSetPixel(pix, x, y, page().gray.rows[y][x]);
      } else {
        const uint8_t* p = page().colour.rows[y] + 3 * x;
        l_uint32 v = 0;
        composeRGBPixel(p[2], p[1], p[0], &v);
        pixSetPixel(pix, x, y, v);
      }
    }
  return pix;
}

void BM_Rotate90_Leptonica(benchmark::State& state) {
  PIX* src = pix_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PIX* out = pixRotateOrth(src, 3);  // three clockwise quarters = one counter-clockwise
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&src);
}

void BM_ConnectedComponents_Leptonica(benchmark::State& state) {
  PIX* src = pix_of(1);
  for (auto _ : state) {
    BOXA* boxa = pixConnComp(src, nullptr, 8);
    benchmark::DoNotOptimize(boxa);
    boxaDestroy(&boxa);
  }
  pixDestroy(&src);
}

BENCHMARK(BM_Rotate90_Leptonica)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectedComponents_Leptonica)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

TARN_BENCH_MAIN({.targets = {{"BM_AdaptiveBinarization", pageprep_bench::kReference}}, .before = page})
