// The content skew estimate: text lines on a page give their angle on gray,
// colour and bitonal pages, a blank page keeps the quadrilateral's angle with
// confidence 0, the search keeps to its range and never answers NaN, and
// the vector form of the grey half-block sums and the packed projection
// agree with the portable ones.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "TestImages.h"
#include "internal/ContentSkewKernels.h"
#include "pageprep/ContentSkew.h"
#include "pageprep/PageDetectRecords.h"

namespace {

using pageprep::testing::TestImage;

constexpr int32_t kW = 1200, kH = 1500;

// A white page with dark text-like strokes along lines at `degrees` (y
// growing with x for a positive angle), 150 dpi.
void draw_lines(TestImage* image, double degrees, bool blank) {
  image_record& r = image->record();
  const double t = std::tan(degrees * M_PI / 180.0);
  const int32_t channels = r.bits_per_pixel == 1 ? 1 : r.bits_per_pixel / 8;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const double v = y - x * t;
      const double along = std::fmod(x + 1000.0, 37.0);
      const bool ink = !blank && std::fmod(v + 4000.0, 45.0) < 9.0 && along > 4.0 && v > 150 && v < kH - 250 &&
                       x > 150 && x < kW - 150;
      if (r.bits_per_pixel == 1) {
        pageprep::testing::set_pixel_bit(r, x, y, !ink);
      } else {
        for (int32_t k = 0; k < channels; ++k) pageprep::testing::set_sample(r, x, y, k, ink ? 20 : 235);
      }
    }
  }
}

page_skew_result run(TestImage* image, double degrees, bool blank = false) {
  draw_lines(image, degrees, blank);
  page_skew_result skew{};
  page_quad quad{};
  init_page_detect_results(image->record(), &skew, &quad);
  skew.angle = 0.25;  // the edge result, kept when there is no content
  EXPECT_EQ(estimate_content_skew(image->record(), 48, quad, &skew), 0);
  return skew;
}

TEST(ContentSkew, TextLinesGiveTheirAngleOnEveryDepth) {
  struct Case {
    int32_t bits;
    double degrees;
  };
  for (const Case c : {Case{8, 2.0}, Case{8, -0.7}, Case{24, -1.5}, Case{24, 3.0}, Case{1, 1.2}}) {
    TestImage image(c.bits, c.bits == 24 ? 3 : 1, kW, kH, 0, 0, 150, 150);
    const page_skew_result skew = run(&image, c.degrees);
    EXPECT_NEAR(skew.alt_angle, c.degrees, 0.15) << c.bits << " " << c.degrees;
    EXPECT_GT(skew.alt_confidence, 30) << c.bits << " " << c.degrees;
  }
}

TEST(ContentSkew, BlankPageKeepsTheQuadrilateralsAngle) {
  TestImage image(8, 1, kW, kH, 0, 0, 150, 150);
  const page_skew_result skew = run(&image, 0.0, true);
  EXPECT_DOUBLE_EQ(skew.alt_angle, 0.0);  // the upright quadrilateral's own angle
  EXPECT_EQ(skew.alt_confidence, 0);
}

content_event_lists lists(int32_t n, int32_t capacity) {
  content_event_lists l;
  l.list_count = n;
  l.capacity = capacity;
  l.entries.assign(static_cast<size_t>(n) * capacity, 0);
  l.counts.assign(n, 0);
  return l;
}

TEST(ContentSkew, ProjectionScoresSquaredBinsWithinFortyFiveDegrees) {
  content_event_lists l = lists(3, 4);
  l.add(0, 1);
  l.add(0, 1);
  l.add(0, 2);
  std::vector<int64_t> scratch;
  EXPECT_EQ(projection_score(0.0, l, &scratch), 2 * 2 + 1);
  EXPECT_EQ(projection_score(1.0, l, &scratch), 0);
  EXPECT_EQ(projection_score(-1.5, l, &scratch), 0);
  // Entries one further per list line up under slope -1/2 rounded.
  content_event_lists tilted = lists(4, 8);
  for (int i = 0; i < 4; ++i) tilted.add(i, 2 + i);
  EXPECT_EQ(projection_score(-0.99, tilted, &scratch), 16);
}

// Of the events of one band the first and the last of each kind are the
// page's own edges and are left out.
struct BandCase {
  std::vector<int32_t> events;  // half-columns (vertical) or positions (horizontal)
  std::vector<int32_t> recorded;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.events.size() << " events"; }

class BandEventsRule : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandEventsRule, FirstAndLastOfEachKindAreLeftOut) {
  const BandCase& c = GetParam();
  const int32_t band = 7;
  content_event_lists vertical = lists(16, 16), horizontal = lists(16, 16);
  record_band_events(band, c.events, {}, &vertical, &horizontal);
  std::vector<int32_t> columns;
  for (int32_t col = 0; col < vertical.list_count; ++col) {
    for (int32_t i = 0; i < vertical.counts[col]; ++i) {
      EXPECT_EQ(vertical.entries[static_cast<size_t>(col) * vertical.capacity + i], band);
      columns.push_back(col);
    }
  }
  EXPECT_EQ(columns, c.recorded);
  EXPECT_EQ(horizontal.counts[band], 0);

