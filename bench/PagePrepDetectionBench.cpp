// Page detection on an A4 page at 300 dpi: a text page turned by 1.5
// degrees on a black scanner background, thresholded to 1 bit. Ours is the
// detection driver alone (settings loaded once); beside it Leptonica's
// pixFindSkew on the same 1-bit page (the target pair) and its 1-bit shear
// pixDeskew (shown without a target). Before the runs, the deskew and crop
// of the page through the modules runs beside unpaper run as a process.
// The same page as an 8-bit scan (no specks, noise of +-2)
// is deskewed and cropped through its binarized form
// ("CSkewDetect.use_image" 2) beside Leptonica's pixDeskew at 8 bpp.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>

#include "BenchRatios.h"
#include "PagePrepDeskewCrop.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/Deskew.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/PageDetectSettings.h"
#include "pageprep/PageDetection.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#if PAGEPREP_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

constexpr int32_t kWidth = 2700, kHeight = 3700, kPageW = 2480, kPageH = 3508, kDpi = 300;
constexpr double kAngle = 1.5;

const image_record& bitonal_page() {
  static image_record r = [] {
    image_record p;
    init_image_record(&p);
    alloc_image(&p, 1, 1, kWidth, kHeight, kDpi, kDpi, 0, 1);
    std::mt19937 rng(7);
    std::bernoulli_distribution speck(0.002);
    const double t = kAngle * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
        const double u = dx * c + dy * s + kPageW / 2.0, v = -dx * s + dy * c + kPageH / 2.0;
        bool white = u >= 0 && u < kPageW && v >= 0 && v < kPageH;
        if (white && u > 200 && u < kPageW - 200 && v > 250 && v < kPageH - 250) {
          const int32_t line = static_cast<int32_t>(v) % 50, col = static_cast<int32_t>(u) % 31;
          if (line < 24 && col < 22) white = false;
        }
        if (speck(rng)) white = !white;
        if (white) p.rows[y][x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
    return p;
  }();
  return r;
}

// The page of bitonal_page() as an 8-bit scan without its specks (each
// pixel takes the majority of itself and its two row neighbours, then of
// its two column neighbours): white
// 235, black 40, with noise of +-2 levels. A speck would be a dust grain
// on the backing, which the binarized form outlines as much as the page.
const image_record& gray_page() {
  static image_record r = [] {
    const image_record& b = bitonal_page();
    image_record p;
    init_image_record(&p);
    alloc_image(&p, 8, 1, b.width, b.height, kDpi, kDpi, 0, 1);
    // Majority along the row, then along the column.
    const int32_t W = b.width, H = b.height;
    std::vector<uint8_t> row_major(static_cast<size_t>(W) * H);
    auto at = [&](int32_t x, int32_t y) { return ((b.rows[y][x >> 3] >> (7 - (x & 7))) & 1) != 0; };
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        row_major[static_cast<size_t>(y) * W + x] =
            x == 0 || x == W - 1 ? at(x, y) : at(x - 1, y) + at(x, y) + at(x + 1, y) >= 2;
      }
    }
    auto h = [&](int32_t x, int32_t y) { return row_major[static_cast<size_t>(y) * W + x]; };
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-2, 2);
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        const bool white = y == 0 || y == H - 1 ? h(x, y) != 0 : h(x, y - 1) + h(x, y) + h(x, y + 1) >= 2;
        p.rows[y][x] = static_cast<uint8_t>((white ? 235 : 40) + noise(rng));
      }
    }
    return p;
  }();
  return r;
}

void BM_DeskewCropBinarized_Ours(benchmark::State& state) {
  for (auto _ : state) pageprep_bench::deskew_and_crop(gray_page(), 2);
}
BENCHMARK(BM_DeskewCropBinarized_Ours)->Unit(benchmark::kMillisecond);

page_detect_settings detection_settings() {
  clear_attribute_store();
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  put_attribute_int(kJobBag, "auto_deskew", kAttributeValue, 1);
  put_attribute_int(kJobBag, "auto_crop", kAttributeValue, 1);
  page_detect_settings s{};
  load_page_detect_settings(kJobBag, 1, 1, &s);
  return s;
}

void BM_DetectBitonal_Ours(benchmark::State& state) {
  const page_detect_settings s = detection_settings();
  image_record image = bitonal_page();
  for (auto _ : state) {
    page_detect_results results{};
    init_page_edge_lists(&results.edges);
    run_page_detection(0, s, &image, &results, s, nullptr, nullptr);
    benchmark::DoNotOptimize(results.skew.angle);
    free_page_edge_lists(&results.edges);
  }
}
BENCHMARK(BM_DetectBitonal_Ours)->Unit(benchmark::kMillisecond);

