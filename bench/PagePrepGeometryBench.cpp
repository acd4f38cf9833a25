// The geometry kernels on an A4 page at 300 dpi (2480 x 3508), each beside
// the nearest peer call when the peer was found at build time: rotation of
// an 8-bit plane by 2 degrees (bilinear and bicubic) against OpenCV's
// warpAffine (inverse map, constant border) and Leptonica's area-map
// rotation, the deskew of a 24-bit page in the fast colour mode against
// warpAffine on three channels and pixRotateAMColor, and the DPI
// correction of a 300 x 150 dpi page against cv::resize (INTER_LINEAR).
// Every side runs on one thread; the ratios ours / peer of the CPU time
// are printed after the run (BenchRatios.h).
//
// With --memory the program instead deskews one 24-bit page and prints how
// far the process's peak resident size rose above what the source page
// already held, next to the sizes of the result and of one 8-bit plane.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>

#include "BenchRatios.h"
#include "pageprep/Deskew.h"
#include "pageprep/DpiSquare.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/RotateByAngle.h"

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
constexpr float kAngle = 2.0f;  // degrees, a typical skew
constexpr double kRadiansPerDegree = 0.017453292519943295;

// A text page: rows of glyph-sized dark boxes on light paper with noise,
// the colour page tinted per channel. `height` rows at `y_dpi`.
image_record make_page(int32_t bits, int32_t height, int32_t y_dpi) {
  image_record r;
  init_image_record(&r);
  alloc_image(&r, bits, bits / 8, kWidth, height, kDpi, y_dpi, 0, 1);
  std::mt19937 rng(2026);
  std::uniform_int_distribution<int> noise(-6, 6);
  const int32_t step = bits / 8;
  const int32_t pitch = 50 * height / kHeight;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool text = y > 200 * height / kHeight && y < height - 200 * height / kHeight && x > 180 &&
                        x < kWidth - 220 && (y % std::max(pitch, 2)) < pitch * 2 / 3 && (x / 17) % 5 != 4;
      const int v = (text && ((x * 7 + y * 3) % 11) < 6 ? 40 : 228) + noise(rng);
      for (int32_t c = 0; c < step; ++c) r.rows[y][x * step + c] = static_cast<uint8_t>(v + 4 * c - 4);
    }
  }
  return r;
}

const image_record& gray_page() {
  static const image_record page = make_page(8, kHeight, kDpi);
  return page;
}
const image_record& colour_page() {
  static const image_record page = make_page(24, kHeight, kDpi);
  return page;
}
const image_record& half_height_page(int bits) {
  static const image_record gray = make_page(8, kHeight / 2, kDpi / 2);
  static const image_record colour = make_page(24, kHeight / 2, kDpi / 2);
  return bits == 8 ? gray : colour;
}

// The skew record of a page detected at kAngle: the deskew rotates by
// -kAngle about the top-left corner into a page of the same size.
page_skew_result skew_of(const image_record& page, page_quad* quad) {
  page_skew_result skew;
  init_page_detect_results(page, &skew, quad);
  skew.angle = kAngle;
  return skew;
}

// The module's defaults: bilinear, fast colour mode, no tone table.
deskew_settings fast_bilinear_settings() {
  deskew_settings settings;
  std::memset(&settings, 0, sizeof(settings));
  settings.resample_method = 2;
  settings.fast_rotation = 1;
  return settings;
}

// ---- ours ----------------------------------------------------------------

void rotate_ours(benchmark::State& state, int32_t interpolation) {
  const image_record& src = gray_page();
  image_record out;
  init_image_record(&out);
  alloc_image(&out, 8, 1, kWidth, kHeight, kDpi, kDpi, 0, 0);
  for (auto _ : state) {
    int32_t status = 0;
    rotate_image_by_angle(src, &out, -kAngle, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 255, nullptr, interpolation,
                          &status);
    benchmark::DoNotOptimize(out.pixels);
  }
  free_image_record(&out);
}

void BM_RotateBilinear_Ours(benchmark::State& state) { rotate_ours(state, kBilinearInterpolation); }
void BM_RotateBicubic_Ours(benchmark::State& state) { rotate_ours(state, kBicubicInterpolation); }

void BM_DeskewColour_Ours(benchmark::State& state) {
  const image_record& src = colour_page();
  page_quad quad;
  const page_skew_result skew = skew_of(src, &quad);
  const deskew_settings settings = fast_bilinear_settings();
  const uint8_t fill[3] = {255, 255, 255};
  for (auto _ : state) {
    image_record out;
    init_image_record(&out);
    rotate_page_planes(settings, src, &out, skew, quad, fill);
    benchmark::DoNotOptimize(out.pixels);
    free_image_record(&out);
  }
}

void BM_DpiSquare_Ours(benchmark::State& state) {
  const image_record& src = half_height_page(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    image_record out;
    init_image_record(&out);
    square_image_dpi(src, &out);
    benchmark::DoNotOptimize(out.pixels);
    free_image_record(&out);
  }
}

