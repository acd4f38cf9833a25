// Dilation, erosion and the cleanup rules on the worked cases.
#include <gtest/gtest.h>

#include <vector>

#include "TestImages.h"
#include "pageprep/BitonalCleanup.h"
#include "pageprep/BitonalMorphology.h"

namespace {

using namespace pageprep::testing;

using Points = std::vector<std::pair<int32_t, int32_t>>;

void paint_black(TestImage& image, const Points& points) {
  for (auto [x, y] : points) set_pixel_bit(image.record(), x, y, false);
}

int32_t black_count(const image_record& r) {
  int32_t n = 0;
  for (int32_t y = 0; y < r.height; ++y)
    for (int32_t x = 0; x < r.width; ++x) n += !white_at(r, x, y);
  return n;
}

TEST(Morphology, DilationAgainstTheNeighbourhoodRule) {
  TestImage image(1, 1, 37, 12, 1, 0xFF);
  image.fill_random(8, 92);
  TestImage copy(1, 1, 37, 12, 1, 0xFF);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 37; ++x) set_pixel_bit(copy.record(), x, y, white_at(image.record(), x, y));
  ASSERT_EQ(0, dilate_black_3x3(&image.record(), nullptr));
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 37; ++x) {
      bool black = false;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t sx = x + dx, sy = y + dy;
          if (sy >= 1 && sy <= 10 && sx >= 0 && sx < 37 && !white_at(copy.record(), sx, sy)) black = true;
        }
      ASSERT_EQ(!black, white_at(image.record(), x, y)) << x << "," << y;
    }
  TestImage top(1, 1, 8, 4, 0, 0xFF);
  paint_black(top, {{3, 0}});
  ASSERT_EQ(0, dilate_black_3x3(&top.record(), nullptr));
  EXPECT_EQ(0, black_count(top.record()));
}

TEST(Morphology, ErosionAgainstTheNeighbourhoodRule) {
  TestImage image(1, 1, 21, 9, 0, 0xFF);
  image.fill_random(2, 15);
  TestImage copy(1, 1, 21, 9, 0, 0xFF);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 24; ++x) set_pixel_bit(copy.record(), x, y, white_at(image.record(), x, y));
  TestImage out(1, 1, 21, 9, 0, 0xFF);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t i = 0; i < out.record().bytes_per_row; ++i) out.record().rows[y][i] = image.record().rows[y][i];
  ASSERT_EQ(0, erode_black_3x3(&image.record(), &out.record()));
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 21; ++x) {
      bool white = white_at(copy.record(), x, y);
      if (!white && y >= 1 && y <= 7)
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && white_at(copy.record(), x + dx, y + dy)) white = true;
      ASSERT_EQ(white, white_at(out.record(), x, y)) << x << "," << y;
    }
}

TEST(Cleanup, IsolatedPixels) {
  for (int32_t eight : {0, 1}) {
    TestImage image(1, 1, 16, 12, 0, 0xFF);
    paint_black(image, {{5, 5}, {0, 7}});
    remove_isolated_pixels(&image.record(), eight, nullptr);
    EXPECT_TRUE(white_at(image.record(), 5, 5)) << eight;
    EXPECT_FALSE(white_at(image.record(), 0, 7)) << eight;
  }
  // The rectangle limits the rows: a pixel outside it stays.
  TestImage image(1, 1, 16, 12, 0, 0xFF);
  paint_black(image, {{5, 5}, {5, 9}});
  const int32_t rect[4] = {0, 0, 15, 8};
  remove_isolated_pixels(&image.record(), 1, rect);
  EXPECT_TRUE(white_at(image.record(), 5, 5));
  EXPECT_FALSE(white_at(image.record(), 5, 9));
}

TEST(Cleanup, TwoPixelSpecks) {
  struct Case {
    Points black;
    int32_t eight;
    int32_t left;
  };
  const std::vector<Case> cases = {
      {{{5, 5}, {6, 6}}, 1, 0},                  // diagonal pair
      {{{5, 5}, {6, 5}, {5, 6}, {6, 6}}, 1, 0},  // 2 x 2 square
      {{{5, 5}, {6, 5}, {5, 6}, {6, 6}}, 0, 0},
      {{{5, 5}, {6, 5}, {7, 5}}, 1, 3},          // 3-pixel run is not a candidate
      {{{5, 5}, {6, 5}, {7, 5}}, 0, 3},
  };
  for (const Case& c : cases) {
    TestImage image(1, 1, 16, 12, 0, 0xFF);
    paint_black(image, c.black);
    remove_two_pixel_specks(&image.record(), c.eight, nullptr);
    EXPECT_EQ(c.left, black_count(image.record()));
  }
  TestImage image(1, 1, 32, 12, 0, 0xFF);
  paint_black(image, {{5, 5}, {20, 8}, {21, 8}});
  std::vector<speck_cell> cells(4, speck_cell{0, 9999, -1, 9999, -1});
  int32_t count = 0;
  remove_two_pixel_specks_counted(&image.record(), 1, &count, cells.data(), 16, 2);
  EXPECT_EQ(2, count);
  EXPECT_EQ(1, cells[0].count);
  EXPECT_EQ(5, cells[0].min_x);
  EXPECT_EQ(1, cells[1].count);
  EXPECT_EQ(20, cells[1].max_x);
  EXPECT_EQ(0, black_count(image.record()));
}

TEST(Cleanup, BumpsAndNotchesOfASquare) {
  TestImage bump(1, 1, 24, 20, 0, 0xFF);
  for (int32_t y = 5; y < 15; ++y)
    for (int32_t x = 5; x < 15; ++x) set_pixel_bit(bump.record(), x, y, false);
  set_pixel_bit(bump.record(), 10, 4, false);
  whiten_pattern_pixels(&bump.record());
  EXPECT_TRUE(white_at(bump.record(), 10, 4));
  EXPECT_EQ(100, black_count(bump.record()));
  for (bool loose : {false, true}) {
    TestImage notch(1, 1, 24, 20, 0, 0xFF);
    for (int32_t y = 5; y < 15; ++y)
      for (int32_t x = 5; x < 15; ++x) set_pixel_bit(notch.record(), x, y, false);
    set_pixel_bit(notch.record(), 10, 5, true);
    ASSERT_EQ(0, loose ? close_bitonal_gaps(&notch.record()) : fill_bitonal_gaps(&notch.record()));
    EXPECT_FALSE(white_at(notch.record(), 10, 5));
    EXPECT_EQ(100, black_count(notch.record()));
  }
}

}  // namespace
