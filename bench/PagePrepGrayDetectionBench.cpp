// Page detection with deskew and crop of gray and colour A4 pages at 300 dpi:
// a text page turned by 1.5 degrees on a dark scanner background with noise.
// Ours: the page detection module, then the deskew module, run on the page
// in the attribute store as the pipeline runs them. Beside it Leptonica's
// pixDeskew at 8 and 32 bpp, and an OpenCV pipeline (Otsu threshold,
// findContours, minAreaRect, warpAffine, crop) on the 8-bit page, with
// OpenCV's threads and on one thread. The
// content skew estimate alone is set beside Leptonica's
// pixFindSkewSweepAndSearch on the binarized page. unpaper 7 runs beside
// as a process on the same page, for reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <unistd.h>

#include "BenchRatios.h"
#include "PagePrepDeskewCrop.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ContentSkew.h"
#include "pageprep/Deskew.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/PageDetection.h"
#include "pageprep/Pipeline.h"

#if PAGEPREP_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif
#if PAGEPREP_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int32_t kWidth = 2700, kHeight = 3700, kPageW = 2480, kPageH = 3508, kDpi = 300;
constexpr double kAngle = 1.5;

image_record make_page(int32_t bits, double angle = kAngle) {
  image_record p;
  init_image_record(&p);
  const int32_t spp = bits / 8;
  alloc_image(&p, bits, spp, kWidth, kHeight, kDpi, kDpi, 0, 1);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> noise(-4, 4);
  const double t = angle * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
      const double u = dx * c + dy * s + kPageW / 2.0, v = -dx * s + dy * c + kPageH / 2.0;
      const bool page = u >= 0 && u < kPageW && v >= 0 && v < kPageH;
      bool ink = false;
      if (page && u > 200 && u < kPageW - 200 && v > 250 && v < kPageH - 250) {
        ink = static_cast<int32_t>(v) % 50 < 24 && static_cast<int32_t>(u) % 31 < 22;
      }
      const int level = page ? (ink ? 30 : 235) : 45;
      for (int32_t k = 0; k < spp; ++k) {
        const int tint = spp == 1 ? 0 : (page ? (k == 2 ? 8 : 0) : (k == 0 ? 6 : 0));
        p.rows[y][static_cast<int64_t>(x) * spp + k] = static_cast<uint8_t>(std::clamp(level + tint + noise(rng), 0, 255));
      }
    }
  }
  return p;
}

const image_record& gray_page() {
  static image_record r = make_page(8);
  return r;
}
const image_record& colour_page() {
  static image_record r = make_page(24);
  return r;
}

void BM_DeskewCropGray_Ours(benchmark::State& state) {
  for (auto _ : state) pageprep_bench::deskew_and_crop(gray_page());
  clear_attribute_store();
}
BENCHMARK(BM_DeskewCropGray_Ours)->Unit(benchmark::kMillisecond);

void BM_DeskewCropColour_Ours(benchmark::State& state) {
  for (auto _ : state) pageprep_bench::deskew_and_crop(colour_page());
  clear_attribute_store();
}
BENCHMARK(BM_DeskewCropColour_Ours)->Unit(benchmark::kMillisecond);

void BM_ContentSkew_Ours(benchmark::State& state) {
  const image_record& page = gray_page();
  page_quad quad{};
  page_skew_result skew{};
  init_page_detect_results(page, &skew, &quad);
  for (auto _ : state) {
    estimate_content_skew(page, 48, quad, &skew);
    benchmark::DoNotOptimize(skew.alt_angle);
  }
}
BENCHMARK(BM_ContentSkew_Ours)->Unit(benchmark::kMillisecond);

#if PAGEPREP_BENCH_LEPTONICA
PIX* pix_of(const image_record& r) {
  const int32_t spp = r.samples_per_pixel;
  PIX* pix = pixCreate(r.width, r.height, spp == 1 ? 8 : 32);
  for (int32_t y = 0; y < r.height; ++y) {
    l_uint32* line = pixGetData(pix) + static_cast<size_t>(y) * pixGetWpl(pix);
    for (int32_t x = 0; x < r.width; ++x) {
      const uint8_t* p = r.rows[y] + static_cast<int64_t>(x) * spp;
      if (spp == 1) {
        SET_DATA_BYTE(line, x, p[0]);
      } else {
        composeRGBPixel(p[2], p[1], p[0], line + x);
      }
    }
  }
  return pix;
}

