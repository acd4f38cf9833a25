// The AVX2 form of the adaptive binarization filter writes the same bits
// and activity bytes as the library's filter, over a table of page sizes
// (row ends of every length modulo 32, the narrowest pages it takes) and
// of activity thresholds, fixed thresholds and strengths.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "BitonalTestPages.h"
#include "internal/FastThreshold.h"
#include "pageprep/AdaptiveThreshold.h"

namespace {

using bitonal_test::Page;

// Text-like strokes on paper with a gradient and noise, so that flat and
// active pixels mix in every row.
void paint_page(image_record& r, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-10, 10), coin(0, 9);
  for (int32_t y = 0; y < r.height; ++y)
    for (int32_t x = 0; x < r.width; ++x) {
      const bool ink = ((x / 5) % 4 == 0 && (y / 9) % 2 == 0) || coin(rng) == 0;
      const int v = (ink ? 40 : 220 - 90 * (x + y) / (r.width + r.height)) + noise(rng);
      r.rows[y][x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
}

struct Case {
  int32_t width, height, activity, fixed, strength;
};

class FastThreshold : public ::testing::TestWithParam<Case> {};

TEST_P(FastThreshold, MatchesTheLibraryFilter) {
  if (!pageprep::bitonal::avx2_threshold_available()) GTEST_SKIP() << "no AVX2 on this processor";
  const Case c = GetParam();
  Page grey(8, c.width, c.height);
  paint_page(*grey, static_cast<uint32_t>(c.width * 131 + c.height));
  Page ours(1, c.width, c.height, 0x5A), theirs(1, c.width, c.height, 0x5A);
  Page our_classes(8, c.width, c.height, 7), their_classes(8, c.width, c.height, 7);
  ASSERT_EQ(pageprep::bitonal::threshold_to_bitonal_avx2(*grey, ours.get(), our_classes.get(), c.activity, c.fixed,
                                                          c.strength),
            0);
  ASSERT_EQ(dither_threshold_to_bitonal(*grey, theirs.get(), their_classes.get(), c.activity, c.fixed, c.strength),
            0);
  for (int32_t y = 0; y < c.height; ++y) {
    ASSERT_EQ(std::memcmp(ours->rows[y], theirs->rows[y], static_cast<size_t>(ours->bytes_per_row)), 0)
        << "bits of row " << y;
    ASSERT_EQ(std::memcmp(our_classes->rows[y], their_classes->rows[y], static_cast<size_t>(c.width)), 0)
        << "activity of row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FastThreshold,
    ::testing::Values(Case{64, 7, 100, 127, 168}, Case{65, 9, 100, 127, 168}, Case{97, 40, 40, 127, 128},
                      Case{129, 33, 550, 100, 168}, Case{250, 61, 0, 0, 0}, Case{251, 20, -5, 255, 255},
                      Case{300, 50, 152, -1, 168}, Case{317, 44, 894, 300, 200}, Case{383, 37, 20000, 127, 64},
                      Case{2000, 12, 238, 140, 168}, Case{63, 30, 100, 127, 168}, Case{200, 6, 100, 127, 168},
                      Case{200, 30, 100, 127, 300}));

}  // namespace

namespace {

// The classes written during the AVX2 pass are what the library filter's
// activity bytes and bits make of them: 0 where not active, 0xFF where
// active and white, 0x80 where active and black, the first and last three
// rows 0; the bits are the library filter's.
TEST_P(FastThreshold, ClassesMatchTheLibraryFiltersActivityAndBits) {
  if (!pageprep::bitonal::avx2_threshold_available()) GTEST_SKIP() << "no AVX2 on this processor";
  const Case c = GetParam();
  Page grey(8, c.width, c.height);
  paint_page(*grey, static_cast<uint32_t>(c.width * 7 + c.height));
  Page ours(1, c.width, c.height, 0x5A), theirs(1, c.width, c.height, 0x5A);
  Page classes(8, c.width, c.height, 7), activity(8, c.width, c.height, 7);
  const int32_t taken = pageprep::bitonal::threshold_to_classes(*grey, ours.get(), classes.get(), c.activity,
                                                                c.strength);
  // Strengths beyond a byte and pages narrower or lower than the AVX2
  // form's window are left to the library filter.
  if (c.strength > 255 || c.width < 64 || c.height < 7) {
    EXPECT_EQ(taken, 1);
    return;
  }
  ASSERT_EQ(taken, 0);
  ASSERT_EQ(dither_threshold_to_bitonal(*grey, theirs.get(), activity.get(), c.activity, 0, c.strength), 0);
  for (int32_t y = 0; y < c.height; ++y) {
    ASSERT_EQ(std::memcmp(ours->rows[y], theirs->rows[y], static_cast<size_t>(ours->bytes_per_row)), 0)
        << "bits of row " << y;
    const bool border = y < 3 || y >= c.height - 3;
    for (int32_t x = 0; x < c.width; ++x) {
      const bool white = (theirs->rows[y][x / 8] >> (7 - x % 8)) & 1;
      const uint8_t expected = border || activity->rows[y][x] == 0 ? 0 : white ? 0xFF : 0x80;
      ASSERT_EQ(classes->rows[y][x], expected) << "class at " << x << ", " << y;
    }
  }
}

// Records it does not take are left alone and answered with 1.
TEST(FastThresholdClasses, RecordsNotTakenAreLeftToTheCaller) {
  Page grey(8, 40, 20), bits(1, 40, 20, 0x5A), classes(8, 40, 20, 7);
  paint_page(*grey, 3);
  EXPECT_EQ(pageprep::bitonal::threshold_to_classes(*grey, bits.get(), classes.get(), 100, 168), 1);
  EXPECT_EQ(classes->rows[10][10], 7);
  EXPECT_EQ(bits->rows[10][1], 0x5A);
}

}  // namespace
