// Block-averaging reductions, the area-weighted row change and the 1-bit
// scalings, against the rules evaluated pixel by pixel.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TestImages.h"
#include "pageprep/BitonalScale.h"
#include "pageprep/Downscale.h"

namespace {

using namespace pageprep::testing;

// The expected value of result (x, y), channel c.
int32_t expected_block(const image_record& s, int32_t f, int32_t x, int32_t y, int32_t c) {
  const int32_t x0 = f * x, y0 = f * y;
  // Blocks are cut at the right and bottom edges, so n is the number of source pixels really
  // covered, not f * f.
  const int32_t x1 = std::min(x0 + f, s.width), y1 = std::min(y0 + f, s.height);
  const int32_t n = (x1 - x0) * (y1 - y0);
  int32_t sum = 0;
  for (int32_t yy = y0; yy < y1; ++yy)
    for (int32_t xx = x0; xx < x1; ++xx) sum += sample_at(s, xx, yy, c);
  if (f == 2 && n == 1) return sum;
  // With factor 2, a cut block of two pixels is truncated while all other averages are rounded: 10
  // and 13 give 23 >> 1 = 11, where rounding would give 12.
  if (f == 2 && n == 2) return sum >> 1;
  return (sum + n / 2) / n;
}

TEST(Downscale, EveryFactorDepthAndWidth) {
  // Height 13 is not a multiple of 2 to 6, so with the ceiling flag each factor above 1 also gets
  // a cut bottom row.
  for (int32_t f : {1, 2, 3, 4, 5, 6})
    for (auto [bits, samples] : {std::pair{8, 1}, {24, 3}, {32, 4}})
      for (int32_t width = 1; width <= 70; width += (f == 2 ? 1 : 3))
        for (int32_t ceiling : {0, 1}) {
          TestImage image(bits, samples, width, 13, width % 2, 0x33, 300, 200);
          image.fill_random(static_cast<uint32_t>(width * 10 + f));
          image_record out{};
          const int32_t result = downscale_image(image.record(), f, &out, ceiling);
          // The flag chooses whether a partial block yields a pixel: width 7 with factor 3 gives 3
          // columns with it and 2 without.
          const int32_t ow = ceiling ? (width + f - 1) / f : width / f;
          // Without the flag, a width below the factor leaves no whole block; the call is refused
          // and there is no result to free.
          if (ow == 0) {
            EXPECT_EQ(-9, result);
            continue;
          }
          ASSERT_EQ(0, result);
          ASSERT_EQ(ow, out.width);
          ASSERT_EQ(ceiling ? (13 + f - 1) / f : 13 / f, out.height);
          EXPECT_EQ(300 / f, out.x_dpi);
          // The resolution is divided as an integer, so 200 with factor 3 becomes 66.
          EXPECT_EQ(200 / f, out.y_dpi);
          for (int32_t y = 0; y < out.height; ++y)
            for (int32_t x = 0; x < out.width; ++x)
              for (int32_t c = 0; c < 3 && c < samples; ++c)
                ASSERT_EQ(expected_block(image.record(), f, x, y, c), sample_at(out, x, y, c))
                    << "f=" << f << " bits=" << bits << " w=" << width << " x=" << x << " y=" << y;
          free_owned(out);
        }
}

TEST(Downscale, WorkedFiveByFiveCases) {
  TestImage image(8, 1, 5, 5);
  image.fill_random(1);
  image_record out{};
  ASSERT_EQ(0, downscale_image_by_2(image.record(), &out, 1));
  EXPECT_EQ(3, out.width);
  // The corner block holds the single pixel (4, 4), which is copied unchanged.
  EXPECT_EQ(sample_at(image.record(), 4, 4), sample_at(out, 2, 2));
  EXPECT_EQ((sample_at(image.record(), 4, 0) + sample_at(image.record(), 4, 1)) >> 1, sample_at(out, 2, 0));
  free_owned(out);
  // Without the flag, the fifth row and column have no partner and are dropped.
  ASSERT_EQ(0, downscale_image_by_2(image.record(), &out, 0));
  EXPECT_EQ(2, out.width);
  free_owned(out);
  TestImage bitonal(1, 1, 8, 8);
  EXPECT_EQ(-9, downscale_image(bitonal.record(), 2, &out, 0));
  EXPECT_EQ(-9, downscale_image(image.record(), 0, &out, 0));
}

TEST(Downscale, RescaleHeightFiveToThree) {
  TestImage image(8, 1, 4, 5, 0, 0, 300, 300);
  image.fill_random(4);
  image_record out{};
  ASSERT_EQ(0, rescale_image_height(image.record(), 3, &out));
  EXPECT_EQ(180, out.y_dpi);
  EXPECT_EQ(300, out.x_dpi);
  for (int32_t x = 0; x < 4; ++x) {
    auto r = [&](int32_t y) { return static_cast<int32_t>(sample_at(image.record(), x, y)); };
    // On a common scale each source row is 3 units high and each result row 5. Result row 0 takes
    // 3 units of row 0 and 2 of row 1, result row 1 takes 1, 3 and 1, and result row 2 takes 2 and
    // 3. The added 2 rounds to nearest.
    EXPECT_EQ((3 * r(0) + 2 * r(1) + 2) / 5, sample_at(out, x, 0));
    EXPECT_EQ((1 * r(1) + 3 * r(2) + 1 * r(3) + 2) / 5, sample_at(out, x, 1));
    EXPECT_EQ((2 * r(3) + 3 * r(4) + 2) / 5, sample_at(out, x, 2));
  }
  free_owned(out);
}

TEST(BitonalScale, ReductionsAndEnlargementsOnEveryWidth) {
  // Widths from 2 to 70 cover odd widths, whose last column the halvings drop, and rows ending at
  // each position within a byte.
  for (int32_t width = 2; width <= 70; ++width) {
    TestImage image(1, 1, width, 9, width % 3, 0x5A, 300, 200);
    image.fill_random(static_cast<uint32_t>(width), 55);
    image_record sub{}, reduced{}, up2{}, up4{};
    ASSERT_EQ(0, subsample_bitonal_by_2(image.record(), &sub));
    ASSERT_EQ(0, reduce_bitonal_by_2(image.record(), &reduced));
    ASSERT_EQ(0, upscale_bitonal_by_2(image.record(), &up2));
    ASSERT_EQ(0, upscale_bitonal_by_4(image.record(), &up4));
    EXPECT_EQ(150, sub.x_dpi);
    EXPECT_EQ(400, up2.y_dpi);
    EXPECT_EQ(1200, up4.x_dpi);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < width / 2; ++x) {
        ASSERT_EQ(white_at(image.record(), 2 * x, 2 * y), white_at(sub, x, y));
        const int32_t black = !white_at(image.record(), 2 * x, 2 * y) + !white_at(image.record(), 2 * x + 1, 2 * y) +
                              !white_at(image.record(), 2 * x, 2 * y + 1) + !white_at(image.record(), 2 * x + 1, 2 * y + 1);
        // Two black pixels out of four are enough for black, so a tie goes to black.
        ASSERT_EQ(black < 2, white_at(reduced, x, y)) << width << " " << x;
      }
    for (int32_t y = 0; y < 36; ++y)
      for (int32_t x = 0; x < 4 * width; ++x) {
        ASSERT_EQ(white_at(image.record(), x / 4, y / 4), white_at(up4, x, y));
        if (x < 2 * width && y < 18) {
          ASSERT_EQ(white_at(image.record(), x / 2, y / 2), white_at(up2, x, y));
        }
      }
    // A given destination is filled in place when it fits, else refused.
    ASSERT_EQ(0, upscale_bitonal_by_2(image.record(), &up4));
    image_record small{};
    ASSERT_EQ(0, subsample_bitonal_by_2(image.record(), &small));
    // small has half the source size and cannot hold the doubled image, so the call must refuse it
    // rather than write past its end.
    EXPECT_EQ(-9, upscale_bitonal_by_2(image.record(), &small));
    for (image_record* r : {&sub, &reduced, &up2, &up4, &small}) free_owned(*r);
  }
}

