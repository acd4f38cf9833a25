// DPI squaring and colour planes: the worked cases.
#include <gtest/gtest.h>

#include "TestImages.h"
#include "pageprep/DpiSquare.h"

namespace {

using namespace pageprep::testing;

// Each output row is the area-weighted mean of the source rows it covers. In units of 1/300, a
// source row is 300 high and an output row 200. Output row 1 spans 200 to 400, so it takes 100
// from source row 0 and 100 from row 1, while row 2 spans 400 to 600 and lies wholly in row 1. Two
// source rows thus make three output rows, and 100 rows make 150.
TEST(DpiSquare, GrayRowsAt300By200) {
  TestImage gray(8, 1, 4, 100, 0, 0, 300, 200);
  gray.fill_random(3);
  image_record out{};
  ASSERT_EQ(0, square_image_dpi(gray.record(), &out));
  EXPECT_EQ(150, out.height);
  EXPECT_EQ(300, out.x_dpi);
  EXPECT_EQ(300, out.y_dpi);
  for (int32_t x = 0; x < 4; ++x) {
    auto s = [&](int32_t y) { return static_cast<int32_t>(sample_at(gray.record(), x, y)); };
    // Row 0 covers 0 to 200, all inside source row 0, so it must come out unchanged, without
    // rounding loss.
    EXPECT_EQ(s(0), sample_at(out, x, 0));
    EXPECT_EQ((s(0) * 100 + s(1) * 100) / 200, sample_at(out, x, 1));
    EXPECT_EQ(s(1), sample_at(out, x, 2));
  }
  free_owned(out);
}

// When one resolution is exactly twice the other, squaring comes down to doubling: output index i
// takes source index i / 2, whether along rows or along columns.
TEST(DpiSquare, RowsRepeatAt200By100AndColumnsDouble) {
  for (int32_t bits : {8, 1}) {
    TestImage image(bits, 1, 9, 6, 0, 0, 200, 100);
    image.fill_random(4, 50);
    image_record out{};
    ASSERT_EQ(0, square_image_dpi(image.record(), &out));
    // 6 rows * 200 / 100 = 12; the 9 columns already have the higher resolution and stay.
    ASSERT_EQ(12, out.height);
    // Both sides are reduced to a bool so that one assertion serves both depths: a 1-bit pixel
    // counts by being white, a gray sample by being nonzero.
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 9; ++x)
        ASSERT_EQ(bits == 1 ? white_at(image.record(), x, y / 2) : sample_at(image.record(), x, y / 2) != 0,
                  bits == 1 ? white_at(out, x, y) : sample_at(out, x, y) != 0);
    free_owned(out);
  }
  // The lower resolution is now the horizontal one, so the width grows from 5 to 10 and the height
  // stays at 2.
  TestImage rgb(24, 3, 5, 2, 0, 0, 100, 200);
  rgb.fill_random(6);
  image_record out{};
  ASSERT_EQ(0, square_image_dpi(rgb.record(), &out));
  EXPECT_EQ(10, out.width);
  EXPECT_EQ(200, out.x_dpi);
  EXPECT_EQ(sample_at(rgb.record(), 0, 1, 2), sample_at(out, 0, 1, 2));
  // At exactly twice the resolution one of the two weights is always 0:
  // output column 1 takes source column 0 with weight 100.
  EXPECT_EQ(sample_at(rgb.record(), 0, 1, 2), sample_at(out, 1, 1, 2));
  // Output column 2 is the first to take source column 1, as 2 / 2 = 1.
  EXPECT_EQ(sample_at(rgb.record(), 1, 1, 0), sample_at(out, 2, 1, 0));
  free_owned(out);
  // The 1-bit case of column doubling. The 12 output pixels end in the middle of a byte, so the
  // last partial byte is checked too.
  TestImage tall(1, 1, 6, 4, 0, 0, 100, 200);
  tall.fill_random(7, 50);
  // The record is used again after free_owned, so the call has to accept it in the state in which
  // free_owned leaves it.
  ASSERT_EQ(0, square_image_dpi(tall.record(), &out));
  EXPECT_EQ(12, out.width);
  EXPECT_EQ(4, out.height);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 12; ++x) ASSERT_EQ(white_at(tall.record(), x / 2, y), white_at(out, x, y));
  free_owned(out);
}

TEST(DpiSquare, EqualResolutionsAndRefusals) {
  TestImage gray(8, 1, 4, 4, 0, 0, 300, 300);
  image_record out{};
  // Equal resolutions give the positive code 3, unlike the negative refusals below. The output
  // gets no pixels, so a caller has to go on with the source image, and there is nothing to free.
  EXPECT_EQ(3, square_image_dpi(gray.record(), &out));
  EXPECT_EQ(nullptr, out.pixels);
  TestImage wide(8, 1, 4, 4, 0, 0, 300, 200);
  EXPECT_EQ(-6, replicate_rows_1bit(wide.record(), &out));
  // Here the depth is right but the vertical resolution is already the higher one, so there are no
  // rows to repeat; the code differs from the one for a wrong depth.
  TestImage bitonal(1, 1, 4, 4, 0, 0, 200, 300);
  EXPECT_EQ(-3, replicate_rows_1bit(bitonal.record(), &out));
  // The new height is height * x_dpi / y_dpi, so a zero resolution must be refused before it
  // becomes a divisor.
  TestImage zero(8, 1, 4, 4, 0, 0, 300, 0);
  EXPECT_EQ(-9, square_image_dpi(zero.record(), &out));
}

TEST(ColourPlanes, SplitAndInterleave) {
  TestImage rgb(32, 4, 5, 3, 0, 0);
  rgb.fill_random(9);
  TestImage p0(8, 1, 5, 3), p1(8, 1, 5, 3), p2(8, 1, 5, 3);
  ASSERT_EQ(0, split_color_planes(rgb.record(), &p0.record(), &p1.record(), &p2.record()));
  EXPECT_EQ(sample_at(rgb.record(), 4, 2, 2), sample_at(p2.record(), 4, 2));
  TestImage back(32, 4, 5, 3, 0, 0);
  ASSERT_EQ(0, interleave_planes(p0.record(), p1.record(), p2.record(), &back.record()));
  // Only the three colour samples make the round trip through the planes. The fourth sample of the
  // 32-bit pixel is left out of the comparison.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(sample_at(rgb.record(), x, y, k), sample_at(back.record(), x, y, k));
  // The outer planes have half the size, rounded down: 5 x 3 becomes 2 x 1. The middle plane p1
  // keeps the full size and still holds the samples from the split above.
  TestImage h0(8, 1, 2, 1), h2(8, 1, 2, 1);
  h0.fill_random(1);
  h2.fill_random(2);
  TestImage half(24, 3, 5, 3, 0, 0);
  ASSERT_EQ(0, interleave_planes_half(h0.record(), p1.record(), h2.record(), &half.record()));
  // Pixel (4, 2) halves to (2, 1), which is outside a 2 x 1 plane, so the last column and row, (1,
  // 0), are used instead.
  EXPECT_EQ(sample_at(h0.record(), 1, 0), sample_at(half.record(), 4, 2, 0));  // clamped to the half plane
  // Pixel (3, 1) halves to (1, 0), which is inside the plane and needs no clamping.
  EXPECT_EQ(sample_at(h2.record(), 1, 0), sample_at(half.record(), 3, 1, 2));
  EXPECT_EQ(sample_at(p1.record(), 3, 1), sample_at(half.record(), 3, 1, 1));
}

}  // namespace
