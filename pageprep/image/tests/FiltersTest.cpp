// Edge image and smoothing: worked cases and both smoothing forms against
// the plain two-pass rule on every width from 1 to 70.
#include <gtest/gtest.h>

#include <vector>

#include "TestImages.h"
#include "internal/SmoothingRows.h"
#include "pageprep/EdgeFilter.h"
#include "pageprep/Smoothing.h"

namespace {

using namespace pageprep::testing;

// The output is 255 minus the largest difference found, so a flat image gives 255 - 0 = 255 for
// each colour sample.
TEST(EdgeFilter, ConstantImageIsWhiteWhereComputed) {
  for (int32_t bits : {8, 24, 32}) {
    TestImage image(bits, bits / 8, 9, 6);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 9; ++x)
        for (int32_t k = 0; k < bits / 8; ++k) set_sample(image.record(), x, y, k, 77);
    // No byte lies below 0 or above 255, so these bounds add nothing and only the neighbour
    // differences count.
    const uint8_t low[4] = {0, 0, 0, 0}, high[4] = {255, 255, 255, 255};
    image_record out{};
    ASSERT_EQ(0, neighbour_difference_filter(image.record(), low, high, &out));
    EXPECT_EQ(image.record().bits_per_pixel, out.bits_per_pixel);
    // The outermost rows and columns lack a neighbour on one side and are not compared; neither is
    // the fourth sample of a 32-bit pixel.
    for (int32_t y = 1; y < 5; ++y)
      for (int32_t x = 1; x < 8; ++x)
        for (int32_t k = 0; k < 3 && k < bits / 8; ++k) ASSERT_EQ(255, sample_at(out, x, y, k));
    free_owned(out);
  }
}

TEST(EdgeFilter, LargestDifferenceAndBounds) {
  TestImage image(8, 1, 3, 3);
  // The centre, 100, differs from its upper, left, right and lower neighbours by 0, 10, 30 and 5,
  // so 30 wins. The corners are 0 and would give a difference of 100, so the expected 225 also
  // proves that diagonal neighbours are not looked at.
  const uint8_t values[3][3] = {{0, 100, 0}, {90, 100, 130}, {0, 95, 0}};
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) set_sample(image.record(), x, y, 0, values[y][x]);
  const uint8_t low[1] = {0}, high[1] = {255};
  image_record out{};
  ASSERT_EQ(0, neighbour_difference_filter(image.record(), low, high, &out));
  EXPECT_EQ(255 - 30, sample_at(out, 1, 1));
  // The distance below the low bound competes with the neighbour differences: 160 - 100 = 60 beats
  // 30, which gives 255 - 60 = 195.
  const uint8_t tight_low[1] = {160}, tight_high[1] = {255};
  ASSERT_EQ(0, neighbour_difference_filter(image.record(), tight_low, tight_high, &out));
  EXPECT_EQ(255 - 60, sample_at(out, 1, 1));  // below the low bound by 60
  free_owned(out);
  TestImage bitonal(1, 1, 8, 8);
  EXPECT_EQ(-6, neighbour_difference_filter(bitonal.record(), low, high, &out));
}

TEST(Smoothing, VectorFormEqualsPlainTwoPassOnEveryWidth) {
  for (int32_t width = 1; width <= 70; ++width)
    for (int32_t extra : {0, 1, 3}) {
      TestImage image(8, 1, width, 9, extra);
      // Widths stay below 100, so each pair of width and extra gets a seed of its own; width 5
      // with extra 1 gives 105.
      image.fill_random(static_cast<uint32_t>(width + 100 * extra));
      TestImage plain(8, 1, width, 9, extra);
      TestImage vector(8, 1, width, 9, extra);
      const int32_t bpr = image.record().bytes_per_row;
      // The flag picks the form: false runs the plain loops and true the vector ones, on the same
      // source and into separate outputs.
      ASSERT_EQ(0, pageprep::detail::smooth_two_pass_with(false, image.record().rows, plain.record().rows, width, 9, bpr));
      ASSERT_EQ(0, pageprep::detail::smooth_two_pass_with(true, image.record().rows, vector.record().rows, width, 9, bpr));
      for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < width; ++x) ASSERT_EQ(sample_at(plain.record(), x, y), sample_at(vector.record(), x, y));
      // The rule itself, at an inner pixel.
      if (width >= 16 && bpr / 8 * 8 - 2 >= 5) {
        // The column pass comes first and each pass drops its fraction, so the order and the
        // double shift are part of the rule. With weighted column sums 7, 7 and 11 the first pass
        // gives 1, 1 and 2, and the second (1 + 2 + 2) >> 2 = 1. A single division would give (7 +
        // 14 + 11) / 16 = 2.
        auto s = [&](int32_t x, int32_t y) { return static_cast<int32_t>(sample_at(image.record(), x, y)); };
        auto v = [&](int32_t x) { return (s(x, 3) + 2 * s(x, 4) + s(x, 5)) >> 2; };
        EXPECT_EQ((v(4) + 2 * v(5) + v(6)) >> 2, sample_at(plain.record(), 5, 4));
      }
    }
}

