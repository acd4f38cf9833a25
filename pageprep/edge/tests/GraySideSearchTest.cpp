// The gray and colour side search pieces: the window statistics and the
// background test, the corner background model, and the row and column
// tracers on small synthetic scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "TestImages.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/BackgroundStats.h"
#include "pageprep/FillerTrim.h"
#include "pageprep/GraySideSearch.h"
#include "pageprep/PageBackground.h"
#include "pageprep/StreakColumns.h"

namespace {

using pageprep::testing::TestImage;

page_detect_settings pixel_defaults() {
  clear_attribute_store();
  page_detect_settings s{};
  EXPECT_EQ(load_page_detect_settings(kJobBag, 8, 1, &s), 0);
  s.offsets = {0, 0, 0, 0};
  s.band_left = s.band_top = 0;
  return s;
}

// A dark background (level 40, +-2 noise) with a light page from x0 on.
void dark_background_page(TestImage* image, int32_t page_from_x, int32_t page_level = 230) {
  image_record& r = image->record();
  for (int32_t y = 0; y < r.height; ++y) {
    for (int32_t x = 0; x < r.width; ++x) r.rows[y][x] = x >= page_from_x ? page_level : 38 + (x * 7 + y * 3) % 5;
  }
}

// The model of that background: levels 35 .. 45, spread up to 6.
bkg_channel_stats dark_background_model() {
  bkg_channel_stats model{};
  set_bkg_stats_constant(&model, 40);
  for (bkg_channel& c : model.channel) {
    c.median_min = c.low_min = c.high_min = 35;
    c.median_max = c.low_max = c.high_max = 45;
    c.spread_max = 6;
  }
  return model;
}

TEST(BackgroundTest, WindowStatisticsDropTheDarkestAndBrightestColumn) {
  uint8_t rows[3][7];
  for (auto& row : rows) std::memset(row, 100, 7);
  for (auto& row : rows) row[3] = 0;  // a thin dark line through the middle column
  rows[1][5] = 255;                   // and a bright speck
  bkg_channel_stats w{};
  measure_window_stats(rows[0], rows[1], rows[2], 1, &w);
  EXPECT_EQ(w.channel[0].median, 100);
  EXPECT_EQ(w.channel[0].low, 100);
  EXPECT_EQ(w.channel[0].high, 100);
  EXPECT_EQ(w.channel[0].spread, 0);
}

// The levels of random windows, grey and colour, against the rule counted
// out: drop the column with the darkest maximum and then the one with the
// brightest minimum (the first of equals), and take the 3rd, 8th and 13th
// of the 15 samples left. Few levels make equal samples and equal columns.
TEST(BackgroundTest, WindowLevelsAreTheRanksOfTheFifteenSamplesLeft) {
  std::mt19937 rng(7);
  for (int levels : {3, 256}) {
    std::uniform_int_distribution<int> pick(0, levels - 1);
    for (int trial = 0; trial < 2000; ++trial) {
      const int32_t samples = trial % 3 == 0 ? 1 : trial % 3 == 1 ? 3 : 4;
      const int32_t stride = samples;
      uint8_t rows[3][28];
      for (auto& row : rows)
        for (uint8_t& v : row) v = static_cast<uint8_t>(pick(rng) * (255 / std::max(levels - 1, 1)));
      bkg_channel_stats w{};
      measure_window_stats(rows[0], rows[1], rows[2], samples, &w);
      for (int c = 0; c < (samples == 1 ? 1 : 3); ++c) {
        auto at = [&](int r, int k) { return int32_t{rows[r][k * stride + c]}; };
        int dark = 0, bright = -1;
        auto col_max = [&](int k) { return std::max({at(0, k), at(1, k), at(2, k)}); };
        auto col_min = [&](int k) { return std::min({at(0, k), at(1, k), at(2, k)}); };
        for (int k = 1; k < 7; ++k)
          if (col_max(k) < col_max(dark)) dark = k;
        for (int k = 0; k < 7; ++k)
          if (k != dark && (bright < 0 || col_min(k) > col_min(bright))) bright = k;
        auto rank = [&](int n) {
          for (int32_t v = 0; v < 256; ++v) {
            int seen = 0;
            for (int k = 0; k < 7; ++k)
              if (k != dark && k != bright)
                for (int r = 0; r < 3; ++r) seen += at(r, k) <= v;
            if (seen >= n) return v;
          }
          return 255;
        };
        const bkg_channel& got = w.channel[c];
        ASSERT_EQ(got.low, rank(3)) << "trial " << trial << " channel " << c;
        ASSERT_EQ(got.median, rank(8)) << "trial " << trial << " channel " << c;
        ASSERT_EQ(got.high, rank(13)) << "trial " << trial << " channel " << c;
        ASSERT_EQ(got.spread, got.high - got.low);
      }
    }
  }
}

TEST(BackgroundTest, PaperBrighterAndSmootherThanTheBackgroundIsNoBackground) {
  TestImage image(8, 1, 16, 8, 0, 0, 200, 200);
  for (int32_t y = 0; y < 8; ++y) std::memset(image.record().rows[y], 255, 16);
  bkg_channel_stats model{};
  set_bkg_stats_constant(&model, 255);
  model.channel[0].spread_min = 2;
  model.channel[0].spread_max = 10;
  EXPECT_EQ(is_background_pixel(image.record(), 3, 8, 250, 1000, model, nullptr), 0);
  model.channel[0].spread_min = 0;
  EXPECT_EQ(is_background_pixel(image.record(), 3, 8, 250, 1000, model, nullptr), 1);
  // The known-background map answers first.
  std::vector<uint8_t> map(16 * 8, 255);
  std::vector<uint8_t*> rows(8);
  for (int y = 0; y < 8; ++y) rows[y] = map.data() + y * 16;
  model.channel[0].spread_min = 2;
  EXPECT_EQ(is_background_pixel(image.record(), 3, 8, 250, 0, model, rows.data()), 1);
}

TEST(CornerBackground, WindowSizesAndTheModelOfFourEqualCorners) {
  for (const auto& [samples, n] : {std::pair{12, 8}, {32, 10}, {45, 11}}) EXPECT_EQ(corner_window_size(samples), n);
  TestImage image(8, 1, 300, 200, 0, 0, 200, 200);
  dark_background_page(&image, 1000);  // background only
  bkg_channel_stats stats{};
  compute_bkg_stats(image.record(), 0, pixel_defaults(), &stats);
  EXPECT_EQ(stats.channel[0].median, 40);
  EXPECT_GE(stats.channel[0].median_min, 38);
  EXPECT_LE(stats.channel[0].median_max, 42);
  EXPECT_LE(stats.channel[0].spread_max, 4);
  EXPECT_EQ(stats.channel[1].median, 40);
}

// The paper colour as the detection measures it (bins of 8 levels): the
// darkest cell (all indices 0) never wins, any other cell does.
struct PaperColourCase {
  int32_t bits;
  uint8_t majority[3];  // three fifths of the page
  uint8_t rest[3];
  uint8_t expected[3];
};

void PrintTo(const PaperColourCase& c, std::ostream* os) {
  *os << c.bits << " bits, majority " << int{c.majority[0]} << "," << int{c.majority[1]} << "," << int{c.majority[2]};
}

class PaperColour : public ::testing::TestWithParam<PaperColourCase> {};

TEST_P(PaperColour, TheDarkestCellIsSkipped) {
  const PaperColourCase& c = GetParam();
  const int32_t channels = c.bits / 8;
  TestImage image(c.bits, channels, 200, 200, 0, 0, 300, 300);
  for (int32_t y = 0; y < 200; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      const uint8_t* v = x < 120 ? c.majority : c.rest;
      for (int32_t k = 0; k < channels; ++k) pageprep::testing::set_sample(image.record(), x, y, k, v[k]);
    }
  }
  page_quad q{};
  q.tl = {0, 0};
  q.tr = {199, 0};
  q.bl = {0, 199};
  q.br = {199, 199};
  uint8_t colour[3] = {};
  ASSERT_EQ(estimate_page_background_color(image.record(), q, 24, 2, 32, colour), 0);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(colour[k], c.expected[channels == 1 ? 0 : k]) << "channel " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaperColour,
    ::testing::Values(PaperColourCase{8, {5}, {180}, {180}},                     // gray cell 0 skipped
                      PaperColourCase{8, {12}, {180}, {12}},                     // gray cell 1 wins
                      PaperColourCase{24, {3, 3, 3}, {100, 150, 200}, {100, 150, 200}},  // colour (0, 0, 0) skipped
                      PaperColourCase{24, {3, 3, 20}, {100, 150, 200}, {3, 3, 20}}));    // red index 2 wins

