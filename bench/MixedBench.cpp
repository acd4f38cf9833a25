// The mixed-print engine's split of an A4 page at 300 dpi (2480 x 3508) in
// 1, 8 and 24 bits against OpenCV on the same buffers, and the per-page cost
// of the detector's cycle (load by path, initialise, shut down, unload).
//
// What is compared, per page:
//   1 bit   ours: second mask &= first mask, then machine = NOT line-free AND
//           mask (MaskAlgebra AndRows + InkOutsideMask); OpenCV:
//           cv::bitwise_and into the second mask, cv::bitwise_not of the
//           line-free rows, cv::bitwise_and with the mask.
//   8 / 24  ours: the machine-print image (page pixel where the mask keeps
//           it, white elsewhere) from the 1-bit mask; OpenCV: the same from a
//           mask already expanded to one byte per sample (0 or 255), as an
//           OpenCV caller holds it: cv::bitwise_not of the mask and
//           cv::bitwise_or with the page. OpenCV gets the expanded mask for
//           free; ours reads the 1-bit mask the detector writes.
// Run with the test environment (CommonProgramFiles names the build's tree).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BenchRatios.h"
#include "MaskAlgebra.h"
#include "MixedEngine.h"

#if MIXED_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using namespace Tarn::mixed;

constexpr int kWidth = 2480, kHeight = 3508;
constexpr size_t kMaskBytes = (kWidth + 7) / 8;

// Random blots of ink and hand print: a page's worth of varied bytes.
struct Page {
  std::vector<uint8_t> lineFree, first, second, out1;
  std::vector<uint8_t> pixels[2], out[2], expanded[2];
  Page() {
    std::mt19937 random(7);
    auto bits = [&](int ones) {
      std::vector<uint8_t> v(kMaskBytes * kHeight);
      for (auto& b : v) b = (random() % 8 < unsigned(ones)) ? 0xFF : uint8_t(random());
      return v;
    };
    lineFree = bits(5);
    first = bits(7);
    second = bits(6);
    out1.assign(lineFree.size(), 0);
    for (int k = 0; k < 2; ++k) {
      const size_t samples = k == 0 ? 1 : 3;
      pixels[k].resize(size_t(kWidth) * kHeight * samples);
      for (auto& p : pixels[k]) p = uint8_t(random());
      out[k].assign(pixels[k].size(), 0);
      expanded[k].resize(pixels[k].size());
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const bool keep = second[size_t(y) * kMaskBytes + x / 8] & (0x80u >> (x % 8));
          for (size_t s = 0; s < samples; ++s)
            expanded[k][(size_t(y) * kWidth + x) * samples + s] = keep ? 0xFF : 0;
        }
    }
  }
};

Page& TestPage() {
  static Page page;
  return page;
}

void MaskAlgebra1_Ours(benchmark::State& state) {
  Page& p = TestPage();
  for (auto _ : state) {
    AndRows({p.second.data(), kMaskBytes}, {p.first.data(), kMaskBytes}, kMaskBytes, kHeight);
    InkOutsideMask({p.out1.data(), kMaskBytes}, {p.lineFree.data(), kMaskBytes}, {p.second.data(), kMaskBytes},
                   kMaskBytes, kHeight);
    benchmark::DoNotOptimize(p.out1.data());
  }
}
BENCHMARK(MaskAlgebra1_Ours)->Unit(benchmark::kMillisecond);

template <int kind>
void MaskAlgebraColour_Ours(benchmark::State& state) {
  Page& p = TestPage();
  const size_t samples = kind == 0 ? 1 : 3;
  for (auto _ : state) {
    KeepInkOutsideMask({p.out[kind].data(), kWidth * samples}, {p.pixels[kind].data(), kWidth * samples}, nullptr,
                       {p.second.data(), kMaskBytes}, samples, kWidth, kHeight);
    benchmark::DoNotOptimize(p.out[kind].data());
  }
}
void MaskAlgebra8_Ours(benchmark::State& s) { MaskAlgebraColour_Ours<0>(s); }
void MaskAlgebra24_Ours(benchmark::State& s) { MaskAlgebraColour_Ours<1>(s); }
BENCHMARK(MaskAlgebra8_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(MaskAlgebra24_Ours)->Unit(benchmark::kMillisecond);

#if MIXED_BENCH_OPENCV
void MaskAlgebra1_OpenCV(benchmark::State& state) {
  Page& p = TestPage();
  cv::Mat first(kHeight, int(kMaskBytes), CV_8UC1, p.first.data());
  cv::Mat second(kHeight, int(kMaskBytes), CV_8UC1, p.second.data());
  cv::Mat lineFree(kHeight, int(kMaskBytes), CV_8UC1, p.lineFree.data());
  cv::Mat out(kHeight, int(kMaskBytes), CV_8UC1, p.out1.data());
  for (auto _ : state) {
    cv::bitwise_and(second, first, second);
    cv::bitwise_not(lineFree, out);
    cv::bitwise_and(out, second, out);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(MaskAlgebra1_OpenCV)->Unit(benchmark::kMillisecond);

template <int kind>
void MaskAlgebraColour_OpenCV(benchmark::State& state) {
  Page& p = TestPage();
  const int type = kind == 0 ? CV_8UC1 : CV_8UC3;
  cv::Mat page(kHeight, kWidth, type, p.pixels[kind].data());
  cv::Mat mask(kHeight, kWidth, type, p.expanded[kind].data());
  cv::Mat out(kHeight, kWidth, type, p.out[kind].data());
  for (auto _ : state) {
    cv::bitwise_not(mask, out);
    cv::bitwise_or(page, out, out);
    benchmark::DoNotOptimize(out.data);
  }
}
void MaskAlgebra8_OpenCV(benchmark::State& s) { MaskAlgebraColour_OpenCV<0>(s); }
void MaskAlgebra24_OpenCV(benchmark::State& s) { MaskAlgebraColour_OpenCV<1>(s); }
BENCHMARK(MaskAlgebra8_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(MaskAlgebra24_OpenCV)->Unit(benchmark::kMillisecond);
#endif

void DetectorCycle(benchmark::State& state) {
  std::wstring error;
  for (auto _ : state) {
    if (!Tarn::MixedEngine::LoadDetector(error)) {
      state.SkipWithError("the detector cannot be loaded");
      break;
    }
    Tarn::MixedEngine::UnloadDetector(error);
  }
}
BENCHMARK(DetectorCycle)->Unit(benchmark::kMillisecond);

}  // namespace

TARN_BENCH_MAIN({})