void BM_DeskewCropGray_Leptonica(benchmark::State& state) {
  PIX* pix = pix_of(gray_page());
  for (auto _ : state) {
    PIX* out = pixDeskew(pix, 0);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}
BENCHMARK(BM_DeskewCropGray_Leptonica)->Unit(benchmark::kMillisecond);

void BM_DeskewCropColour_Leptonica(benchmark::State& state) {
  PIX* pix = pix_of(colour_page());
  for (auto _ : state) {
    PIX* out = pixDeskew(pix, 0);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}
BENCHMARK(BM_DeskewCropColour_Leptonica)->Unit(benchmark::kMillisecond);

void BM_ContentSkew_Leptonica(benchmark::State& state) {
  PIX* gray = pix_of(gray_page());
  PIX* bitonal = pixThresholdToBinary(gray, 128);
  for (auto _ : state) {
    l_float32 angle = 0, conf = 0, end = 0;
    pixFindSkewSweepAndSearch(bitonal, &angle, &conf, 4, 2, 7.0f, 1.0f, 0.01f);
    benchmark::DoNotOptimize(angle + end);
  }
  pixDestroy(&bitonal);
  pixDestroy(&gray);
}
BENCHMARK(BM_ContentSkew_Leptonica)->Unit(benchmark::kMillisecond);
#endif

#if PAGEPREP_BENCH_OPENCV
void deskew_crop_opencv(benchmark::State& state) {
  const image_record& page = gray_page();
  cv::Mat src(page.height, page.width, CV_8UC1);
  for (int32_t y = 0; y < page.height; ++y) std::memcpy(src.ptr(y), page.rows[y], page.width);
  for (auto _ : state) {
    cv::Mat mask;
    cv::threshold(src, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    size_t biggest = 0;
    for (size_t i = 1; i < contours.size(); ++i) {
      if (cv::contourArea(contours[i]) > cv::contourArea(contours[biggest])) biggest = i;
    }
    const cv::RotatedRect box = cv::minAreaRect(contours[biggest]);
    double angle = box.angle;
    cv::Size2f size = box.size;
    if (angle > 45) angle -= 90, std::swap(size.width, size.height);
    const cv::Mat turn = cv::getRotationMatrix2D(box.center, angle, 1.0);
    cv::Mat straight;
    cv::warpAffine(src, straight, turn, src.size(), cv::INTER_LINEAR);
    cv::Mat cropped;
    cv::getRectSubPix(straight, size, box.center, cropped);
    benchmark::DoNotOptimize(cropped.data);
  }
}

// OpenCV spreads warpAffine (and the threshold) over its worker threads,
// whose time the CPU time of the calling thread leaves out; the same
// pipeline on one thread is set beside ours (which runs on one) as well.
void BM_DeskewCropGray_OpenCV(benchmark::State& state) { deskew_crop_opencv(state); }
BENCHMARK(BM_DeskewCropGray_OpenCV)->Unit(benchmark::kMillisecond);

void BM_DeskewCropGrayOneThread_OpenCV(benchmark::State& state) {
  const int threads = cv::getNumThreads();
  cv::setNumThreads(1);
  deskew_crop_opencv(state);
  cv::setNumThreads(threads);
}
BENCHMARK(BM_DeskewCropGrayOneThread_OpenCV)->Unit(benchmark::kMillisecond);

void BM_DeskewCropGrayOneThread_Ours(benchmark::State& state) { BM_DeskewCropGray_Ours(state); }
BENCHMARK(BM_DeskewCropGrayOneThread_Ours)->Unit(benchmark::kMillisecond);
#endif

// unpaper 7 as a process on the same 8-bit page (written as a PGM file in a
// folder of this run), deskew and the default border and mask filters, as a
// reference (its work is not the same): the CPU time of its process, one run.
void BM_DeskewCropGray_unpaper(benchmark::State& state) {
  const char* tool = "/usr/bin/unpaper";
  char folder[] = "/tmp/unpaper_bench_XXXXXX";
  if (access(tool, X_OK) != 0 || mkdtemp(folder) == nullptr) {
    state.SkipWithError("unpaper is not installed");
    return;
  }
  const std::string in = std::string(folder) + "/page.pgm", out = std::string(folder) + "/out.pgm";
  const image_record& page = gray_page();
  if (FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fprintf(f, "P5 %d %d 255\n", page.width, page.height);
    for (int32_t y = 0; y < page.height; ++y) std::fwrite(page.rows[y], 1, static_cast<size_t>(page.width), f);
    std::fclose(f);
  }
  const std::string command = std::string(tool) + " --overwrite -q " + in + " " + out + " >/dev/null 2>&1";
  for (auto _ : state) state.SetIterationTime(pageprep_bench::TimePeerCommand(state, command));
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(folder);
}
BENCHMARK(BM_DeskewCropGray_unpaper)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Accuracy beside the timings: the angle errors against the known angle of
// our edge detection and content estimate, and of Leptonica's pixFindSkew
// and pixFindSkewSweepAndSearch on the binarized page.
void print_accuracy() {
  double worst_edges = 0, worst_content = 0, worst_find = 0, worst_sweep = 0;
  for (const double angle : {-2.5, -0.8, 0.3, 1.2, 2.9}) {
    image_record page = make_page(8, angle);
    clear_attribute_store();
    put_attribute_int(kJobBag, "auto_deskew", kAttributeValue, 1);
    put_attribute_int(kJobBag, "auto_crop", kAttributeValue, 1);
    page_detect_settings s{};
    load_page_detect_settings(kJobBag, 8, 1, &s);
    page_detect_results results{};
    init_page_edge_lists(&results.edges);
    run_page_detection(0, s, &page, &results, s, nullptr, nullptr);
    worst_edges = std::max(worst_edges, std::fabs(results.skew.angle - angle));
    page_quad quad{};
    page_skew_result skew{};
    init_page_detect_results(page, &skew, &quad);
    estimate_content_skew(page, 48, quad, &skew);
    worst_content = std::max(worst_content, std::fabs(skew.alt_angle - angle));
    free_page_edge_lists(&results.edges);
#if PAGEPREP_BENCH_LEPTONICA
    PIX* gray = pix_of(page);
    PIX* bitonal = pixThresholdToBinary(gray, 128);
    l_float32 a = 0, conf = 0;
    // Leptonica's angle turns the page the other way.
    if (pixFindSkew(bitonal, &a, &conf) == 0) worst_find = std::max(worst_find, std::fabs(-a - angle));
    if (pixFindSkewSweepAndSearch(bitonal, &a, &conf, 4, 2, 7.0f, 1.0f, 0.01f) == 0) {
      worst_sweep = std::max(worst_sweep, std::fabs(-a - angle));
    }
    pixDestroy(&bitonal);
    pixDestroy(&gray);
#endif
    free_image_record(&page);
  }
  clear_attribute_store();
  std::printf("angle error, worst of 5 angles (-2.5 .. 2.9 degrees): edges %.3f, content %.3f", worst_edges,
              worst_content);
#if PAGEPREP_BENCH_LEPTONICA
  std::printf(", Leptonica pixFindSkew %.3f, pixFindSkewSweepAndSearch %.3f", worst_find, worst_sweep);
#endif
  std::printf("\n");
}

// The accuracy first, then the pages, made before the timings.
void prepare() {
  print_accuracy();
  gray_page();
  colour_page();
  // One untimed deskew and crop first: the allocator raises its threshold
  // for mapping fresh pages once the first large blocks are freed, and
  // without this only the first benchmark would pay for fresh pages; so
  // every benchmark, ours and the peers, runs with the heap in one state.
  pageprep_bench::deskew_and_crop(colour_page());
}

}  // namespace

TARN_BENCH_MAIN({.targets = {{"BM_DeskewCropGray", pageprep_bench::kReference, "unpaper"}}, .before = prepare})