// The sampling steps of the side search passes.
struct StepCase {
  int32_t threshold;  // white_bkg_threshold: below 128 a black background
  int32_t width, height;
  int32_t auto_deskew_content;
  int32_t preserve_white;
  int32_t base, first;
  bool fine;
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << "T " << c.threshold << " " << c.width << "x" << c.height << " content " << c.auto_deskew_content
      << " preserve " << c.preserve_white;
}

class SearchSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(SearchSteps, BaseAndFirstPassStep) {
  const StepCase& c = GetParam();
  page_detect_settings s = pixel_defaults();  // steps 16 black, 4 white; perimeters 3000, 4500
  s.white_bkg_threshold = static_cast<uint8_t>(c.threshold);
  s.auto_deskew_content = c.auto_deskew_content;
  s.preserve_page_corners_white = c.preserve_white;
  s.preserve_page_corners_black = 0;
  bkg_channel_stats stats{};
  const bool white = gray::white_background(s, stats);
  EXPECT_EQ(white, c.threshold > 128);
  const gray::search_steps steps = gray::choose_search_steps(s, white, c.width, c.height);
  EXPECT_EQ(steps.base, c.base);
  EXPECT_EQ(steps.first, c.first);
  EXPECT_EQ(steps.fine, c.fine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchSteps,
    ::testing::Values(StepCase{100, 2000, 3000, 0, 0, 16, 32, false},  // black, large page
                      StepCase{100, 1500, 1500, 0, 0, 8, 32, false},   // 3000 is not below medium: a half
                      StepCase{100, 1500, 1499, 0, 0, 4, 32, false},   // below medium: a quarter
                      StepCase{100, 2500, 1999, 0, 0, 8, 32, false},   // below large: a half
                      StepCase{200, 1500, 1000, 0, 0, 1, 32, false},   // white 4 / 4
                      StepCase{200, 2000, 3000, 0, 0, 4, 32, false},   // white, large page
                      StepCase{200, 2000, 3000, 1, 1, 4, 32, false},   // content wanted, corners preserved
                      StepCase{200, 2000, 3000, 1, 0, 4, 2, true},     // fine search: the finer step
                      StepCase{100, 2000, 3000, 1, 0, 4, 2, true},     // fine on black as well
                      StepCase{100, 1000, 1000, 1, 0, 1, 2, true}));   // fine and small: 4 / 4

TEST(CornerBackground, APageCornerIsDroppedAsAnOutlier) {
  // 50 dpi: the corners' one-inch squares do not reach the other corners.
  TestImage image(8, 1, 300, 200, 0, 0, 50, 50);
  dark_background_page(&image, 1000);
  // The page covers the bottom-right corner.
  for (int32_t y = 150; y < 200; ++y) {
    for (int32_t x = 250; x < 300; ++x) image.record().rows[y][x] = 120;
  }
  bkg_channel_stats stats{};
  compute_bkg_stats(image.record(), 0, pixel_defaults(), &stats);
  EXPECT_EQ(stats.channel[0].median, 40);
  EXPECT_LE(stats.channel[0].median_max, 42);
}

// The cross-corner vote on a 60 dpi image (one-inch corner squares of 60
// pixels, sampled every 3; corner windows of 10 x 10).
struct VoteCase {
  const char* name;
  int32_t page_top;  // the page covers x >= 130, y >= page_top
  int32_t min_votes, min_vote_diff;
  int32_t flags[4];
};

class CornerVote : public ::testing::TestWithParam<VoteCase> {};

TEST_P(CornerVote, FlagsAndModel) {
  const VoteCase c = GetParam();
  TestImage image(8, 1, 200, 200, 0, 0, 60, 60);
  image_record& r = image.record();
  for (int32_t y = 0; y < 200; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      const uint8_t noise = static_cast<uint8_t>((x * 7 + y * 3) % 5);
      r.rows[y][x] = x >= 130 && y >= c.page_top ? 228 + noise : 38 + noise;
    }
  }
  page_detect_settings s = pixel_defaults();
  s.min_bkg_votes = c.min_votes;
  s.min_bkg_vote_diff = c.min_vote_diff;
  bkg_channel_stats stats{};
  int32_t flags[4] = {};
  compute_bkg_stats(r, 0, s, &stats, flags);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(flags[k], c.flags[k]) << c.name << " corner " << k;
  EXPECT_EQ(stats.channel[0].median, 40) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CornerVote,
    ::testing::Values(
        // The page covers the bottom-right corner and reaches into the
        // top-right square: the samples there that the top-right model
        // rejects vote for the page corner, which is then rejected.
        VoteCase{"voted_out", 50, 40, 40, {1, 1, 1, -1}},
        // Under the default 125 votes nothing is decided: an outlier.
        VoteCase{"too_few_votes", 50, 125, 125, {1, 1, 1, 0}},
        // The page corner is seen by no other square: no vote at all.
        VoteCase{"unseen", 120, 50, 50, {1, 1, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CornerBackground, NoUsableCornerFallsBackToTheThresholds) {
  TestImage image(8, 1, 300, 200, 0, 0, 200, 200);
  dark_background_page(&image, 0, 200);  // page everywhere, above the bright threshold
  page_detect_settings s = pixel_defaults();
  s.white_bkg_threshold = 100;
  s.org_dark_bkg_threshold[0] = 0;
  s.org_bright_bkg_threshold[0] = 90;
  bkg_channel_stats stats{};
  compute_bkg_stats(image.record(), 0, s, &stats);
  EXPECT_EQ(stats.channel[0].median, 45);
  EXPECT_EQ(stats.channel[0].low_min, 0);
  EXPECT_EQ(stats.channel[0].high_max, 90);
}

// The row tracer on one row of a 400-pixel-wide image.
class RowTracer : public ::testing::Test {
 protected:
  void SetUp() override {
    s = pixel_defaults();
    model = dark_background_model();
    map.assign(400 * 20, 0);
    map_rows.resize(20);
    for (int y = 0; y < 20; ++y) map_rows[y] = map.data() + y * 400;
    left.assign(20, -1);
    right.assign(20, -1);
  }
  void trace(TestImage& image, int32_t y = 10, const int32_t* streaks = nullptr, page_quad region = {},
             rect_fit prev = {}) {
    const gray::tracer_context t = gray::make_tracer_context(image.record(), model, s, streaks, map_rows.data());
    gray::trace_row_edges(t, prev, region, y, left.data(), right.data());
  }
  page_detect_settings s{};
  bkg_channel_stats model{};
  std::vector<uint8_t> map;
  std::vector<uint8_t*> map_rows;
  std::vector<int32_t> left, right;
};

TEST_F(RowTracer, FindsThePageEdgesAndMarksTheBackground) {
  for (const bool confirmed : {false, true}) {
    SetUp();
    s.single_bkg_check = confirmed ? 0 : 1;
    TestImage image(8, 1, 400, 20, 0, 0, 200, 200);
    dark_background_page(&image, 57);
    for (int32_t y = 0; y < 20; ++y) {
      for (int32_t x = 330; x < 400; ++x) image.record().rows[y][x] = 40;
    }
    trace(image);
    // The first window that decides holds two page columns (it drops its
    // brightest), two pixels short of the page; the edge then settles on
    // the page's first and last pixel. The map is marked from the window's
    // edge.
    EXPECT_EQ(left[10], 57) << confirmed;
    EXPECT_EQ(right[10], 329) << confirmed;
    EXPECT_EQ(map_rows[10][53], 255);
    EXPECT_EQ(map_rows[10][54], 0);
    EXPECT_EQ(map_rows[10][331], 0);
    EXPECT_EQ(map_rows[10][332], 255);
  }
}

TEST_F(RowTracer, TouchingPageAndBackgroundOnlyRows) {
  TestImage page(8, 1, 400, 20, 0, 0, 200, 200);
  dark_background_page(&page, 0);
  trace(page);
  EXPECT_EQ(left[10], 3);  // no background down to band_left + 3
  EXPECT_EQ(right[10], 396);

  SetUp();
  TestImage empty(8, 1, 400, 20, 0, 0, 200, 200);
  dark_background_page(&empty, 1000);
  s.single_bkg_check = 1;
  trace(empty);
  EXPECT_EQ(left[10], -2);
  EXPECT_EQ(right[10], -1);
  const int32_t XL = std::max(3, 400 - 100 - 3);  // half an inch short of the right side
  EXPECT_EQ(map_rows[10][XL - 2], 255);
}

TEST_F(RowTracer, ConfirmedModeSkipsAThinLineAndStreakColumnsAreNoEdge) {
  TestImage image(8, 1, 400, 20, 0, 0, 200, 200);
  dark_background_page(&image, 200);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 60; x < 70; ++x) image.record().rows[y][x] = 230;  // a 10-pixel line
  }
  s.single_bkg_check = 0;
  trace(image);
  EXPECT_EQ(left[10], 200);
  SetUp();
  s.single_bkg_check = 1;
  trace(image);
  EXPECT_EQ(left[10], 60);
  // The line's columns as streaks: the single check passes over them.
  SetUp();
  s.single_bkg_check = 1;
  std::vector<int32_t> streaks(400, 0);
  for (int32_t x = 56; x < 72; ++x) streaks[x] = 1;
  trace(image, 10, streaks.data());
  EXPECT_EQ(left[10], 200);
}

// Where the window's edge settles: on the first pixel, within the window's
// reach, whose own levels leave the background's range (38-42 here, the
// model allowing 35-45 and a margin of 8); a page told apart only by the
// window keeps the window's edge. The row holds background, a rim pixel at
// 56 and 330, edge pixels at 57 and 329 and the page between; a colour
// page differs in its third channel only.
struct SettleCase {
  const char* name;
  int32_t bits;
  uint8_t rim, edge, page;  // rim 0: background
  int32_t error_limit;
  int32_t left, right;
};

class EdgeSettling : public RowTracer, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(EdgeSettling, OnTheFirstPixelOffTheBackground) {
  const SettleCase& c = GetParam();
  const int32_t channels = c.bits / 8;
  TestImage image(c.bits, channels, 400, 20, 0, 0, 200, 200);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 400; ++x) {
      const uint8_t background = static_cast<uint8_t>(38 + (x * 7 + y * 3) % 5);
      uint8_t v = background;
      if (x == 57 || x == 329) v = c.edge;
      else if (x > 57 && x < 329) v = c.page;
      else if ((x == 56 || x == 330) && c.rim != 0) v = c.rim;
      for (int32_t k = 0; k < channels; ++k) {
        pageprep::testing::set_sample(image.record(), x, y, k, k == channels - 1 ? v : background);
      }
    }
  }
  s.gray_stats_error_sum_thr_black_bkg = s.color_stats_error_sum_thr_black_bkg = c.error_limit;
  trace(image);
  EXPECT_EQ(left[10], c.left);
  EXPECT_EQ(right[10], c.right);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeSettling,
    ::testing::Values(SettleCase{"sharp", 8, 0, 230, 230, 96, 57, 329},
                      SettleCase{"soft_rim_within_the_margin", 8, 50, 140, 230, 96, 57, 329},
                      SettleCase{"faint_rim_beyond_the_margin", 8, 60, 140, 230, 96, 56, 330},
                      SettleCase{"colour_in_one_channel", 24, 0, 230, 230, 96, 57, 329},
                      // A tight error limit lets the window see a page of
                      // level 50, whose pixels lie within the margin.
                      SettleCase{"page_within_the_margin", 8, 0, 50, 50, 4, 55, 331}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowTracer, StartRegionLeftOfTheImageStopsTheLeftScan) {
  TestImage image(8, 1, 400, 20, 0, 0, 200, 200);
  dark_background_page(&image, 150);
  rect_fit prev{};
  prev.left = 5.0;
  prev.right = 300.0;
  page_quad region{};
  region.tl = {-20, -100};
  region.bl = {-20, 100};
  region.tr = {300, -100};
  region.br = {300, 100};
  s.single_bkg_check = 1;
  trace(image, 10, nullptr, region, prev);
  EXPECT_LT(left[10], 0);
  EXPECT_EQ(map_rows[10][0], 0);  // nothing marked on the left
}