  content_event_lists v2 = lists(16, 16), h2 = lists(16, 16);
  record_band_events(band, {}, c.events, &v2, &h2);
  const std::vector<int32_t> positions(h2.entries.begin() + band * h2.capacity,
                                       h2.entries.begin() + band * h2.capacity + h2.counts[band]);
  EXPECT_EQ(positions, c.recorded);
  for (int32_t col = 0; col < v2.list_count; ++col) EXPECT_EQ(v2.counts[col], 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BandEventsRule,
                         ::testing::Values(BandCase{{}, {}}, BandCase{{5}, {}}, BandCase{{2, 9}, {}},
                                           BandCase{{2, 6, 9}, {6}}, BandCase{{1, 3, 4, 8, 12}, {3, 4, 8}}));

TEST(ContentSkew, SearchStaysInItsRangeAndAnswersANumber) {
  // Horizontal lines of events seen from a quadrilateral at 30 degrees: the
  // candidates reach from 10 to 44 degrees only.
  content_event_lists vertical = lists(100, 100), horizontal = lists(100, 100);
  for (int c = 0; c < 100; ++c) {
    for (int band = 10; band < 100; band += 20) vertical.add(c, band);
  }
  double angle = 0;
  int32_t confidence = 0;
  search_content_angle(30.0, vertical, horizontal, &angle, &confidence);
  EXPECT_GE(angle, 10.0 - 0.1);
  EXPECT_LE(angle, 44.0);
  // No events at all: every score is 0, the parabola is flat.
  content_event_lists none_v = lists(10, 10), none_h = lists(10, 10);
  search_content_angle(-20.0, none_v, none_h, &angle, &confidence);
  EXPECT_TRUE(std::isfinite(angle));
  EXPECT_EQ(confidence, 0);
}

// Bands of random bytes, of saturated bytes and of a stroke pattern, over
// block ranges with and without a tail the vector steps leave over: the
// AVX2 sums (where the processor has them) equal the portable loop's.
TEST(ContentSkew, VectorHalfSumsEqualThePortableOnes) {
  if (!pageprep::detail::content_vector_available()) GTEST_SKIP() << "no AVX2 on this processor";
  constexpr int32_t kBlocks = 40;
  std::mt19937 rng(11);
  for (int32_t pattern = 0; pattern < 3; ++pattern) {
    std::vector<uint8_t> band(4 * 8 * kBlocks);
    for (size_t i = 0; i < band.size(); ++i) {
      band[i] = pattern == 0 ? static_cast<uint8_t>(rng()) : pattern == 1 ? 255 : (i % 8 < 3 ? 20 : 230);
    }
    const uint8_t* rows[4];
    for (int32_t r = 0; r < 4; ++r) rows[r] = band.data() + static_cast<size_t>(r) * 8 * kBlocks;
    for (const auto& [first, last] : {std::pair{0, kBlocks - 1}, std::pair{3, 9}, std::pair{5, 7}, std::pair{2, 33}}) {
      std::vector<int32_t> plain(2 * kBlocks, -1), vector(2 * kBlocks, -1);
      pageprep::detail::gray_half_sums(rows, first, last, plain.data());
      const int32_t done = pageprep::detail::gray_half_sums_avx2(rows, first, last, vector.data());
      pageprep::detail::gray_half_sums(rows, done, last, vector.data() + 2 * (done - first));
      EXPECT_EQ(plain, vector) << "pattern " << pattern << ", blocks " << first << " .. " << last;
    }
  }
}

// Random lists, sparse and crowded, with duplicate entries and empty
// lists, sheared by slopes of both signs up to the limit: the packed score
// equals the general one.
TEST(ContentSkew, PackedProjectionEqualsTheGeneralOne) {
  std::mt19937 rng(5);
  for (const auto& [n, capacity, fill] : {std::tuple{1, 7, 3}, std::tuple{40, 60, 20}, std::tuple{300, 200, 90}}) {
    content_event_lists l = lists(n, capacity);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t count = static_cast<int32_t>(rng() % (fill + 1));
      for (int32_t k = 0; k < count; ++k) l.add(i, static_cast<int32_t>(rng() % capacity));
    }
    std::vector<int64_t> scratch;
    for (const double slope : {0.0, 0.013, -0.013, 0.1, -0.37, 0.5, -0.5, 0.999, -0.999}) {
      EXPECT_EQ(pageprep::detail::packed_projection_score(slope, l), projection_score(slope, l, &scratch))
          << n << " lists, slope " << slope;
    }
  }
}

}  // namespace
