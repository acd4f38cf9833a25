// Writing a page result as a PNG file, as the pageprep tool does
// (Tarn::Image::Save), on A4 pages at 300 dpi (2480 x 3508) in grey and in
// colour: black text on paper with a stamp and a picture, with the light
// grain of a scanner in every sample (grain:1) or clean as a rendered page
// or a bleached result (grain:0). Beside each, OpenCV's cv::imwrite of the same
// pixels with its default PNG settings, into a folder of this run. The file
// sizes are counters; before the runs every written file is read back and
// checked to hold exactly the pixels it was given.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "BenchRatios.h"
#include "tarn/Image.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/Pages.h"

#if PAGEPREP_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#endif

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kWidth = 2480, kHeight = 3508;
constexpr float kDpi = 300;

// The page's red, green and blue at (x, y), each with its own sensor grain.
void paper(uint32_t x, uint32_t y, const int grain[3], int rgb[3]) {
  rgb[0] = 244, rgb[1] = 232, rgb[2] = 212;  // cream paper
  const bool text = y > 300 && y < 3200 && x > 250 && x < 2230 && (y % 50) < 24 && (x % 31) < 20 &&
                    ((x / 31 + y / 50) % 3) != 0;
  if (text) rgb[0] = rgb[1] = rgb[2] = 25;
  const double d = std::hypot(x - 1800.0, y - 2900.0);
  if (std::abs(d - 160) < 10) rgb[0] = 200, rgb[1] = 30, rgb[2] = 40;  // stamp ring
  if (x > 300 && x < 1100 && y > 2400 && y < 3000) {                    // picture
    rgb[0] = 90 + int((x + y) * 3 % 150), rgb[1] = 60 + int(y * 5 % 160), rgb[2] = 40 + int(x * 7 % 180);
  }
  for (int c = 0; c < 3; ++c) rgb[c] = std::clamp(rgb[c] + grain[c], 0, 255);
}

// The grey and the colour page, grainy or clean.
struct Pages {
  tarn::testing::ImageRef grey[2], colour[2];
  Pages() {
    for (int grainy : {0, 1}) make(grainy);
  }
  void make(int grainy) {
    tarn::testing::ImageRef& grey_page = grey[grainy];
    tarn::testing::ImageRef& colour_page = colour[grainy];
    grey_page->CreateGrayImage(kWidth, kHeight, kDpi, kDpi);
    colour_page->CreateColorImage(kWidth, kHeight, kDpi, kDpi);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> grain(-5 * grainy, 5 * grainy);
    for (uint32_t y = 0; y < kHeight; ++y) {
      unsigned char* g = grey_page->GetRow(y);
      unsigned char* c = colour_page->GetRow(y);
      for (uint32_t x = 0; x < kWidth; ++x) {
        const int noise[3] = {grain(rng), grain(rng), grain(rng)};
        int rgb[3];
        paper(x, y, noise, rgb);
        for (int k = 0; k < 3; ++k) c[3 * x + k] = static_cast<unsigned char>(rgb[k]);
        g[x] = static_cast<unsigned char>((rgb[0] * 77 + rgb[1] * 150 + rgb[2] * 29) >> 8);
      }
    }
  }
};

const Pages& pages() {
  static const Pages p;
  return p;
}

const fs::path& folder() {
  static const fs::path f = [] {
    const fs::path made = fs::temp_directory_path() / ("tarn_result_files_" + std::to_string(getpid()));
    fs::create_directories(made);
    return made;
  }();
  return f;
}

const Tarn::Image& page_of(const benchmark::State& state) {
  const int64_t colour = state.range(0), grainy = state.range(1);
  return colour ? *pages().colour[grainy].get() : *pages().grey[grainy].get();
}

// Grey and colour, grainy and clean.
void pages_to_write(benchmark::internal::Benchmark* b) {
  b->ArgNames({"colour", "grain"});
  for (int64_t grainy : {1, 0})
    for (int64_t colour : {0, 1}) b->Args({colour, grainy});
  b->Unit(benchmark::kMillisecond);
}

void BM_Png_Ours(benchmark::State& state) {
  const Tarn::Image& page = page_of(state);
  const fs::path file = folder() / "ours.png";
  const std::wstring path = tarn::platform::FromUtf8(file.string());
  for (auto _ : state) page.Save(path);
  state.counters["file_MB"] = double(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_Png_Ours)->Apply(pages_to_write);

#if PAGEPREP_BENCH_OPENCV
cv::Mat mat_of(const Tarn::Image& page) {
  const int type = page.IsColor() ? CV_8UC3 : CV_8UC1;
  cv::Mat m(int(page.GetImageHeight()), int(page.GetImageWidth()), type);
  const int samples = page.IsColor() ? 3 : 1;
  for (int y = 0; y < m.rows; ++y) {
    const unsigned char* from = page.GetRow(uint32_t(y));
    unsigned char* to = m.ptr(y);
    for (int x = 0; x < m.cols; ++x)  // OpenCV keeps blue first
      for (int k = 0; k < samples; ++k) to[samples * x + k] = from[samples * x + samples - 1 - k];
  }
  return m;
}

void BM_Png_OpenCV(benchmark::State& state) {
  const cv::Mat m = mat_of(page_of(state));
  const std::string file = (folder() / "opencv.png").string();
  for (auto _ : state) cv::imwrite(file, m);
  state.counters["file_MB"] = double(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_Png_OpenCV)->Apply(pages_to_write);
#endif

// Every written file reads back to exactly its pixels.
void check_round_trip() {
  for (int grainy : {1, 0})
    for (int colour : {0, 1}) {
      const Tarn::Image& page = colour ? *pages().colour[grainy].get() : *pages().grey[grainy].get();
      const fs::path file = folder() / "check.png";
      page.Save(tarn::platform::FromUtf8(file.string()));
      tarn::testing::ImageRef back;
      back->Load(tarn::platform::FromUtf8(file.string()));
      const uint32_t width = page.GetImageWidth(), height = page.GetImageHeight();
      const size_t row = page.IsColor() ? 3 * size_t(width) : size_t(width);
      bool same = back->GetImageWidth() == width && back->GetImageHeight() == height &&
                  back->IsColor() == page.IsColor();
      for (uint32_t y = 0; same && y < height; ++y) same = std::memcmp(back->GetRow(y), page.GetRow(y), row) == 0;
      std::printf("PNG %s %s page: %.2f MB, %s\n", grainy ? "grainy" : "clean", colour ? "colour" : "grey",
                  double(fs::file_size(file)) / 1e6, same ? "reads back to the same pixels" : "DIFFERS when read back");
      if (!same) std::exit(1);
    }
}

// A page result should be written in this many CPU seconds; OpenCV's
// imwrite is a reference only (on clean pages it writes files several
// times larger than ours).
constexpr double kSecondsTarget = 0.3;

void print_seconds(const pageprep_bench::Times& times) {
  for (const auto& [name, seconds] : times)
    if (name.rfind("BM_Png_Ours", 0) == 0)
      std::printf("seconds %s = %.3f (target %.1f)\n", name.c_str(), seconds, kSecondsTarget);
  std::error_code ignored;
  fs::remove_all(folder(), ignored);
}

}  // namespace

TARN_BENCH_MAIN({.targets = {{"BM_Png", pageprep_bench::kReference}},
                 .before = check_round_trip,
                 .after = print_seconds})