TEST(ColumnTracer, TopAndBottomEdgesAndStreakColumns) {
  page_detect_settings s = pixel_defaults();
  s.single_bkg_check = 1;
  const bkg_channel_stats model = dark_background_model();
  TestImage image(8, 1, 60, 400, 0, 0, 200, 200);
  for (int32_t y = 0; y < 400; ++y) {
    for (int32_t x = 0; x < 60; ++x) image.record().rows[y][x] = (y >= 61 && y < 333) ? 230 : 40;
  }
  std::vector<int32_t> top(60, -1), bottom(60, -1), streaks(60, 0);
  streaks[40] = 1;
  const gray::tracer_context t = gray::make_tracer_context(image.record(), model, s, streaks.data(), nullptr);
  const int32_t y_first = 1, y_last = 397;
  for (const int32_t x : {30, 40}) {
    gray::trace_column_edges(t, rect_fit{}, page_quad{}, {y_first, y_last, 4, 396}, x, top.data(), bottom.data());
  }
  // The 3-row window reaches the page a row early; the edges settle on the
  // page's first and last row.
  EXPECT_EQ(top[30], 61);
  EXPECT_EQ(bottom[30], 332);
  EXPECT_EQ(top[40], -2);
  EXPECT_EQ(bottom[40], -1);
}

