// Blank-page detection on a grey A4 duplex sheet at 300 dpi: a front of
// text lines and a back that shows only the front, mirrored, at 30 %
// contrast and shifted by 4 pixels.
//   SingleSide      the single-side test of the blank back (no window
//                   exceeds, so the whole page area is counted) beside an
//                   OpenCV recipe for the same counts: cv::absdiff from the
//                   paper, cv::threshold, cv::integral and the one-inch
//                   window sums every half inch.
//   BlockMatch      the block matching of the bleed-through check on the
//                   quarter-size dark maps beside cv::matchTemplate
//                   (TM_SQDIFF) over the same blocks and search range.
//   WholeSheet      the per-page driver on the duplex sheet (both single
//                   tests and the bleed-through check), in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "BenchRatios.h"
#include "pageprep/BlankPages.h"
#include "pageprep/Downscale.h"
#include "pageprep/ImageRecord.h"

#if PAGEPREP_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// The sheet is even on both sides, so two halvings come out whole: 2480 to 1240 to 620 columns and
// 3508 to 1754 to 877 rows.
constexpr int32_t kW = 2480, kH = 3508, kDpi = 300;
constexpr uint8_t kPaper = 236;

// One quad serves both sides, since front and back have the same size and fill their images.
struct sheet {
  image_record front, back;
  page_quad quad;
};

// Built on the first call and kept until the program ends, so references and wrapped pixel
// pointers stay valid. One seeded generator feeds the steps in turn, so adding or moving a draw
// changes the rest of the sheet.
const sheet& duplex() {
  static sheet s = [] {
    sheet d;
    init_image_record(&d.front);
    init_image_record(&d.back);
    alloc_image(&d.front, 8, 1, kW, kH, kDpi, kDpi, 0, 0);
    alloc_image(&d.back, 8, 1, kW, kH, kDpi, kDpi, 0, 0);
    std::mt19937 rng(27);
    std::uniform_int_distribution<int> texture(-2, 2), gap(3, 7), word(40, 220);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) d.front.rows[y][x] = static_cast<uint8_t>(kPaper + texture(rng));
    // Strokes are two columns wide and 30 rows high. The gap is at least 3, which leaves at least
    // one paper column between strokes of a word. The last k is below kW - 300, so writing k + 1
    // stays inside the row.
    for (int32_t top = 300; top < kH - 300; top += 60) {
      for (int32_t x = 300; x < kW - 300;) {
        const int32_t w = word(rng);
        for (int32_t k = x; k < std::min(x + w, kW - 300); k += gap(rng))
          for (int32_t y = top; y < top + 30; ++y) d.front.rows[y][k] = d.front.rows[y][k + 1] = 20;
        x += w + 30;
      }
    }
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        // Mirrors, then shifts right and down by 4: back column 100 shows front column 2479 - 100
        // + 4 = 2383. The clamp repeats the edge pixel for the first four columns and rows, which
        // would otherwise read outside the front.
        const int32_t sx = std::clamp(kW - 1 - x + 4, 0, kW - 1), sy = std::clamp(y - 4, 0, kH - 1);
        const int32_t f = d.front.rows[sy][sx];
        // Front ink of 20 gives 236 - 0.3 * 216 = 171.2, so with the texture the ghost lies
        // between 169 and 173, while plain paper stays at 233 or above.
        d.back.rows[y][x] = static_cast<uint8_t>(kPaper + texture(rng) - 0.3 * (kPaper - f));
      }
    d.quad = {};
    d.quad.found = 1;
    d.quad.tl = {0, 0};
    d.quad.tr = {kW - 1.0, 0};
    d.quad.bl = {0, kH - 1.0};
    d.quad.br = {kW - 1.0, kH - 1.0};
    return d;
  }();
  return s;
}

// A blank page: the paper alone.
const image_record& blank_page() {
  static image_record r = [] {
    image_record p;
    init_image_record(&p);
    alloc_image(&p, 8, 1, kW, kH, kDpi, kDpi, 0, 0);
    std::mt19937 rng(28);
    std::uniform_int_distribution<int> texture(-2, 2);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) p.rows[y][x] = static_cast<uint8_t>(kPaper + texture(rng));
    return p;
  }();
  return r;
}