#if PAGEPREP_BENCH_LEPTONICA
PIX* pix_of_bitonal(const image_record& r) {
  PIX* pix = pixCreate(r.width, r.height, 1);
  const int32_t bytes = (r.width + 7) / 8;
  for (int32_t y = 0; y < r.height; ++y) {
    l_uint32* line = pixGetData(pix) + static_cast<size_t>(y) * pixGetWpl(pix);
    for (int32_t b = 0; b < bytes; ++b) SET_DATA_BYTE(line, b, static_cast<uint8_t>(~r.rows[y][b]));  // 1 = black
  }
  return pix;
}

void BM_DetectBitonal_Leptonica(benchmark::State& state) {
  PIX* pix = pix_of_bitonal(bitonal_page());
  for (auto _ : state) {
    l_float32 angle = 0, conf = 0;
    pixFindSkew(pix, &angle, &conf);
    benchmark::DoNotOptimize(angle);
  }
  pixDestroy(&pix);
}
BENCHMARK(BM_DetectBitonal_Leptonica)->Unit(benchmark::kMillisecond);

void BM_DeskewBitonalShear_LeptonicaOnly(benchmark::State& state) {
  PIX* pix = pix_of_bitonal(bitonal_page());
  for (auto _ : state) {
    PIX* out = pixDeskew(pix, 0);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}
BENCHMARK(BM_DeskewBitonalShear_LeptonicaOnly)->Unit(benchmark::kMillisecond);

void BM_DeskewCropBinarized_Leptonica(benchmark::State& state) {
  const image_record& page = gray_page();
  PIX* pix = pixCreate(page.width, page.height, 8);
  for (int32_t y = 0; y < page.height; ++y) {
    l_uint32* line = pixGetData(pix) + static_cast<size_t>(y) * pixGetWpl(pix);
    for (int32_t x = 0; x < page.width; ++x) SET_DATA_BYTE(line, x, page.rows[y][x]);
  }
  for (auto _ : state) {
    PIX* out = pixDeskew(pix, 0);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}
BENCHMARK(BM_DeskewCropBinarized_Leptonica)->Unit(benchmark::kMillisecond);
#endif

// Deskew and crop of the 1-bit page through the detection and deskew
// modules, as page_prep_kit runs them, beside unpaper run as a process on
// the same page as PBM (default deskew, border and mask scans). CPU times:
// ours of this process, unpaper's of the child. unpaper takes seconds, so
// each side runs a fixed three times.
constexpr int kUnpaperRuns = 3;

void BM_DeskewCrop1Bit_Ours(benchmark::State& state) {
  for (auto _ : state) {
    const double start = pageprep_bench::SelfCpuSeconds();
    pageprep_bench::deskew_and_crop(bitonal_page());
    state.SetIterationTime(pageprep_bench::SelfCpuSeconds() - start);
  }
}
BENCHMARK(BM_DeskewCrop1Bit_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kUnpaperRuns);

void BM_DeskewCrop1Bit_unpaper(benchmark::State& state) {
  char folder[] = "/tmp/tarn_detect_bench_XXXXXX";
  if (std::system("command -v unpaper > /dev/null 2>&1") != 0 || mkdtemp(folder) == nullptr) {
    state.SkipWithError("unpaper is not installed");
    return;
  }
  const image_record& page = bitonal_page();
  const std::string in = std::string(folder) + "/page.pbm", out = std::string(folder) + "/out.pbm";
  if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fprintf(f, "P4\n%d %d\n", page.width, page.height);
    const int32_t bytes = (page.width + 7) / 8;
    std::vector<uint8_t> row(bytes);
    for (int32_t y = 0; y < page.height; ++y) {
      for (int32_t b = 0; b < bytes; ++b) row[b] = static_cast<uint8_t>(~page.rows[y][b]);  // PBM: 1 is black
      std::fwrite(row.data(), 1, bytes, f);
    }
    std::fclose(f);
  }
  const std::string command = "unpaper --overwrite -q " + in + " " + out + " > /dev/null 2>&1";
  for (auto _ : state) state.SetIterationTime(pageprep_bench::TimePeerCommand(state, command));
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(folder);
}
BENCHMARK(BM_DeskewCrop1Bit_unpaper)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kUnpaperRuns);

}  // namespace

TARN_BENCH_MAIN({.before = [] {
  bitonal_page();
  int32_t width = 0, height = 0;
  pageprep_bench::deskew_and_crop(gray_page(), 2, &width, &height);
  std::printf("8-bit page through its binarized form: %d x %d for the %d x %d sheet\n", width, height, kPageW,
              kPageH);
}})
