// Colour to gray: the fast paths agree with the general formula.
#include <gtest/gtest.h>

#include "TestImages.h"
#include "pageprep/GrayConversion.h"

namespace {

using namespace pageprep::testing;

// Checks each pixel against the weighted mean, with the fraction dropped once, after the division
// by the sum of the weights.
TEST(GrayConversion, EveryWeightTripleMatchesTheFormula) {
  // The triples cover single channels, sums of 16, where a shift can replace the division, and
  // sums of 10 and 17, where it cannot.
  const int32_t triples[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 7, 2}, {2, 11, 3}, {4, 7, 5}, {3, 5, 9}};
  for (int32_t samples : {3, 4}) {
    TestImage source(samples * 8, samples, 23, 7);
    source.fill_random(11);
    for (const auto& w : triples) {
      TestImage gray(8, 1, 23, 7);
      ASSERT_EQ(0, convert_color_to_gray(w[0], w[1], w[2], source.record(), &gray.record()));
      for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 23; ++x) {
          // Samples are stored blue first, so the first weight belongs to blue. A fourth sample
          // never enters the sum.
          const int32_t b = sample_at(source.record(), x, y, 0), g = sample_at(source.record(), x, y, 1),
                        r = sample_at(source.record(), x, y, 2);
          ASSERT_EQ((w[0] * b + w[1] * g + w[2] * r) / (w[0] + w[1] + w[2]), sample_at(gray.record(), x, y));
        }
    }
  }
}

TEST(GrayConversion, WorkedExampleAndMismatches) {
  TestImage source(24, 3, 1, 1);
  source.record().rows[0][0] = 10;
  source.record().rows[0][1] = 20;
  source.record().rows[0][2] = 30;
  TestImage gray(8, 1, 1, 1);
  // (2 * 10 + 11 * 20 + 3 * 30) / 16 = 330 / 16, which is 20 after dropping the fraction.
  ASSERT_EQ(0, convert_color_to_gray(2, 11, 3, source.record(), &gray.record()));
  EXPECT_EQ(20, gray.record().rows[0][0]);
  // Sizes and depths fit here; the differing resolution alone is enough for a refusal.
  TestImage other_dpi(8, 1, 1, 1, 0, 0, 200, 300);
  EXPECT_EQ(-9, convert_color_to_gray(2, 11, 3, source.record(), &other_dpi.record()));
  TestImage gray_source(8, 1, 1, 1, 1);  // one sample, other row size
  EXPECT_EQ(-9, convert_color_to_gray(1, 1, 1, gray_source.record(), &gray.record()));
}

}  // namespace