// The search's map as two bounds a row answers as a byte a pixel would for
// every mark a row tracer makes (from a side inwards, clipped to the row),
// overlapping marks included.
TEST(KnownBackground, TwoBoundsARowHoldWhatAPictureHolds) {
  constexpr int32_t kWidth = 40, kHeight = 3;
  struct Mark {
    bool from_left;
    int32_t y, bound;
  };
  const Mark marks[] = {{true, 0, 5},   {true, 0, 3},    {true, 0, 12},  {false, 0, 30}, {false, 0, 35},
                        {true, 1, -4},  {false, 1, 40},  {false, 1, 55}, {true, 2, 60},  {false, 2, -3},
                        {false, 1, 39}, {true, 1, 0}};
  gray::known_background map;
  ASSERT_TRUE(map.reset(kWidth, kHeight));
  std::vector<std::vector<bool>> picture(kHeight, std::vector<bool>(kWidth, false));
  for (const Mark& m : marks) {
    if (m.from_left) {
      map.mark_left(m.y, m.bound);
      for (int32_t x = 0; x < std::min(m.bound, kWidth); ++x) picture[m.y][x] = true;
    } else {
      map.mark_right(m.y, m.bound);
      for (int32_t x = std::max(m.bound, 0); x < kWidth; ++x) picture[m.y][x] = true;
    }
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(map.known(x, y), picture[y][x]) << x << "," << y;
    }
  }
  ASSERT_TRUE(map.reset(kWidth, kHeight));
  EXPECT_FALSE(map.known(0, 0));
  EXPECT_FALSE(map.known(kWidth - 1, 2));
}

