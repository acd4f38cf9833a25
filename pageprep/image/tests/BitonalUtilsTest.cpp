// Run measurement, counts, spans, fills, comparison and drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "TestImages.h"
#include "pageprep/BitonalUtils.h"
#include "pageprep/Drawing.h"
#include "pageprep/Fills.h"

namespace {

using namespace pageprep::testing;

// The limit is an absolute column, not a length: from column 20 with limit 100 the black run is 25
// long, because white starts again at 45.
TEST(BitonalUtils, MeasureRunsAgainstPixelCounting) {
  TestImage image(1, 1, 100, 1, 0, 0);
  for (int32_t x = 0; x < 100; ++x) set_pixel_bit(image.record(), x, 0, x < 20 || (x >= 45 && x < 70));
  uint8_t colour = 0;
  EXPECT_EQ(20, measure_bitonal_run(image.record(), 0, 0, 100, &colour));
  EXPECT_NE(0, colour);
  EXPECT_EQ(10, measure_bitonal_run(image.record(), 0, 0, 10, &colour));
  EXPECT_EQ(25, measure_bitonal_run(image.record(), 0, 20, 100, &colour));
  EXPECT_EQ(0, colour);
  // Column 100 is one past the row, so the run has length 0 even though the limit lies further on.
  EXPECT_EQ(0, measure_bitonal_run(image.record(), 0, 100, 200, &colour));
  // Every start and limit against counting pixel by pixel.
  TestImage random(1, 1, 70, 1, 0, 0);
  random.fill_random(3, 60);
  // Limit x + 1 allows a single pixel, 1000 lies past the width of 70, and 64 is no longer beyond
  // the start once x reaches 64, which must give 0.
  for (int32_t x = 0; x < 70; ++x)
    for (int32_t limit : {x + 1, x + 9, 64, 70, 1000}) {
      const bool white = white_at(random.record(), x, 0);
      int32_t n = 0;
      while (x + n < std::min(limit, 70) && white_at(random.record(), x + n, 0) == white) ++n;
      ASSERT_EQ(n, measure_bitonal_run(random.record(), 0, x, limit, &colour)) << x << " " << limit;
    }
}

TEST(BitonalUtils, MeasureRunOnGrayAndColour) {
  TestImage gray(8, 1, 4, 1);
  const uint8_t values[4] = {10, 20, 200, 210};
  for (int32_t x = 0; x < 4; ++x) set_sample(gray.record(), x, 0, 0, values[x]);
  // 7 is neither 0 nor 255, so a call that left the colour unwritten would show.
  uint8_t colour = 7;
  // The last argument is the threshold: 10 and 20 lie below 100 and form a run of colour 0, 200
  // and 210 form one of colour 255.
  EXPECT_EQ(2, measure_run(gray.record(), 0, 0, 100, &colour, 100));
  EXPECT_EQ(0, colour);
  EXPECT_EQ(2, measure_run(gray.record(), 0, 2, 100, &colour, 100));
  EXPECT_EQ(255, colour);
  TestImage rgb(24, 3, 3, 1);
  for (int32_t x = 0; x < 3; ++x) set_sample(rgb.record(), x, 0, 1, x < 2 ? 250 : 5);
  EXPECT_EQ(2, measure_run(rgb.record(), 0, 0, 100, &colour, 100));
}

TEST(BitonalUtils, BlackCountsAndSpans) {
  uint8_t table[256];
  build_black_count_table(table);
  EXPECT_EQ(8, table[0x00]);
  EXPECT_EQ(0, table[0xFF]);
  EXPECT_EQ(4, table[0x0F]);
  TestImage image(1, 1, 32, 3, 0, 0xFF);
  // 0x0F clears the upper four bits of the second byte, which makes pixels 8 to 11 of row 1 black.
  image.record().rows[1][1] = 0x0F;
  // Horizontal position and width count bytes, not pixels; otherwise a rectangle one unit wide and
  // one row high could not hold 4 black pixels.
  EXPECT_EQ(4, count_black_pixels_in_rect(image.record(), 1, 1, 1, 1));
  EXPECT_EQ(0, count_black_pixels_in_rect(image.record(), 2, 0, 1, 3));
  // The far corner is part of the rectangle and the rest is clipped, so columns 0 to 11 turn black
  // in all three rows.
  fill_bitonal_rect(&image.record(), -5, 0, 11, 100, 0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(x > 11, white_at(image.record(), x, y));
  set_row_bits(&image.record(), 2, 3, 9);
  for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(x > 11 || (x >= 3 && x <= 9), white_at(image.record(), x, 2));
}

TEST(Fills, RectangleDecidesBitonalColourAbove128) {
  for (auto [red, white] : {std::pair{128, false}, {129, true}}) {
    TestImage image(1, 1, 16, 4, 0, white ? 0x00 : 0xFF);
    // Green and blue are 0, so red alone decides: an average would be 43 for red 129 and would
    // give black.
    fill_rectangle(&image.record(), 2, 1, 5, 2, static_cast<uint8_t>(red), 0, 0);
    EXPECT_EQ(white, white_at(image.record(), 3, 1));
    EXPECT_EQ(!white, white_at(image.record(), 6, 1));
  }
  TestImage rgb(24, 3, 4, 4, 0, 0);
  fill_rectangle(&rgb.record(), -3, -3, 1, 1, 30, 20, 10);
  // The colour is passed as red, green, blue but stored blue first, so sample 0 holds 10 and
  // sample 2 holds 30.
  EXPECT_EQ(10, sample_at(rgb.record(), 1, 1, 0));
  EXPECT_EQ(30, sample_at(rgb.record(), 1, 1, 2));
  EXPECT_EQ(0, sample_at(rgb.record(), 2, 2, 0));
}

TEST(Fills, NoiseStaysInRangeAndZeroNoiseIsPlain) {
  std::srand(7);
  TestImage gray(8, 1, 30, 30);
  const uint8_t base[3] = {250, 0, 0};
  uint8_t noise[3] = {20, 0, 0};
  fill_rectangle_with_noise(&gray.record(), 0, 0, 29, 29, base, noise);
  bool varied = false;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const int32_t v = sample_at(gray.record(), x, y);
      // 250 + 20 has to stop at 255; a sum that wrapped would store 270 as 14 and fail this lower
      // bound.
      ASSERT_GE(v, 230);
      ASSERT_LE(v, 255);
      varied = varied || v != 250;
    }
  EXPECT_TRUE(varied);
  TestImage rgb(24, 3, 5, 5);
  const uint8_t colour[3] = {1, 2, 3};
  uint8_t mixed[3] = {5, 0, 5};
  fill_rectangle_with_noise(&rgb.record(), 0, 0, 4, 4, colour, mixed);
  // One zero amplitude switches the noise off for all channels, and the call writes that back into
  // the caller's array.
  EXPECT_EQ(0, mixed[0] + mixed[1] + mixed[2]);
  EXPECT_EQ(3, sample_at(rgb.record(), 4, 4, 2));
}

TEST(Fills, DiscOfDiameterFive) {
  TestImage gray(8, 1, 11, 11, 0, 0);
  fill_disc_with_noise(&gray.record(), 5, 5, 5, 200, 0, 0, 0, 0, 0);
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 11; ++x) {
      const int32_t dy = std::abs(y - 5), dx = std::abs(x - 5);
      // Diameter 5 gives three rows of five pixels and a single pixel at the top and bottom, 17 in
      // all.
      const bool inside = dy <= 2 && dx <= (dy == 2 ? 0 : 2);
      ASSERT_EQ(inside ? 200 : 0, sample_at(gray.record(), x, y)) << x << "," << y;
    }
  TestImage bitonal(1, 1, 11, 11, 0, 0xFF);
  fill_disc_with_noise(&bitonal.record(), 0, 0, 5, 0, 0, 0, 0, 0, 0);
  EXPECT_FALSE(white_at(bitonal.record(), 0, 0));
  EXPECT_TRUE(white_at(bitonal.record(), 3, 0));
}

