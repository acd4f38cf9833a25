// The adaptive binarization filter: both forms against a direct evaluation
// of the rule (window sums and extremes computed afresh for every pixel),
// on every width from 1 to 70 and odd row paddings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "TestImages.h"
#include "internal/AdaptiveThresholdRows.h"
#include "pageprep/AdaptiveThreshold.h"
#include "pageprep/CpuFeatures.h"

namespace {

using namespace pageprep::testing;
using pageprep::detail::window_threshold;

// White (true) or black for every pixel, straight from the rule.
std::vector<bool> reference(const image_record& s, int32_t a, int32_t f, int32_t k, std::vector<uint8_t>* act) {
  const int32_t w = s.width, h = s.height;
  auto p = [&](int32_t x, int32_t y) { return static_cast<int32_t>(s.rows[y][x]); };
  auto g = [&](int32_t x, int32_t y) -> int32_t {
    // The outermost pixels lack a full 3 x 3 neighbourhood, so their gradient counts as 0, as the
    // row kernels also have it.
    if (x < 1 || x > w - 2 || y < 1 || y > h - 2) return 0;
    // Clearing the lowest bit makes 100 and 101 equal, so a difference in that bit alone adds no
    // gradient.
    auto q = [&](int32_t dx, int32_t dy) { return p(x + dx, y + dy) & 254; };
    const int32_t sh = (q(-1, -1) + 2 * q(-1, 0) + q(-1, 1)) - (q(1, -1) + 2 * q(1, 0) + q(1, 1));
    const int32_t sv = (q(-1, -1) + 2 * q(0, -1) + q(1, -1)) - (q(-1, 1) + 2 * q(0, 1) + q(1, 1));
    return (std::abs(sh) + std::abs(sv)) >> 1;
  };
  std::vector<bool> out(static_cast<size_t>(w) * h);
  if (act) act->assign(static_cast<size_t>(w) * h, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      bool active = false;
      // A pixel needs three neighbours on each side for its 7 x 7 window. At a width of 7 only x =
      // 3 qualifies, and below 7 no pixel is ever active.
      if (y >= 3 && y <= h - 4 && x >= 3 && x <= w - 4) {
        int32_t sum = 0;
        for (int32_t dy = -2; dy <= 2; ++dy)
          for (int32_t dx = -2; dx <= 2; ++dx) sum += g(x + dx, y + dy);
        // The comparison is strict: a flat area sums to 0 and stays inactive even with a = 0.
        active = sum > 2 * a;
      }
      if (act && active) (*act)[static_cast<size_t>(y) * w + x] = 255;
      if (!active) {
        // A pixel equal to the threshold turns black, here and in the windowed case below.
        out[static_cast<size_t>(y) * w + x] = p(x, y) > f;
        continue;
      }
      // The extremes start reversed, so the first window pixel replaces both. They use the full
      // sample values, not the ones with the low bit cleared.
      int32_t mn = 255, mx = 0;
      for (int32_t dy = -3; dy <= 3; ++dy)
        for (int32_t dx = -3; dx <= 3; ++dx) {
          mn = std::min(mn, p(x + dx, y + dy));
          mx = std::max(mx, p(x + dx, y + dy));
        }
      // The threshold formula is the filter's own helper, so this comparison checks the extremes
      // and the choice of pixels; the first test pins one value of the formula.
      out[static_cast<size_t>(y) * w + x] = p(x, y) > window_threshold(mn, mx, k);
    }
  return out;
}

// Text-like content: dark strokes on light paper with noise.
void fill_page(TestImage& image, uint32_t seed, int kind) {
  // A fixed seed makes the page the same in every run, so a failing width can be reproduced.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-8, 8), any(0, 255);
  for (int32_t y = 0; y < image.height(); ++y)
    for (int32_t x = 0; x < image.width(); ++x) {
      int v = 0;
      if (kind == 0) v = 200;                                              // flat
      else if (kind == 1) v = any(rng);                                    // busy
      else v = ((x / 3 + y / 4) % 3 == 0 ? 40 : 215) + noise(rng);        // strokes
      set_sample(image.record(), x, y, 0, static_cast<uint8_t>(std::clamp(v, 0, 255)));
    }
}

// First in this file: the flags are 0 until the first filter call.
TEST(AdaptiveThreshold, MidpointStrengthAndProcessorFlags) {
  // Strength 128 cancels the minimum in the bracket: 100 - 12800 / 128 + 128 = 128, and 100 + 128
  // * 100 / 256 = 150, halfway between the extremes.
  EXPECT_EQ(100 + (200 - 100) / 2, window_threshold(100, 200, 128));
  EXPECT_EQ(0, cpu_features().mmx + cpu_features().mmx_ext);  // nothing detected before the first call
  TestImage gray(8, 1, 8, 8);
  TestImage out(1, 1, 8, 8);
  ASSERT_EQ(0, dither_threshold_to_bitonal(gray.record(), &out.record(), nullptr, 0, 0, 0));
  EXPECT_EQ(cpu_has_mmx(), cpu_features().mmx);
}

TEST(AdaptiveThreshold, BothFormsFollowTheRuleOnEveryWidth) {
  for (int32_t width = 1; width <= 70; ++width)
    for (int32_t height : {6, 7, 12})
      for (int kind = 0; kind < 3; ++kind)
        for (int32_t strength : {0, 128, 255}) {
          // The flat page has a gradient sum of 0 and never becomes active, so it tests the fixed
          // threshold alone. The noisy strokes get a higher limit, 80 instead of 20 for the window
          // sum.
          const int32_t a = kind == 2 ? 40 : 10, f = 128;
          TestImage gray(8, 1, width, height, width % 2, 0x77);
          fill_page(gray, static_cast<uint32_t>(width * 7 + height + kind), kind);
          std::vector<uint8_t> expected_activity;
          // The expectation is computed once and both kernel sets are held to it, which also makes
          // them equal to each other.
          const std::vector<bool> expected = reference(gray.record(), a, f, strength, &expected_activity);
          for (const auto* kernels : {&pageprep::detail::plain_threshold_kernels(), &pageprep::detail::sse2_threshold_kernels()}) {
            TestImage out(1, 1, width, height, 1, 0x00);
            TestImage activity(8, 1, width, height, 0, 0x11);
            ASSERT_EQ(0, pageprep::detail::threshold_gray_with(*kernels, gray.record().rows, width, height,
                                                               out.record().rows, activity.record().rows, a, f, strength));
            for (int32_t y = 0; y < height; ++y) {
              for (int32_t x = 0; x < width; ++x) {
                ASSERT_EQ(expected[static_cast<size_t>(y) * width + x], white_at(out.record(), x, y))
                    << "w=" << width << " h=" << height << " kind=" << kind << " K=" << strength << " x=" << x
                    << " y=" << y << (kernels == &pageprep::detail::plain_threshold_kernels() ? " plain" : " sse2");
                // Activity is compared only in rows with a full window above and below; for the
                // other rows the test asks nothing of the activity image.
                if (y >= 3 && y <= height - 4) {
                  ASSERT_EQ(expected_activity[static_cast<size_t>(y) * width + x], sample_at(activity.record(), x, y));
                }
              }
            }
          }
        }
}

TEST(AdaptiveThreshold, ConstantImagesUseTheFixedThreshold) {
  // Gradients of a constant image are 0, so even an activity threshold of 0 leaves each pixel to
  // the fixed one. The pairs 1 against 0 and 0 against 0 show that equality gives black.
  for (auto [value, fixed, white] : {std::tuple{200, 128, true}, {100, 128, false}, {1, 0, true}, {0, 0, false}}) {
    TestImage gray(8, 1, 40, 20);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 40; ++x) set_sample(gray.record(), x, y, 0, static_cast<uint8_t>(value));
    TestImage out(1, 1, 40, 20, 0, 0x00);
    ASSERT_EQ(0, dither_threshold_to_bitonal(gray.record(), &out.record(), nullptr, 0, fixed, 128));
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(white, white_at(out.record(), x, y));
  }
}