// The tracers on a scan whose page edges wander from row to row, beside a
// thin bright line down the backing: with the map kept as two bounds a row
// they mark the same background and find the same edges, rows and columns,
// as with the map kept as a picture. In the confirmed mode the rows pass
// over the line and mark it as background, which the column through the
// line then reads instead of taking the line for the page's top.
TEST(KnownBackground, TracersFindTheSameEdgesWithEitherForm) {
  constexpr int32_t kWidth = 400, kHeight = 300;
  page_detect_settings s = pixel_defaults();
  const bkg_channel_stats model = dark_background_model();
  TestImage image(8, 1, kWidth, kHeight, 0, 0, 100, 100);
  for (int32_t y = 0; y < kHeight; ++y) {
    const int32_t left = 57 + (y * 5) % 11, right = 329 - (y * 3) % 7;
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool page = y >= 40 && y < 260 && x >= left && x <= right;
      const bool line = x >= 20 && x < 30;
      image.record().rows[y][x] = page || line ? 230 : 38 + (x * 7 + y * 3) % 5;
    }
  }
  struct Edges {
    std::vector<int32_t> left, right, top, bottom;
  };
  auto trace = [&](uint8_t** picture, gray::known_background* sides, bool confirmed) {
    s.single_bkg_check = confirmed ? 0 : 1;
    const gray::tracer_context t = gray::make_tracer_context(image.record(), model, s, nullptr, picture, sides);
    Edges e{std::vector<int32_t>(kHeight, -1), std::vector<int32_t>(kHeight, -1), std::vector<int32_t>(kWidth, -1),
            std::vector<int32_t>(kWidth, -1)};
    for (int32_t y = 1; y < kHeight - 1; ++y) gray::trace_row_edges(t, {}, {}, y, e.left.data(), e.right.data());
    for (int32_t x = 4; x < kWidth - 4; x += 5) {
      gray::trace_column_edges(t, {}, {}, {1, kHeight - 3, 4, kHeight - 4}, x, e.top.data(), e.bottom.data());
    }
    return e;
  };
  for (const bool confirmed : {true, false}) {
    std::vector<uint8_t> bytes(static_cast<size_t>(kWidth) * kHeight, 0);
    std::vector<uint8_t*> picture(kHeight);
    for (int32_t y = 0; y < kHeight; ++y) picture[y] = bytes.data() + static_cast<size_t>(y) * kWidth;
    gray::known_background sides;
    ASSERT_TRUE(sides.reset(kWidth, kHeight));
    const Edges by_picture = trace(picture.data(), nullptr, confirmed);
    const Edges by_sides = trace(nullptr, &sides, confirmed);
    EXPECT_EQ(by_sides.left, by_picture.left) << confirmed;
    EXPECT_EQ(by_sides.right, by_picture.right) << confirmed;
    EXPECT_EQ(by_sides.top, by_picture.top) << confirmed;
    EXPECT_EQ(by_sides.bottom, by_picture.bottom) << confirmed;
    int32_t marked = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        ASSERT_EQ(sides.known(x, y), picture[y][x] == 255) << x << "," << y << " " << confirmed;
        marked += picture[y][x] == 255;
      }
    }
    EXPECT_GT(marked, kWidth * kHeight / 10) << confirmed;  // the map was used at all
    // The page's sides were found on its rows past the line: its left side
    // wanders over 57 .. 67, and a row's window also sees the rows above
    // and below.
    for (int32_t y = 42; y < 258 && confirmed; ++y) {
      EXPECT_GE(by_picture.left[y], 54) << y << " " << confirmed;
      EXPECT_LE(by_picture.left[y], 67) << y << " " << confirmed;
    }
    EXPECT_EQ(by_picture.top[204], 40) << confirmed;
    EXPECT_EQ(by_picture.bottom[204], 259) << confirmed;
    // The line: the rows' left edge in the single mode; in the confirmed
    // mode marked background, so its column finds no top there.
    EXPECT_EQ(by_picture.left[150], confirmed ? 59 : 20) << confirmed;
    EXPECT_EQ(by_picture.top[24], confirmed ? -2 : 1) << confirmed;
  }
}