// The weights add up to 4 in each of two passes or to 16 in one, so a constant 123 survives
// without rounding loss. Copied border pixels have the same value, which is why the whole image
// can be compared here.
TEST(Smoothing, ConstantImageStaysTheSameInBothForms) {
  for (auto [bits, width] : {std::pair{8, 40}, {8, 10}, {24, 12}, {32, 12}}) {
    TestImage image(bits, bits / 8, width, 8);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < width; ++x)
        for (int32_t k = 0; k < bits / 8; ++k) set_sample(image.record(), x, y, k, 123);
    TestImage out(bits, bits / 8, width, 8);
    ASSERT_EQ(0, smooth_image_3x3(image.record(), &out.record()));
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < width; ++x)
        for (int32_t k = 0; k < 3 && k < bits / 8; ++k) ASSERT_EQ(123, sample_at(out.record(), x, y, k));
  }
}

TEST(Smoothing, OnePassFormOnColour) {
  TestImage image(24, 3, 7, 7);
  image.fill_random(9);
  TestImage out(24, 3, 7, 7);
  ASSERT_EQ(0, smooth_image_3x3(image.record(), &out.record()));
  // Reads the second sample of each pixel, so a step of one byte instead of three between
  // neighbours would show up.
  auto s = [&](int32_t x, int32_t y) { return static_cast<int32_t>(sample_at(image.record(), x, y, 1)); };
  // The colour form adds all nine products before dividing, so the fraction is dropped once and
  // not twice as in the two-pass form.
  const int32_t sum = s(2, 2) + 2 * s(3, 2) + s(4, 2) + 2 * s(2, 3) + 4 * s(3, 3) + 2 * s(4, 3) + s(2, 4) +
                      2 * s(3, 4) + s(4, 4);
  EXPECT_EQ(sum / 16, sample_at(out.record(), 3, 3, 1));
  // Column 1 has neighbours on both sides and is still copied, so the untouched border is wider
  // than the 3 x 3 window alone would need.
  EXPECT_EQ(sample_at(image.record(), 1, 3, 1), sample_at(out.record(), 1, 3, 1));  // outer columns copied
  TestImage bitonal(1, 1, 8, 8);
  TestImage bitonal_out(1, 1, 8, 8);
  EXPECT_EQ(-9, smooth_image_3x3(bitonal.record(), &bitonal_out.record()));
}

}  // namespace

#include "internal/EdgeFilterRows.h"

namespace {

TEST(EdgeFilter, VectorRowsEqualPlainRowsOnEveryWidth) {
  // Each channel has different bounds, so a vector form that applied them to the wrong channel
  // would give other values. They are also narrow enough for random samples to fall outside them.
  const uint8_t low[4] = {30, 60, 90, 0}, high[4] = {220, 200, 180, 255};
  for (int32_t step : {1, 3, 4})
    for (int32_t width = 1; width <= 70; ++width) {
      TestImage image(step * 8, step, width, 3, width % 2);
      image.fill_random(static_cast<uint32_t>(width * step));
      const size_t bytes = static_cast<size_t>(image.record().bytes_per_row);
      // Both rows start with the same filler. Only inner pixels and at most three channels are
      // compared, so what a form leaves in the other bytes does not matter.
      std::vector<uint8_t> plain(bytes, 0x11), vector(bytes, 0x11);
      const image_record& r = image.record();
      pageprep::detail::edge_row_plain(r.rows[0], r.rows[1], r.rows[2], plain.data(), width, step, low, high);
      pageprep::detail::edge_row_sse2(r.rows[0], r.rows[1], r.rows[2], vector.data(), width, step, low, high);
      // For widths 1 and 2 there is no inner pixel and the loop compares nothing, but both forms
      // have still been run on such short rows.
      for (int32_t x = 1; x + 1 < width; ++x)
        for (int32_t c = 0; c < 3 && c < step; ++c)
          ASSERT_EQ(plain[step * x + c], vector[step * x + c]) << "step " << step << " width " << width << " x " << x;
    }
}

}  // namespace

namespace {

// Unlike the edge rows above, this compares all pixels, so both forms must also treat the border
// rows and columns alike. Widths up to 70 leave remainders of many lengths after the last full
// register.
TEST(Smoothing, OnePassVectorRowsEqualPlainRowsOnEveryWidth) {
  for (int32_t step : {1, 3, 4})
    for (int32_t width = 1; width <= 70; ++width) {
      // Odd widths get one unit of extra row space, so the row size does not follow from the width
      // alone.
      TestImage image(step * 8, step, width, 6, width % 2);
      image.fill_random(static_cast<uint32_t>(width + 7 * step));
      TestImage plain(step * 8, step, width, 6, width % 2);
      TestImage vector(step * 8, step, width, 6, width % 2);
      ASSERT_EQ(0, pageprep::detail::smooth_one_pass_with(false, image.record().rows, plain.record().rows, width, 6, step));
      ASSERT_EQ(0, pageprep::detail::smooth_one_pass_with(true, image.record().rows, vector.record().rows, width, 6, step));
      for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < width; ++x)
          for (int32_t c = 0; c < 3 && c < step; ++c)
            ASSERT_EQ(sample_at(plain.record(), x, y, c), sample_at(vector.record(), x, y, c))
                << "step " << step << " width " << width << " x " << x << " y " << y;
    }
}

}  // namespace
