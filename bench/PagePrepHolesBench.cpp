// Punch holes on a grey A4 duplex sheet at 300 dpi, scanned on a dark
// backing (the page fills the image), four 6 mm filing holes on each side
// at the binding edge, text lines in the page.
//   Detect   both sides' detection (all four margin bands of each side)
//            beside cv::HoughCircles (HOUGH_GRADIENT) on the two binding
//            edge bands, one per side, as wide as the band the detection
//            converts there, with an accumulator threshold at which it
//            finds the four holes of each band. The argument is the
//            number of threads OpenCV may use (0: its default, one per
//            core); the detection runs on one thread either way.
//   Fill     the plain fill of the found holes of one side, in ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchRatios.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PunchHoles.h"

#if PAGEPREP_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int32_t kW = 2480, kH = 3508, kDpi = 300;

image_record make_side(bool back) {
  image_record p;
  init_image_record(&p);
  alloc_image(&p, 8, 1, kW, kH, kDpi, kDpi, 0, 0);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) p.rows[y][x] = 236;
  for (int32_t top = 300; top < kH - 300; top += 60)
    for (int32_t y = top; y < top + 28; ++y)
      for (int32_t x = 350; x < kW - 350; ++x)
        if ((x / 7) % 5 != 0) p.rows[y][x] = 30;
  const double mm = kDpi / 25.4, r = 3 * mm, cx = back ? kW - 1 - 12 * mm : 12 * mm;
  for (const double o : {-120.0, -40.0, 40.0, 120.0}) {
    const double cy = kH / 2.0 + o * mm;
    for (int32_t y = static_cast<int32_t>(cy - r - 1); y <= cy + r + 1; ++y)
      for (int32_t x = static_cast<int32_t>(cx - r - 1); x <= cx + r + 1; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) p.rows[y][x] = 12;
  }
  return p;
}

const image_record& side(bool back) {
  static image_record f = make_side(false), b = make_side(true);
  return back ? b : f;
}

// Width of the band the detection converts along an edge.
int32_t band_width() {
  const punch_hole_settings s;
  return kDpi * (s.Step_In + s.Max_Hole_Diameter + s.Mask_Width_Hole_Detect) / 300 + s.Margin;
}

void BM_Detect_Ours(benchmark::State& state) {
  image_record a = side(false), b = side(true);
  const punch_hole_settings s;
  int32_t found = 0;
  for (auto _ : state) {
    uint8_t bg1[3] = {0, 0, 0}, bg2[3] = {0, 0, 0};
    static punch_hole_results r1, r2;
    detect_page_holes(1, s, &a, whole_image_quad(a), bg1, &r1, s, &b, whole_image_quad(b), bg2, &r2);
    found = r1.holes_found + r2.holes_found;
    benchmark::DoNotOptimize(found);
  }
  state.counters["holes"] = found;
}
BENCHMARK(BM_Detect_Ours)->ArgName("peer_threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Fill(benchmark::State& state) {
  image_record a = side(false);
  const punch_hole_settings s;
  uint8_t bg[3] = {0, 0, 0};
  static punch_hole_results r;
  detect_page_holes(0, s, &a, whole_image_quad(a), bg, &r, s, nullptr, whole_image_quad(a), bg, nullptr);
  image_record copy;
  init_image_record(&copy);
  clone_image(a, &copy);
  for (auto _ : state) {
    fill_holes(a, punch_fill_settings{}, r.holes_found, r.holes, whole_image_quad(a), &copy);
    benchmark::DoNotOptimize(copy.rows[kH / 2][40]);
  }
  free_image_record(&copy);
  state.counters["holes"] = r.holes_found;
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond);

#if PAGEPREP_BENCH_OPENCV
void BM_Detect_OpenCV(benchmark::State& state) {
  const int32_t band = band_width();
  const double mm = kDpi / 25.4;
  size_t found = 0;
  const int threads = cv::getNumThreads();
  if (state.range(0) > 0) cv::setNumThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    found = 0;
    for (const bool back : {false, true}) {
      const image_record& r = side(back);
      const cv::Mat page(r.height, r.width, CV_8UC1, r.pixels, static_cast<size_t>(r.bytes_per_row));
      const cv::Mat strip = page(cv::Rect(back ? kW - band : 0, 0, band, kH));
      std::vector<cv::Vec3f> circles;
      cv::HoughCircles(strip, circles, cv::HOUGH_GRADIENT, 1, 20 * mm, 100, 15, static_cast<int>(2 * mm),
                       static_cast<int>(5 * mm));
      found += circles.size();
    }
    benchmark::DoNotOptimize(found);
  }
  cv::setNumThreads(threads);
  state.counters["holes"] = static_cast<double>(found);
}
BENCHMARK(BM_Detect_OpenCV)->ArgName("peer_threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

TARN_BENCH_MAIN({.before = [] { side(false); }})