TEST(ColourBackground, ThresholdChoiceOfTheErrorLimit) {
  page_detect_settings s = pixel_defaults();
  s.white_bkg_threshold = 128;
  s.color_stats_error_sum_thr_white_bkg = 77;
  s.color_stats_error_sum_thr_black_bkg = 11;
  bkg_channel_stats model{};
  model.channel[1].median = 130;
  TestImage colour(24, 3, 16, 16, 0, 0, 200, 200);
  EXPECT_EQ(gray::make_tracer_context(colour.record(), model, s, nullptr, nullptr).error_limit, 77);
  model.channel[1].median = 127;
  EXPECT_EQ(gray::make_tracer_context(colour.record(), model, s, nullptr, nullptr).error_limit, 11);
}

}  // namespace

namespace {

TEST(FillerTrim, TrailingUniformRowsGoAndCutOffsNeedARun) {
  page_detect_settings s = pixel_defaults();
  s.correct_height = 1;
  s.correct_width = 0;
  s.filler_variability = 0;
  s.do_cutoffs = 0;
  TestImage gray(8, 1, 200, 1000, 0, 0, 200, 200);
  for (int32_t y = 0; y < 1000; ++y) {
    for (int32_t x = 0; x < 200; ++x) gray.record().rows[y][x] = y >= 960 ? 255 : static_cast<uint8_t>(100 + x % 7);
  }
  image_record r = gray.record();
  trim_filler(&r, &s);
  EXPECT_EQ(r.height, 960);
  EXPECT_EQ(r.width, 200);  // correct_width 0 removes no column

  // One dark pixel stops the uniform-row test but not the cut-off test,
  // which needs three adjacent pixels below the bright cut-off.
  gray.record().rows[980][50] = 0;
  r = gray.record();
  trim_filler(&r, &s);
  EXPECT_EQ(r.height, 981);
  s.do_cutoffs = 1;
  r = gray.record();
  trim_filler(&r, &s);
  EXPECT_EQ(r.height, 960);

  // Bottom rows that vary (so the uniform-row test keeps them): bright ones
  // are filler under the cut-offs, saturated red ones, whose blue and green
  // lie below their cut-offs, are content (the dark-row test, which would
  // take them for their green 0, is set aside).
  s.color_dark_green_cutoff = 0;
  for (const bool red : {false, true}) {
    TestImage colour(24, 3, 200, 100, 0, 0, 200, 200);
    for (int32_t y = 0; y < 100; ++y) {
      for (int32_t x = 0; x < 200; ++x) {
        uint8_t* p = colour.record().rows[y] + 3 * x;
        const uint8_t wobble = static_cast<uint8_t>(x % 2 ? 5 : 0);
        if (y < 80) {
          p[0] = p[1] = p[2] = static_cast<uint8_t>(120 + wobble);
        } else if (red) {
          p[0] = wobble, p[1] = 0, p[2] = 255;
        } else {
          p[0] = p[1] = p[2] = static_cast<uint8_t>(250 + wobble);
        }
      }
    }
    r = colour.record();
    trim_filler(&r, &s);
    EXPECT_EQ(r.height, red ? 100 : 80) << red;
  }
}

}  // namespace