void BM_SingleSide_Ours(benchmark::State& state) {
  image_record page = blank_page();
  const blank_page_settings s;
  const uint8_t median[3] = {40, 40, 40};
  for (auto _ : state) {
    int32_t verdict = 0;
    test_side_blank(s, &page, duplex().quad, 0, nullptr, median, &verdict);
    benchmark::DoNotOptimize(verdict);
  }
}
BENCHMARK(BM_SingleSide_Ours)->Unit(benchmark::kMillisecond);

// The quarter-size dark maps of the two sides, as the check makes them
// (source: grey <= 128, candidate: grey <= 232, both inside the page).
struct maps {
  // The images are quarter size, but t and look are in half-size pixels, so users of the maps must
  // halve them.
  image_record source, candidate;
  bleed_transform t{};
  int32_t look = 0;
};

const maps& dark_maps() {
  static maps m = [] {
    maps out;
    const sheet& d = duplex();
    image_record half_f, half_b;
    init_image_record(&half_f);
    init_image_record(&half_b);
    downscale_image_by_2(d.front, &half_f, 0);
    downscale_image_by_2(d.back, &half_b, 0);
    image_record dark_f, dark_b;
    init_image_record(&dark_f);
    init_image_record(&dark_b);
    create_image_like(half_f, &dark_f, 1, 255);
    create_image_like(half_b, &dark_b, 1, 255);
    // The cut is made at half size, before the second halving. Mirroring the back leaves its ghost
    // 4 pixels left of and 4 below the front's ink on the full sheet, which is one quarter-size
    // pixel each way.
    for (int32_t y = 0; y < half_f.height; ++y)
      for (int32_t x = 0; x < half_f.width; ++x) {
        if (half_f.rows[y][x] <= 128) dark_f.rows[y][x] = 0;
        // The back mirrored onto the front.
        if (half_b.rows[y][half_b.width - 1 - x] <= 232 - 24) dark_b.rows[y][x] = 0;
      }
    init_image_record(&out.source);
    init_image_record(&out.candidate);
    downscale_image_by_2(dark_f, &out.source, 0);
    downscale_image_by_2(dark_b, &out.candidate, 0);
    // The corners must be in the same half-size pixels as the widths and resolution passed below:
    // 2479 becomes 1239.5.
    page_quad q = d.quad;
    for (quad_point* p : {&q.tl, &q.tr, &q.bl, &q.br}) p->x *= 0.5, p->y *= 0.5;
    blank_page_settings s;
    estimate_side_stretch(q, half_f.width, q, half_b.width, half_f.x_dpi, s, &out.t, &out.look);
    free_image_record(&half_f);
    free_image_record(&half_b);
    free_image_record(&dark_f);
    free_image_record(&dark_b);
    return out;
  }();
  return m;
}

void BM_BlockMatch_Ours(benchmark::State& state) {
  const maps& m = dark_maps();
  const blank_page_settings s;
  // Each of the four arrays has n entries, and n is passed with them, so the two must change
  // together. They are allocated outside the timed loop.
  const int32_t n = 20000;
  std::vector<int32_t> X(n), Y(n), DX(n), DY(n);
  int32_t matches = 0;
  for (auto _ : state) {
    // A fresh copy each time, because the call takes the transform by non-const pointer and each
    // iteration should start from the same estimate.
    bleed_transform t = m.t;
    match_side_blocks(m.source, m.candidate, s, &t, 2, m.look, 4, n, X.data(), Y.data(), DX.data(), DY.data(),
                      &matches);
    benchmark::DoNotOptimize(t.c);
  }
  state.counters["matches"] = matches;
}
BENCHMARK(BM_BlockMatch_Ours)->Unit(benchmark::kMillisecond);

void BM_WholeSheet(benchmark::State& state) {
  const sheet& d = duplex();
  uint8_t median[3] = {40, 40, 40};
  int32_t v1 = 0, v2 = 0;
  for (auto _ : state) {
    blank_side a{blank_page_settings{}, d.front, d.quad, median, 0, nullptr, &v1};
    blank_side b{blank_page_settings{}, d.back, d.quad, median, 0, nullptr, &v2};
    detect_blank_pages(1, a, b);
    benchmark::DoNotOptimize(v2);
  }
  // Reports the back's verdict as the last iteration left it; v1 and v2 are not reset between
  // iterations.
  state.counters["back_blank"] = v2;
}
BENCHMARK(BM_WholeSheet)->Unit(benchmark::kMillisecond);

