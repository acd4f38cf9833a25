// Component measures, painting and the colour-range mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "TestImages.h"
#include "pageprep/BitonalMorphology.h"
#include "pageprep/BitonalUtils.h"
#include "pageprep/Components.h"

namespace {

using namespace pageprep::testing;

// Labels the black components of an image (eight-connected).
struct Labelled {
  run_lists runs{};
  component_list comps{};
  // The checks are EXPECT because the ASSERT macros return from the enclosing function, which a
  // constructor does not allow.
  explicit Labelled(const image_record& image) {
    init_run_lists(&runs);
    init_component_list(&comps);
    EXPECT_EQ(0, build_run_lists(image, &runs));
    EXPECT_EQ(0, label_components(image, 1000, 0, runs.black.count, runs.black.runs, nullptr, 1, &comps.black));
  }
  ~Labelled() {
    free_component_list(&comps);
    free_run_lists(&runs);
  }
};

TEST(Components, PrincipalAxis) {
  // A bar one pixel high has no spread across its axis, hence angle 0 and ratio 0.
  TestImage bar(1, 1, 20, 5, 0, 0xFF);
  for (int32_t x = 2; x < 12; ++x) set_pixel_bit(bar.record(), x, 2, false);
  Labelled l(bar.record());
  ASSERT_EQ(1, l.comps.black.count);
  double ratio = -1;
  EXPECT_NEAR(0.0, component_principal_axis(l.comps.black.records[0], &ratio), 1e-9);
  EXPECT_NEAR(0.0, ratio, 1e-12);
  // Coordinates go in as rows first, then columns. A single point has no direction, and its ratio
  // is reported as 1.
  const int16_t ys[1] = {3}, xs[1] = {4};
  principal_axis_angle(ys, xs, 1, &ratio);
  EXPECT_EQ(1.0, ratio);
  // A vertical bar through the point form.
  const int16_t vy[4] = {0, 1, 2, 3}, vx[4] = {5, 5, 5, 5};
  EXPECT_NEAR(90.0, principal_axis_angle(vy, vx, 4, &ratio), 1e-6);
  // With no points the angle is 0, and the arrays hold nothing to measure.
  EXPECT_EQ(0.0, principal_axis_angle(vy, vx, 0, &ratio));
}

TEST(Components, CrossingCountsAndPainting) {
  // A comb: 5 teeth in rows 0..3 joined by a bar in row 4.
  TestImage comb(1, 1, 16, 6, 0, 0xFF);
  for (int32_t x = 0; x < 10; ++x) set_pixel_bit(comb.record(), x, 4, false);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 10; x += 2) set_pixel_bit(comb.record(), x, y, false);
  Labelled l(comb.record());
  ASSERT_EQ(1, l.comps.black.count);
  // One slot for each image row and each image column, which is enough for a component of any
  // extent in this image.
  std::vector<int16_t> rows(6), columns(16);
  int16_t rows_over = 0, columns_over = 0;
  ASSERT_EQ(0, component_crossing_counts(l.comps.black.records[0], comb.record(), &rows_over, &columns_over,
                                         rows.data(), columns.data()));
  EXPECT_EQ(4, rows_over);    // rows 0..3 hold 5 runs
  // Even columns cross a tooth and the bar as one unbroken run, odd columns cross only the bar, so
  // no column has more than one run.
  EXPECT_EQ(0, columns_over);
  EXPECT_EQ(-1, component_crossing_counts(l.comps.black.records[0], comb.record(), &rows_over, &columns_over,
                                          nullptr, columns.data()));
  TestImage target(1, 1, 16, 6, 0, 0xFF);
  // Clearing bits paints black. Starting from a white target, the painted component must reproduce
  // the comb exactly; setting the same bits afterwards turns it white again.
  ASSERT_EQ(0, clear_component_bits(l.comps.black.records[0], &target.record(), 0, 0));
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(white_at(comb.record(), x, y), white_at(target.record(), x, y));
  ASSERT_EQ(0, set_component_bits(l.comps.black.records[0], &target.record(), 0, 0));
  EXPECT_TRUE(white_at(target.record(), 0, 4));
  TestImage gray(8, 1, 16, 6);
  EXPECT_EQ(-9, set_component_bits(l.comps.black.records[0], &gray.record(), 0, 0));
}