namespace {

// A white background (level 240) with dark columns at the given places
// along the given rows.
TEST(StreakColumns, NarrowUniformDarkBandsAreStreaks) {
  struct Case {
    int32_t from, width, first_row, last_row;
    bool top, bottom, both;
  } cases[] = {
      {100, 2, 0, 299, true, true, true},      // a streak the whole height
      {100, 2, 0, 50, true, false, false},     // in the top band only
      {100, 20, 0, 299, false, false, false},  // wider than max_streak_width
  };
  for (const Case& c : cases) {
    TestImage image(8, 1, 200, 300, 0, 0, 200, 200);
    for (int32_t y = 0; y < 300; ++y) {
      for (int32_t x = 0; x < 200; ++x) {
        image.record().rows[y][x] = (x >= c.from && x < c.from + c.width && y >= c.first_row && y <= c.last_row) ? 180 : 240;
      }
    }
    bkg_channel_stats stats{};
    set_bkg_stats_constant(&stats, 240);
    std::vector<int32_t> both(200, 7), top(200, 0), bottom(200, 0);
    ASSERT_EQ(find_streak_columns(image.record(), 0, 0, 0, 0, 10, 16, 13, stats, both.data(), top.data(), bottom.data()), 0);
    // The three-column average marks a neighbour on each side as well;
    // spreading adds two more on each side.
    for (int32_t x = 94; x < 108; ++x) {
      const bool inside = x >= 97 && x <= 104;
      EXPECT_EQ(top[x] == 1, c.top && inside) << c.width << " " << x;
      EXPECT_EQ(bottom[x] == 1, c.bottom && inside) << c.width << " " << x;
      EXPECT_EQ(both[x] == 1, c.both && inside) << c.width << " " << x;
    }
  }
}

TEST(StreakColumns, ASingleMarkVanishesWhenSpread) {
  std::vector<int32_t> mask(20, 0), scratch(20, 0);
  mask[10] = 1;
  spread_streak_marks(0, 20, 20, scratch.data(), mask.data());
  for (int32_t v : mask) EXPECT_EQ(v, 0);
}

}  // namespace