#if PAGEPREP_BENCH_OPENCV
// Wraps the pixels without copying, so the record must outlive the Mat. It fits 8-bit, one-sample
// images only.
cv::Mat mat_of(const image_record& r) {
  return cv::Mat(r.height, r.width, CV_8UC1, r.pixels, static_cast<size_t>(r.bytes_per_row));
}

void BM_SingleSide_OpenCV(benchmark::State& state) {
  const cv::Mat page = mat_of(blank_page());
  const int32_t cell = kDpi / 2, margin = 50;
  const cv::Rect area(margin, margin, kW - 2 * margin, kH - 2 * margin);
  cv::Mat diff, content, sums;
  for (auto _ : state) {
    cv::absdiff(page(area), cv::Scalar(kPaper), diff);
    // THRESH_BINARY keeps values above the limit, so a difference of 56 or more counts. The blank
    // page differs from the paper by at most 2 and yields no content.
    cv::threshold(diff, content, 8 * 7 - 1, 1, cv::THRESH_BINARY);
    // The integral has one more row and column than the area, so the index y + 2 * cell may equal
    // area.height. The total is at most 2380 * 3408, about 8.1 million, which fits CV_32S.
    cv::integral(content, sums, CV_32S);
    int32_t most = 0;
    for (int32_t y = 0; y + 2 * cell <= area.height; y += cell)
      for (int32_t x = 0; x + 2 * cell <= area.width; x += cell) {
        const int32_t v = sums.at<int32_t>(y + 2 * cell, x + 2 * cell) - sums.at<int32_t>(y, x + 2 * cell) -
                          sums.at<int32_t>(y + 2 * cell, x) + sums.at<int32_t>(y, x);
        most = std::max(most, v);
      }
    benchmark::DoNotOptimize(most);
  }
}
BENCHMARK(BM_SingleSide_OpenCV)->Unit(benchmark::kMillisecond);

void BM_BlockMatch_OpenCV(benchmark::State& state) {
  const maps& m = dark_maps();
  const blank_page_settings s;
  const block_geometry g = side_block_geometry(s, m.source.x_dpi, m.source.y_dpi, 2);
  const int32_t bw = g.width / 2, bh = g.height / 2, vy = 2, vx = m.look / 2;
  const cv::Mat src = mat_of(m.source), cand = mat_of(m.candidate);
  // The blocks ours searches: enough dark pixels, the guess inside.
  std::vector<cv::Point> blocks;
  // Blocks are laid edge to edge and chosen before timing starts. The bounds checks keep each
  // search range inside the candidate, as OpenCV rejects a rectangle that leaves the image.
  for (int32_t y = vy; y < src.rows - (g.height + 4) / 2; y += bh)
    for (int32_t x = (m.t.xs0 + g.width) / 2; x < (m.t.xs1 - 2 * g.width) / 2; x += bw) {
      const int32_t dark = bw * bh - cv::countNonZero(src(cv::Rect(x, y, bw, bh)) >= 128);
      const int32_t px = x + m.t.offset / 2;
      if (dark >= g.least_dark && px - vx >= 0 && px + bw + vx <= cand.cols && y - vy >= 0 &&
          y + bh + vy <= cand.rows)
        blocks.push_back({x, y});
    }
  cv::Mat result;
  for (auto _ : state) {
    double best = 0;
    for (const cv::Point& p : blocks) {
      const cv::Mat block = src(cv::Rect(p.x, p.y, bw, bh));
      // The margins give matchTemplate 2 * vx + 1 by 2 * vy + 1 positions, so five rows. With
      // TM_SQDIFF the best position is the minimum, and 0 means an exact match.
      const cv::Mat range = cand(cv::Rect(p.x + m.t.offset / 2 - vx, p.y - vy, bw + 2 * vx, bh + 2 * vy));
      cv::matchTemplate(range, block, result, cv::TM_SQDIFF);
      double lo = 0;
      cv::minMaxLoc(result, &lo);
      best += lo;
    }
    benchmark::DoNotOptimize(best);
  }
  state.counters["blocks"] = static_cast<double>(blocks.size());
}
BENCHMARK(BM_BlockMatch_OpenCV)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// Builds the shared images ahead of the runs. BM_SingleSide_Ours calls duplex() inside its timed
// loop, so the first iteration would otherwise include making the sheet.
TARN_BENCH_MAIN({.before = [] {
  duplex();
  blank_page();
  dark_maps();
}})