TEST(Components, PaintMaskColour) {
  TestImage mask(1, 1, 4, 2, 0, 0x00);
  set_pixel_bit(mask.record(), 1, 1, true);
  const uint8_t colour[3] = {7, 8, 9};
  TestImage rgb(32, 4, 4, 2, 0, 0);
  // The colour is copied in sample order where the mask is white, and the fourth sample of a
  // 32-bit pixel is left alone.
  paint_mask_color(mask.record(), colour, &rgb.record());
  EXPECT_EQ(7, sample_at(rgb.record(), 1, 1, 0));
  EXPECT_EQ(9, sample_at(rgb.record(), 1, 1, 2));
  EXPECT_EQ(0, sample_at(rgb.record(), 1, 1, 3));
  EXPECT_EQ(0, sample_at(rgb.record(), 0, 1, 0));
  // This picture is 5 wide against the mask's 4 and has another depth, so it must stay unpainted.
  TestImage other(8, 1, 5, 2, 0, 0);
  paint_mask_color(mask.record(), colour, &other.record());
  EXPECT_EQ(0, sample_at(other.record(), 1, 1));
}

// The mask built the plain way, pixel by pixel and by labelled components:
// the reference the fast builder must match bit for bit.
void invert_mask(image_record& m) {
  // Flips whole bytes, including any unused bits at the end of a row. Two calls cancel out, so a
  // black operation placed between them acts on white.
  for (int32_t y = 0; y < m.height; ++y)
    for (int32_t i = 0; i < m.bytes_per_row; ++i) m.rows[y][i] = static_cast<uint8_t>(~m.rows[y][i]);
}

// White means background. The steps depend on their order: classify pixels, grow white by one,
// drop white components that do not reach the border, grow the rest by d, then apply the optional
// picture rule. Passing on ASSERT failures requires the void return type.
void reference_mask(int32_t stripe_test, int32_t d, const image_record& image, const uint8_t* low,
                    const uint8_t* high, int32_t percentage, image_record& m) {
  const int32_t w = image.width, h = image.height;
  const bool gray = image.bits_per_pixel == 8;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      bool in = true, zero = true;
      for (int32_t c = 0; c < (gray ? 1 : 3); ++c) {
        const uint8_t v = sample_at(image, x, y, c);
        in = in && low[c] <= v && v <= high[c];
        zero = zero && v == 0;
      }
      // A frame two pixels wide is forced white, which joins everything reaching the edge into the
      // border component. On pages up to 4 pixels wide or high this covers every pixel.
      const bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      set_pixel_bit(m, x, y, in || zero || frame);
    }
  invert_mask(m);
  // Growing white by one pixel joins areas up to two black pixels apart: columns 5 and 8 grow to 6
  // and 7, which touch.
  ASSERT_EQ(0, dilate_black_3x3(&m, nullptr));
  invert_mask(m);
  run_lists runs;
  init_run_lists(&runs);
  component_list comps;
  init_component_list(&comps);
  ASSERT_EQ(0, build_run_lists(m, &runs));
  ASSERT_EQ(0, label_components(m, runs.white.count, 0, runs.white.count, runs.white.runs, runs.white.row_index, 1,
                                &comps.white));
  // These pointers refer to entries of comps, so the component list must outlive the growing loop
  // below.
  std::vector<const component_record*> kept;
  for (int32_t c = 0; c < comps.white.count; ++c) {
    const component_record& r = comps.white.records[c];
    // The condition holds only for a component touching the first or last row or column. The
    // others are enclosed in the page and turn black.
    if (r.min_x < 1 || r.max_x >= w - 1 || r.min_y < 1 || r.max_y >= h - 1) kept.push_back(&r);
    else clear_component_bits(r, &m, 0, 0);
  }
  // Growing reads the recorded runs rather than the mask, so pixels added for one component do not
  // spread again. It waits until all enclosed components are cleared, since a later clearing could
  // erase grown pixels.
  for (int32_t k = 0; k < (d >= 1 ? static_cast<int32_t>(kept.size()) : 0); ++k)
    for (int32_t i = 0; i < kept[k]->run_count; ++i) {
      const bitonal_run& run = kept[k]->runs[i];
      // Each run spreads d pixels in every direction, diagonals included. With d = 2, a run in row
      // 10 from column 4 to 6 fills rows 8 to 12, columns 2 to 8, cut at the image edges.
      for (int32_t y = std::max(run.row - d, 0); y <= std::min(run.row + d, h - 1); ++y)
        set_row_bits(&m, y, std::max(run.first_x - d, 0), std::min(run.last_x + d, w - 1));
    }
  free_component_list(&comps);
  free_run_lists(&runs);
  if (stripe_test != 1) return;
  ASSERT_EQ(0, build_run_lists(m, &runs));
  int64_t stripe_rows = 0, total = 0;
  // Half an inch at the top and bottom is skipped. At 20 dpi that is 10 rows each, so a page 64
  // rows high is examined from row 10 to 53.
  for (int32_t y = m.y_dpi / 2; y < h - m.y_dpi / 2; ++y) {
    int32_t count = 0;
    // row_index[y] to row_index[y + 1] bounds the runs of row y. At 20 dpi a run counts when
    // last_x - first_x exceeds 2, that is from 4 pixels on.
    for (int32_t i = runs.black.row_index[y]; i < runs.black.row_index[y + 1]; ++i)
      count += runs.black.runs[i].last_x - runs.black.runs[i].first_x > m.x_dpi / 10;
    if (runs.black.row_index[y + 1] - runs.black.row_index[y] > 1 && count >= 2) {
      ++stripe_rows;
      total += count;
    }
  }
  free_run_lists(&runs);
  // More than x_dpi striped rows are needed, 21 or more at 20 dpi. Each such row adds at least 2
  // to total, so at 60 percent the second condition holds as well: 44 rows give 26 against at
  // least 88. The whole mask then turns black.
  if (stripe_rows > m.x_dpi && stripe_rows * percentage / 100 < total)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) set_pixel_bit(m, x, y, false);
}