TEST(Fills, ComparePixels) {
  const uint8_t a[3] = {100, 50, 50}, b[3] = {104, 50, 50};
  EXPECT_EQ(1, compare_pixels(1, a, a, 5));
  EXPECT_EQ(2, compare_pixels(1, a, b, 5));
  // The tolerance is exclusive: a difference of 4 is close (2) under tolerance 5 but different (3)
  // under tolerance 4.
  EXPECT_EQ(3, compare_pixels(1, a, b, 4));
  EXPECT_EQ(2, compare_pixels(3, a, b, 5));
  EXPECT_EQ(-1, compare_pixels(4, a, b, 5));
}

TEST(Drawing, HorizontalLineIsClippedToTheImage) {
  TestImage rgb(24, 3, 100, 20, 0, 0);
  draw_line_by_x(&rgb.record(), 0, 10, -5, 1000, 9, 8, 7, 0);
  for (int32_t x = 0; x < 100; ++x) {
    ASSERT_EQ(7, sample_at(rgb.record(), x, 10, 0));
    ASSERT_EQ(9, sample_at(rgb.record(), x, 10, 2));
    ASSERT_EQ(0, sample_at(rgb.record(), x, 9, 0));
  }
  TestImage dotted(24, 3, 40, 5, 0, 0);
  draw_line_by_y(&dotted.record(), 0, 3, 2, 3, 1, 1, 1, 1);
  // The line at y = 2, dots every fourth row from 0 up to it and from its end (3) on.
  for (int32_t y = 0; y < 5; ++y) EXPECT_EQ(y == 0 || y == 2 || y == 3 ? 1 : 0, sample_at(dotted.record(), 3, y, 0)) << y;
}

TEST(Drawing, GrayPicturesTakeOneByteAPixel) {
  // A line to the last pixel of the last row of a gray image writes only
  // that byte: the row padding and the bytes after the block stay as they were.
  TestImage gray(8, 1, 8, 2, 0, 0x55);
  // The end column 8 is exclusive, and a gray image takes the first colour value, 200.
  draw_line_by_x(&gray.record(), 0, 1, 0, 8, 200, 100, 50, 0);
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(200, sample_at(gray.record(), x, 1));
  EXPECT_EQ(0x55, gray.record().rows[1][8]);  // past the pixels (block end + 1 guard byte)
  // Reach 1 around (7, 1) spans columns 6 to 8 and rows 0 to 2; column 8 and row 2 lie outside and
  // must be clipped.
  draw_square_marker(&gray.record(), 7, 1, 1, 90, 1, 2);
  EXPECT_EQ(90, sample_at(gray.record(), 7, 1));
  EXPECT_EQ(90, sample_at(gray.record(), 6, 0));
  EXPECT_EQ(0x55, gray.record().rows[1][8]);
  TestImage bitonal(1, 1, 8, 3, 0, 0xFF);
  draw_square_marker(&bitonal.record(), 1, 1, 1, 10, 0, 0);
  EXPECT_FALSE(white_at(bitonal.record(), 2, 2));
  EXPECT_TRUE(white_at(bitonal.record(), 3, 2));
}

}  // namespace
