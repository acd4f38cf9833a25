// Quarter turns checked pixel by pixel against the mappings of the three
// turns, for every depth and the widths where byte and block edges matter.
#include <gtest/gtest.h>

#include <tuple>

#include "TestImages.h"
#include "pageprep/QuarterTurn.h"

namespace {

using pageprep::testing::TestImage;
using namespace pageprep::testing;

// One pixel layout, as bits per pixel and samples per pixel; the parameter sets below combine it
// with widths and turn counts.
struct Format {
  int32_t bits;
  int32_t samples;
};

// Where destination pixel (x, y) comes from after `count` quarter turns.
std::pair<int32_t, int32_t> source_of(int32_t count, int32_t w, int32_t h, int32_t x, int32_t y) {
  switch (count) {
    // Destination (0, 0) comes from the top-right source pixel, so one turn goes
    // counter-clockwise. Three turns start from the bottom-left pixel instead, which is one turn
    // clockwise.
    case 1: return {w - 1 - y, x};
    case 2: return {w - 1 - x, h - 1 - y};
    case 3: return {y, h - 1 - x};
    default: return {x, y};
  }
}

// The parameters are the pixel layout, the source width and the number of quarter turns; the test
// itself runs through the heights.
class QuarterTurnTest : public ::testing::TestWithParam<std::tuple<Format, int32_t, int32_t>> {};

TEST_P(QuarterTurnTest, MatchesPixelMapping) {
  const auto [format, width, count] = GetParam();
  for (int32_t height : {1, 5, 8, 11, 17}) {
    // Row space varies with width % 3, so code that derives the row size from the width would read
    // wrong bytes. The unequal resolutions make a missing swap visible.
    TestImage source(format.bits, format.samples, width, height, width % 3, 0x5A, 300, 200);
    source.fill_random(static_cast<uint32_t>(width * 131 + height), 70);
    image_record out{};
    ASSERT_EQ(0, rotate_image_quarter_turns(source.record(), &out, count));
    // An odd number of turns swaps width with height and the horizontal with the vertical
    // resolution; an even number leaves both pairs alone.
    const bool odd = count % 2 == 1;
    EXPECT_EQ(odd ? height : width, out.width);
    EXPECT_EQ(odd ? width : height, out.height);
    EXPECT_EQ(odd ? 200 : 300, out.x_dpi);
    EXPECT_EQ(source.record().reserved, out.reserved);
    EXPECT_EQ(0, out.bytes_per_row % 4);
    for (int32_t y = 0; y < out.height; ++y)
      for (int32_t x = 0; x < out.width; ++x) {
        const auto [sx, sy] = source_of(count, width, height, x, y);
        if (format.bits == 1) {
          ASSERT_EQ(white_at(source.record(), sx, sy), white_at(out, x, y))
              << "w=" << width << " h=" << height << " x=" << x << " y=" << y;
        } else {
          // All bytes of a pixel are compared, including the fourth of a 32-bit one, because a
          // turn moves pixels whole.
          for (int32_t k = 0; k < bytes_per_pixel(out); ++k)
            ASSERT_EQ(sample_at(source.record(), sx, sy, k), sample_at(out, x, y, k));
        }
      }
    // A source 11 high gives rows of 11 pixels in 2 bytes, so bits 11 to 15 are checked. With
    // height 8 the row ends on a byte edge and the loop is empty.
    if (format.bits == 1 && odd) {
      // Bits past the width (the source height) are white.
      for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = out.width; x < (out.width + 7) / 8 * 8; ++x) ASSERT_TRUE(white_at(out, x, y));
    }
    free_owned(out);
  }
}

// Zero turns belong to the set: the call must then deliver an unchanged copy. In all there are 4 *
// 8 * 4 = 128 cases.
INSTANTIATE_TEST_SUITE_P(
    AllDepths, QuarterTurnTest,
    ::testing::Combine(::testing::Values(Format{1, 1}, Format{8, 1}, Format{24, 3}, Format{32, 4}),
                       ::testing::Values(1, 7, 8, 9, 13, 16, 33, 70), ::testing::Values(0, 1, 2, 3)));