// Page content for the comparison: samples drawn near the range's edges, or
// structures that reach the frame only through diagonal steps.
enum class Fill { kRandom, kSparse, kDiagonal, kStripes };

void fill_page(TestImage& page, Fill fill, uint32_t seed, const uint8_t* low, const uint8_t* high) {
  // The standard fixes the output of mt19937, so a seed gives the same page on every platform.
  std::mt19937 rng(seed);
  const int32_t channels = page.record().bits_per_pixel == 8 ? 1 : 3;
  const int32_t bytes = bytes_per_pixel(page.record());
  for (int32_t y = 0; y < page.height(); ++y)
    for (int32_t x = 0; x < page.width(); ++x) {
      bool in = false;
      switch (fill) {
        case Fill::kRandom: in = rng() % 2 == 0; break;
        case Fill::kSparse: in = rng() % 12 == 0; break;
        // Together the conditions leave single pixels where x and y are both multiples of 3, with
        // every fourth such column missing. Growing by one makes neighbouring pixels touch, while
        // the gap between columns 6 and 12 stays open.
        case Fill::kDiagonal: in = (x - y) % 3 == 0 && x % 3 == 0 && (x / 3) % 4 != 3; break;
        case Fill::kStripes: in = x % 12 < 5; break;
      }
      for (int32_t k = 0; k < bytes; ++k) {
        // The fourth byte of a 32-bit pixel borrows the limits of the third channel.
        const int32_t c = std::min(k, channels - 1);
        // Both limits and their outer neighbours probe the comparisons for off-by-one errors, and
        // 0 probes the rule for black pixels. The casts wrap: 0 - 1 becomes 255 and 255 + 1
        // becomes 0.
        const uint8_t edges[6] = {low[c], high[c], static_cast<uint8_t>(low[c] - 1), static_cast<uint8_t>(high[c] + 1),
                                  0, static_cast<uint8_t>(rng())};
        uint8_t v = edges[rng() % 6];
        if (fill != Fill::kRandom) v = in ? low[c] + (high[c] - low[c]) / 2 : static_cast<uint8_t>(high[c] + 40);
        set_sample(page.record(), x, y, k, v);
      }
    }
}