TEST(AdaptiveThreshold, RefusesWrongFormats) {
  TestImage gray(8, 1, 8, 8);
  TestImage gray_out(8, 1, 8, 8);
  // A gray source needs a 1-bit destination, and a 1-bit source is refused even when the
  // destination fits.
  EXPECT_EQ(-9, dither_threshold_to_bitonal(gray.record(), &gray_out.record(), nullptr, 0, 0, 0));
  TestImage bitonal(1, 1, 8, 8);
  TestImage out(1, 1, 8, 8);
  EXPECT_EQ(-9, dither_threshold_to_bitonal(bitonal.record(), &out.record(), nullptr, 0, 0, 0));
}

TEST(AdaptiveThreshold, ColourSourceTakesWindowPixels) {
  TestImage colour(24, 3, 12, 12);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x)
      for (int32_t k = 0; k < 3; ++k) set_sample(colour.record(), x, y, k, static_cast<uint8_t>(x < 6 ? 20 + k : 220 + k));
  TestImage out(24, 3, 12, 12);
  ASSERT_EQ(0, dither_threshold_to_bitonal(colour.record(), &out.record(), nullptr, 5, 128, 128));
  // Rows 3..8 have three rows on both sides in a height of 12. The page has just two colours,
  // split at x = 6, and each pixel must come out with its own.
  for (int32_t y = 3; y <= 8; ++y)
    for (int32_t x = 0; x < 12; ++x)
      for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(sample_at(colour.record(), x, y, k), sample_at(out.record(), x, y, k));
  // A dark pixel on the light side takes the darkest pixel of its window.
  set_sample(colour.record(), 8, 6, 0, 90);
  ASSERT_EQ(0, dither_threshold_to_bitonal(colour.record(), &out.record(), nullptr, 5, 128, 128));
  // The window of x = 8 covers columns 5..11, and column 5 is dark. Channel 2 becomes 22 although
  // only channel 0 was changed, so the whole pixel is taken over.
  EXPECT_EQ(20, sample_at(out.record(), 8, 6, 0));
  EXPECT_EQ(22, sample_at(out.record(), 8, 6, 2));
}

}  // namespace