// Gray quarter turns move 16 x 16 blocks in registers and the rest pixel by
// pixel: every width from 1 to 70, heights around the block edges, and rows
// with extra padding, against the pixel mapping.
TEST(QuarterTurn, GrayBlocksAtEveryWidth) {
  for (int32_t count : {1, 3})
    for (int32_t width = 1; width <= 70; ++width)
      for (int32_t height : {1, 15, 16, 17, 32, 49}) {
        TestImage source(8, 1, width, height, (width + height) % 3, 0x5A);
        source.fill_random(static_cast<uint32_t>(width * 977 + height * 31 + count), 50);
        image_record out{};
        ASSERT_EQ(0, rotate_image_quarter_turns(source.record(), &out, count));
        for (int32_t y = 0; y < out.height; ++y)
          for (int32_t x = 0; x < out.width; ++x) {
            const auto [sx, sy] = source_of(count, width, height, x, y);
            ASSERT_EQ(sample_at(source.record(), sx, sy), sample_at(out, x, y))
                << "turns=" << count << " w=" << width << " h=" << height << " x=" << x << " y=" << y;
          }
        free_owned(out);
      }
}

// One and three turns add up to a full circle, so size, resolutions and pixels must all return.
// The resolutions go from 300 x 150 to 150 x 300 and back.
TEST(QuarterTurn, OneThenThreeTurnsGiveTheSourceBack) {
  for (const Format f : {Format{1, 1}, Format{8, 1}, Format{24, 3}}) {
    TestImage source(f.bits, f.samples, 29, 19, 0, 0, 300, 150);
    source.fill_random(5);
    image_record once{};
    image_record back{};
    ASSERT_EQ(0, rotate_image_90(source.record(), &once));
    ASSERT_EQ(0, rotate_image_270(once, &back));
    EXPECT_EQ(300, back.x_dpi);
    EXPECT_EQ(150, back.y_dpi);
    EXPECT_EQ(source.record().bytes_per_row, back.bytes_per_row);
    for (int32_t y = 0; y < 19; ++y)
      for (int32_t x = 0; x < 29; ++x)
        ASSERT_EQ(f.bits == 1 ? white_at(source.record(), x, y) : sample_at(source.record(), x, y),
                  f.bits == 1 ? white_at(back, x, y) : sample_at(back, x, y));
    // Both results hold pixels of their own, so each must be released.
    free_owned(once);
    free_owned(back);
  }
}

// A destination that already has pixels is refused before any field changes; overwriting its
// pointer would lose the buffer it holds.
TEST(QuarterTurn, RefusesADestinationThatHoldsPixels) {
  TestImage source(8, 1, 4, 4);
  TestImage held(8, 1, 2, 2);
  image_record before = held.record();
  EXPECT_EQ(-9, rotate_image_90(source.record(), &held.record()));
  EXPECT_EQ(before.pixels, held.record().pixels);
  EXPECT_EQ(before.width, held.record().width);
  image_record out{};
  // The turn count is not reduced modulo 4: 4 is refused, although it would amount to no turn.
  EXPECT_EQ(-9, rotate_image_quarter_turns(source.record(), &out, 4));
  EXPECT_EQ(-9, rotate_pixels_one_quarter(source.record(), &out));  // not 1-bit
}

TEST(QuarterTurn, ShiftRowLeft) {
  TestImage image(1, 1, 12, 1, 0, 0);
  image.record().rows[0][0] = 0x0F;
  image.record().rows[0][1] = 0xF0;
  image.record().rows[0][2] = 0x80;  // padding byte
  // Each byte moves left by 4 and takes the top 4 bits of the next one: 0x0F and 0xF0 give 0xF0 |
  // 0x0F = 0xFF, then 0xF0 and 0x80 give 0x00 | 0x08.
  EXPECT_EQ(0, shift_bitonal_row_left(&image.record(), 0, 4));
  EXPECT_EQ(0xFF, image.record().rows[0][0]);
  EXPECT_EQ(0x08, image.record().rows[0][1]);  // takes bits from the padding byte
  // The shift works within neighbouring bytes, so a whole byte is out of range.
  EXPECT_EQ(-2, shift_bitonal_row_left(&image.record(), 0, 8));
}

TEST(QuarterTurn, ExpandRow) {
  const uint8_t row[2] = {0xF0, 0x40};
  // Exactly 10 bytes: the row holds 16 bits, and writing beyond the requested count would run past
  // the array.
  uint8_t out[10];
  expand_bitonal_row(out, row, 10);
  // The highest bit comes first and a set bit is black. 0x40 therefore gives 255 for pixel 8 and 0
  // for pixel 9.
  const uint8_t expected[10] = {0, 0, 0, 0, 255, 255, 255, 255, 255, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(expected[i], out[i]) << i;
}

}  // namespace