TEST(Components, ColourRangeMaskMatchesThePlainBuild) {
  const int32_t sizes[][2] = {{1, 1},  {1, 9},   {9, 1},   {2, 3},   {5, 5},   {7, 12},  {8, 8},   {9, 17},
                              {15, 4}, {16, 16}, {17, 33}, {31, 6},  {33, 20}, {63, 9},  {64, 64}, {65, 41},
                              {100, 60}, {131, 70}};
  const int32_t formats[][2] = {{8, 1}, {24, 3}, {32, 4}};
  const uint8_t ranges[][2][3] = {{{40, 40, 40}, {60, 60, 60}}, {{0, 10, 20}, {255, 200, 90}},
                                  {{90, 90, 90}, {30, 30, 30}}, {{128, 0, 5}, {128, 255, 250}}};
  // Guards the table itself: if no page triggered the picture rule, the comparison would pass
  // without having exercised it.
  int32_t cleared_as_picture = 0;
  uint32_t seed = 1;
  for (const auto& size : sizes)
    for (const auto& format : formats)
      for (const auto& range : ranges)
        for (Fill fill : {Fill::kRandom, Fill::kSparse, Fill::kDiagonal, Fill::kStripes}) {
          // A low resolution lets the picture rule act on these small pages.
          TestImage page(format[0], format[1], size[0], size[1], 0, 0xA5, 20, 20);
          fill_page(page, fill, ++seed, range[0], range[1]);
          for (int32_t d = 0; d <= 4; ++d)
            for (int32_t stripe = 0; stripe <= 1; ++stripe) {
              SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " bits " << format[0] << " range "
                                              << int(range[0][0]) << " fill " << int(fill) << " d " << d
                                              << " stripe " << stripe);
              TestImage expected(1, 1, size[0], size[1], 0, 0, 20, 20);
              reference_mask(stripe, d, page.record(), range[0], range[1], 60, expected.record());
              image_record mask{};
              ASSERT_EQ(0, build_color_range_mask(stripe, d, page.record(), range[0], range[1], 60, &mask));
              // The sizes are asserted first because the loops below read the mask over the whole
              // page area.
              ASSERT_EQ(size[0], mask.width);
              ASSERT_EQ(size[1], mask.height);
              bool all_black = true, same = true;
              for (int32_t y = 0; y < size[1]; ++y)
                for (int32_t x = 0; x < size[0]; ++x) {
                  same = same && white_at(mask, x, y) == white_at(expected.record(), x, y);
                  all_black = all_black && !white_at(mask, x, y);
                }
              // Results are gathered in flags so that the mask can be released before the check
              // and a mismatch reports once per mask, not per pixel.
              free_owned(mask);
              EXPECT_TRUE(same);
              // The forced frame otherwise keeps some white at the border, so an entirely black
              // mask is the mark of the picture rule.
              cleared_as_picture += stripe == 1 && all_black;
            }
        }
  // The table reaches the picture rule too.
  EXPECT_GT(cleared_as_picture, 0);
}

TEST(Components, ColourRangeMaskKeepsTheMarginAndDropsEnclosedHoles) {
  // Gray page 200 on a 40 x 40 image, scanner margin of value 50 along the
  // left side, and an enclosed hole of value 50 inside the page.
  TestImage gray(8, 1, 40, 40, 0, 0, 300, 300);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool margin = x < 6;
      // The hole grows to columns and rows 19 to 25, still far from the border, and is therefore
      // dropped.
      const bool hole = x >= 20 && x < 25 && y >= 20 && y < 25;
      set_sample(gray.record(), x, y, 0, (margin || hole) ? 50 : 200);
    }
  const uint8_t low[1] = {40}, high[1] = {60};
  image_record mask{};
  ASSERT_EQ(0, build_color_range_mask(0, 2, gray.record(), low, high, 50, &mask));
  EXPECT_TRUE(white_at(mask, 3, 20));    // margin: background
  // The margin ends at column 5, reaches 6 after the first growth and 8 after the distance, so 8
  // is the last white column.
  EXPECT_TRUE(white_at(mask, 8, 20));    // grown by one pixel and by the distance 2
  EXPECT_FALSE(white_at(mask, 10, 20));  // page
  EXPECT_FALSE(white_at(mask, 22, 22));  // enclosed hole is not background
  free_owned(mask);
  // A pixel of value 0 always counts as in range.
  TestImage dark(8, 1, 10, 10, 0, 0, 300, 300);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) set_sample(dark.record(), x, y, 0, 0);
  // Both limits are 60, so value 0 is out of range by comparison. The frame reaches only column 2
  // after growing, so white at (5, 5) must come from the zero rule.
  ASSERT_EQ(0, build_color_range_mask(0, 0, dark.record(), high, high, 50, &mask));
  EXPECT_TRUE(white_at(mask, 5, 5));
  free_owned(mask);
}

}  // namespace