TEST(BitonalScale, MajorityOfTwoBlackIsBlack) {
  TestImage image(1, 1, 2, 2, 0, 0xFF);
  set_pixel_bit(image.record(), 0, 0, false);
  image_record out{};
  ASSERT_EQ(0, reduce_bitonal_by_2(image.record(), &out));
  // One black pixel in four is outvoted; the second one, set diagonally below, makes the tie that
  // turns the result black.
  EXPECT_TRUE(white_at(out, 0, 0));
  free_owned(out);
  set_pixel_bit(image.record(), 1, 1, false);
  ASSERT_EQ(0, reduce_bitonal_by_2(image.record(), &out));
  EXPECT_FALSE(white_at(out, 0, 0));
  free_owned(out);
  TestImage gray(8, 1, 4, 4);
  EXPECT_EQ(-9, subsample_bitonal_by_2(gray.record(), &out));
}

}  // namespace

#include "internal/DownscaleKernels.h"

namespace {

// Every vector form of the 3-byte pair average against the plain rule on
// every result width from 1 to 70.
TEST(Downscale, VectorFormsOfThePairAverageAgree) {
  // Short counts stay below a full vector and longer ones leave tails of varying length, so the
  // handling of leftover pixels is tested along with the main loops.
  for (int32_t count = 1; count <= 70; ++count) {
    // Each result pixel averages two 3-byte pixels from row a and the two below them in row b,
    // hence 6 bytes per result and row.
    std::vector<uint8_t> a(static_cast<size_t>(6 * count)), b(a.size());
    std::mt19937 rng(static_cast<uint32_t>(count));
    for (auto& v : a) v = static_cast<uint8_t>(rng());
    for (auto& v : b) v = static_cast<uint8_t>(rng());
    std::vector<uint8_t> expected(static_cast<size_t>(3 * count));
    for (int32_t x = 0; x < count; ++x)
      for (int32_t c = 0; c < 3; ++c)
        expected[3 * x + c] =
            static_cast<uint8_t>((a[6 * x + c] + a[6 * x + 3 + c] + b[6 * x + c] + b[6 * x + 3 + c] + 2) >> 2);
    std::vector<uint8_t> out(expected.size()), scratch(static_cast<size_t>(6 * count));
    pageprep::detail::average_pairs_24bit_sse2(a.data(), b.data(), out.data(), count, scratch.data());
    EXPECT_EQ(expected, out) << "sse2 " << count;
    // The processor is asked first, since running an instruction set it lacks would end the
    // process instead of failing a check.
    if (pageprep::detail::cpu_has_ssse3()) {
      // Clearing the buffer keeps the correct result of the previous form from hiding one that
      // writes too little.
      std::fill(out.begin(), out.end(), 0);
      pageprep::detail::average_pairs_24bit_ssse3(a.data(), b.data(), out.data(), count);
      EXPECT_EQ(expected, out) << "ssse3 " << count;
    }
    if (pageprep::detail::cpu_has_avx2()) {
      std::fill(out.begin(), out.end(), 0);
      pageprep::detail::average_pairs_24bit_avx2(a.data(), b.data(), out.data(), count);
      EXPECT_EQ(expected, out) << "avx2 " << count;
    }
    // With one byte per pixel, a result takes two bytes from each row, and the rounding is the
    // same: 1, 2, 2 and 2 sum to 7, and (7 + 2) >> 2 gives 2.
    std::vector<uint8_t> gray_a(static_cast<size_t>(2 * count)), gray_b(gray_a.size()), gray_out(static_cast<size_t>(count));
    for (auto& v : gray_a) v = static_cast<uint8_t>(rng());
    for (auto& v : gray_b) v = static_cast<uint8_t>(rng());
    for (bool avx2 : {false, true}) {
      if (avx2 && !pageprep::detail::cpu_has_avx2()) continue;
      if (avx2) pageprep::detail::average_pairs_8bit_avx2(gray_a.data(), gray_b.data(), gray_out.data(), count);
      else pageprep::detail::average_pairs_8bit_sse2(gray_a.data(), gray_b.data(), gray_out.data(), count);
      for (int32_t x = 0; x < count; ++x)
        ASSERT_EQ((gray_a[2 * x] + gray_a[2 * x + 1] + gray_b[2 * x] + gray_b[2 * x + 1] + 2) >> 2, gray_out[x])
            << (avx2 ? "avx2 " : "sse2 ") << count;
    }
  }
}

}  // namespace