namespace {

TEST(GrayModelChecks, SlopeSizeAndContent) {
  TestImage image(8, 1, 402, 402, 0, 0, 100, 100);
  struct Case {
    double slope, width, height;
    bool fits;
  } cases[] = {{1.0, 400, 400, true}, {1.01, 400, 400, false}, {0.0, 199, 300, false}, {0.0, 200, 200, true}};
  for (const Case& c : cases) {
    rect_fit m{};
    m.slope = c.slope;
    const double scale = std::sqrt(1 + c.slope * c.slope);  // sides measured across the turned frame
    m.left = 0, m.right = c.width * scale, m.top = 0, m.bottom = c.height * scale;
    EXPECT_EQ(gray::model_fits_page(m, image.record()), c.fits) << c.slope << " " << c.width;
  }
  rect_fit empty{};
  empty.left = -100000.0, empty.right = 300, empty.bottom = 300;
  EXPECT_FALSE(gray::model_fits_page(empty, image.record()));

  bkg_channel_stats stats{};
  set_bkg_stats_constant(&stats, 120);
  for (bkg_channel& ch : stats.channel) ch.low_min = 100, ch.high_max = 140;
  page_quad q{};
  q.lms_tl = {0, 0}, q.lms_tr = {400, 0}, q.lms_bl = {0, 400}, q.lms_br = {400, 400};
  for (const int32_t content : {198, 199}) {
    for (int32_t y = 0; y < 402; ++y) std::memset(image.record().rows[y], 120, 402);
    int32_t painted = 0;
    for (int j = 1; j <= 19 && painted < content; ++j) {
      for (int i = 1; i <= 19 && painted < content; ++i, ++painted) image.record().rows[20 * j][20 * i] = 0;
    }
    EXPECT_EQ(gray::content_inside(image.record(), q, stats), content == 199) << content;
  }
}

TEST(GrayModelChecks, CornersOutsideTheImageBecomeBorderCrossings) {
  page_edge_state edges{};
  page_quad q{};
  q.tl = {-5, 20}, q.tr = {395, 10}, q.bl = {5, 420}, q.br = {405, 410};
  gray::preserve_page_corners(q, 400, 500, &edges);
  // TL: two points at x = 0, on TL-BL and on TL-TR.
  ASSERT_GE(edges.general_count, 2);
  EXPECT_DOUBLE_EQ(edges.general_points[0].x, 0.0);
  EXPECT_NEAR(edges.general_points[0].y, 20 + 5 * 400.0 / 10.0, 1e-9);
  EXPECT_DOUBLE_EQ(edges.general_points[1].x, 0.0);
  EXPECT_NEAR(edges.general_points[1].y, 20 - 5 * 10.0 / 400.0, 1e-9);
  EXPECT_EQ(edges.general_points[0].tag, 2);
  // TR and BL inside: one point each; BR beyond the right side: two.
  EXPECT_EQ(edges.general_count, 2 + 1 + 1 + 2);
}

}  // namespace
