// Component measures, painting and the colour-range mask.
#include <gtest/gtest.h>

#include <vector>

#include "TestImages.h"
#include "pageprep/Components.h"

namespace {

using namespace pageprep::testing;

// Labels the black components of an image (eight-connected).
struct Labelled {
  run_lists runs{};
  component_list comps{};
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
  TestImage bar(1, 1, 20, 5, 0, 0xFF);
  for (int32_t x = 2; x < 12; ++x) set_pixel_bit(bar.record(), x, 2, false);
  Labelled l(bar.record());
  ASSERT_EQ(1, l.comps.black.count);
  double ratio = -1;
  EXPECT_NEAR(0.0, component_principal_axis(l.comps.black.records[0], &ratio), 1e-9);
  EXPECT_NEAR(0.0, ratio, 1e-12);
  const int16_t ys[1] = {3}, xs[1] = {4};
  principal_axis_angle(ys, xs, 1, &ratio);
  EXPECT_EQ(1.0, ratio);
  // A vertical bar through the point form.
  const int16_t vy[4] = {0, 1, 2, 3}, vx[4] = {5, 5, 5, 5};
  EXPECT_NEAR(90.0, principal_axis_angle(vy, vx, 4, &ratio), 1e-6);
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
  std::vector<int16_t> rows(6), columns(16);
  int16_t rows_over = 0, columns_over = 0;
  ASSERT_EQ(0, component_crossing_counts(l.comps.black.records[0], comb.record(), &rows_over, &columns_over,
                                         rows.data(), columns.data()));
  EXPECT_EQ(4, rows_over);    // rows 0..3 hold 5 runs
  EXPECT_EQ(0, columns_over);
  EXPECT_EQ(-1, component_crossing_counts(l.comps.black.records[0], comb.record(), &rows_over, &columns_over,
                                          nullptr, columns.data()));
  TestImage target(1, 1, 16, 6, 0, 0xFF);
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
  paint_mask_color(mask.record(), colour, &rgb.record());
  EXPECT_EQ(7, sample_at(rgb.record(), 1, 1, 0));
  EXPECT_EQ(9, sample_at(rgb.record(), 1, 1, 2));
  EXPECT_EQ(0, sample_at(rgb.record(), 1, 1, 3));
  EXPECT_EQ(0, sample_at(rgb.record(), 0, 1, 0));
  TestImage other(8, 1, 5, 2, 0, 0);
  paint_mask_color(mask.record(), colour, &other.record());
  EXPECT_EQ(0, sample_at(other.record(), 1, 1));
}

TEST(Components, ColourRangeMaskKeepsTheMarginAndDropsEnclosedHoles) {
  // Gray page 200 on a 40 x 40 image, scanner margin of value 50 along the
  // left side, and an enclosed hole of value 50 inside the page.
  TestImage gray(8, 1, 40, 40, 0, 0, 300, 300);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool margin = x < 6;
      const bool hole = x >= 20 && x < 25 && y >= 20 && y < 25;
      set_sample(gray.record(), x, y, 0, (margin || hole) ? 50 : 200);
    }
  const uint8_t low[1] = {40}, high[1] = {60};
  image_record mask{};
  ASSERT_EQ(0, build_color_range_mask(0, 2, gray.record(), low, high, 50, &mask));
  EXPECT_TRUE(white_at(mask, 3, 20));    // margin: background
  EXPECT_TRUE(white_at(mask, 8, 20));    // grown by one pixel and by the distance 2
  EXPECT_FALSE(white_at(mask, 10, 20));  // page
  EXPECT_FALSE(white_at(mask, 22, 22));  // enclosed hole is not background
  free_owned(mask);
  // A pixel of value 0 always counts as in range.
  TestImage dark(8, 1, 10, 10, 0, 0, 300, 300);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) set_sample(dark.record(), x, y, 0, 0);
  ASSERT_EQ(0, build_color_range_mask(0, 0, dark.record(), high, high, 50, &mask));
  EXPECT_TRUE(white_at(mask, 5, 5));
  free_owned(mask);
}

}  // namespace