BENCHMARK(BM_RotateBilinear_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateBicubic_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskewColour_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DpiSquare_Ours)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// ---- OpenCV --------------------------------------------------------------

#if PAGEPREP_BENCH_OPENCV
cv::Mat mat_of(const image_record& r) {
  const int channels = r.bits_per_pixel / 8;
  cv::Mat m(r.height, r.width, channels == 1 ? CV_8UC1 : CV_8UC3);
  for (int32_t y = 0; y < r.height; ++y) std::memcpy(m.ptr(y), r.rows[y], static_cast<size_t>(r.width) * channels);
  return m;
}

// The inverse map of our rotation: destination (u, v) samples the source at
// (u cos a + v sin a, -u sin a + v cos a), a = -kAngle.
cv::Mat inverse_map() {
  const double a = -kAngle * kRadiansPerDegree;
  return (cv::Mat_<double>(2, 3) << std::cos(a), std::sin(a), 0.0, -std::sin(a), std::cos(a), 0.0);
}

void warp(benchmark::State& state, const image_record& page, int interpolation) {
  cv::setNumThreads(1);
  const cv::Mat src = mat_of(page);
  const cv::Mat map = inverse_map();
  cv::Mat out(src.size(), src.type());
  for (auto _ : state) {
    cv::warpAffine(src, out, map, src.size(), interpolation | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                   cv::Scalar::all(255));
    benchmark::DoNotOptimize(out.data);
  }
}

void BM_RotateBilinear_OpenCV(benchmark::State& state) { warp(state, gray_page(), cv::INTER_LINEAR); }
void BM_RotateBicubic_OpenCV(benchmark::State& state) { warp(state, gray_page(), cv::INTER_CUBIC); }
void BM_DeskewColour_OpenCV(benchmark::State& state) { warp(state, colour_page(), cv::INTER_LINEAR); }

void BM_DpiSquare_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat src = mat_of(half_height_page(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    cv::Mat out;
    cv::resize(src, out, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_LINEAR);
    benchmark::DoNotOptimize(out.data);
  }
}

BENCHMARK(BM_RotateBilinear_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateBicubic_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskewColour_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DpiSquare_OpenCV)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
#endif

// ---- Leptonica -----------------------------------------------------------

#if PAGEPREP_BENCH_LEPTONICA
PIX* pix_of(const image_record& r) {
  const bool colour = r.bits_per_pixel == 24;
  PIX* pix = pixCreate(r.width, r.height, colour ? 32 : 8);
  for (int32_t y = 0; y < r.height; ++y) {
    l_uint32* line = pixGetData(pix) + static_cast<size_t>(y) * pixGetWpl(pix);
    for (int32_t x = 0; x < r.width; ++x) {
      if (colour) {
        const uint8_t* p = r.rows[y] + 3 * x;
        composeRGBPixel(p[2], p[1], p[0], line + x);
      } else {
        SET_DATA_BYTE(line, x, r.rows[y][x]);
      }
    }
  }
  return pix;
}

void BM_RotateBilinear_Leptonica(benchmark::State& state) {
  PIX* src = pix_of(gray_page());
  for (auto _ : state) {
    PIX* out = pixRotateAMGray(src, kAngle * kRadiansPerDegree, 255);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&src);
}

void BM_DeskewColour_Leptonica(benchmark::State& state) {
  PIX* src = pix_of(colour_page());
  for (auto _ : state) {
    PIX* out = pixRotateAMColor(src, kAngle * kRadiansPerDegree, 0xffffff00);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&src);
}

BENCHMARK(BM_RotateBilinear_Leptonica)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskewColour_Leptonica)->Unit(benchmark::kMillisecond);
#endif

// Peak resident size of the process in kB (VmHWM).
long peak_resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    std::getline(status, key);
  }
  return -1;
}

int measure_memory() {
  const image_record& src = colour_page();
  page_quad quad;
  const page_skew_result skew = skew_of(src, &quad);
  const deskew_settings settings = fast_bilinear_settings();
  const uint8_t fill[3] = {255, 255, 255};
  // Every block of a megabyte or more is mapped and returned on release, so
  // that the peak shows the blocks held at once, not the allocator's reuse.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  const long before = peak_resident_kb();
  image_record out;
  init_image_record(&out);
  rotate_page_planes(settings, src, &out, skew, quad, fill);
  const long after = peak_resident_kb();
  const double mb = 1024.0;
  std::printf("24-bit deskew of %d x %d: peak rose by %.1f MB over the source (%.1f MB); result %.1f MB, one plane %.1f MB\n",
              kWidth, kHeight, (after - before) / mb, static_cast<double>(src.bytes_per_row) * kHeight / (mb * mb),
              static_cast<double>(out.bytes_per_row) * kHeight / (mb * mb), static_cast<double>(kWidth) * kHeight / (mb * mb));
  free_image_record(&out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--memory") == 0) return measure_memory();
  }
  return pageprep_bench::Main(argc, argv, {.before = [] {
                                gray_page();
                                colour_page();
                              }});
}
