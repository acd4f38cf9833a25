// The common-slope fit of the four page sides, and the robust line fit of
// one side, against numpy.polyfit on the points that lie on the sides (data/make_side_fit_reference.py writes the
// point sets and the reference values). The far points must be the ones the
// fit rejects, and the slope and intercepts must be numpy's.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pageprep/BitonalSideSearch.h"
#include "pageprep/LineFit.h"

namespace {

struct SideFitPoint {
  double x;
  double y;
  int on_side;
};

struct SideFitCase {
  const SideFitPoint* left;
  int32_t left_count;
  const SideFitPoint* right;
  int32_t right_count;
  const SideFitPoint* top;
  int32_t top_count;
  const SideFitPoint* bottom;
  int32_t bottom_count;
  double slope;
  double intercepts[4];  // left, right, top, bottom
};

struct LineFitCase {
  const int32_t* xs;
  const int32_t* ys;
  int32_t count;
  double slope;
  double intercept;
  int32_t first, last;  // the first and last point on the line
};

#include "data/SideFitReference.inc"

void PrintTo(const SideFitCase* c, std::ostream* os) { *os << "slope " << c->slope; }

class SideFitOracle : public ::testing::TestWithParam<const SideFitCase*> {};

TEST_P(SideFitOracle, SlopeAndInterceptsMatchNumpyOnTheSurvivingPoints) {
  const SideFitCase& c = *GetParam();
  const SideFitPoint* sources[4] = {c.left, c.right, c.top, c.bottom};
  const int32_t counts[4] = {c.left_count, c.right_count, c.top_count, c.bottom_count};
  std::vector<fit_point> side[4];
  page_edge_state edges{};
  edge_point_list* lists[4] = {&edges.left, &edges.right, &edges.top, &edges.bottom};
  for (int k = 0; k < 4; ++k) {
    for (int32_t i = 0; i < counts[k]; ++i) side[k].push_back({sources[k][i].x, sources[k][i].y, 11});
    lists[k]->count = counts[k];
    lists[k]->points = side[k].data();
  }

  rect_fit rect{};
  EXPECT_GT(bitonal::fit_page_rect(20, 11, &edges, &rect), 0);
  for (int k = 0; k < 4; ++k)
    for (int32_t i = 0; i < counts[k]; ++i)
      EXPECT_EQ(side[k][i].tag, sources[k][i].on_side ? 11 : 12) << "side " << k << " point " << i;

  EXPECT_NEAR(rect.slope, c.slope, 1e-10);
  const double intercepts[4] = {rect.left, rect.right, rect.top, rect.bottom};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(intercepts[k], c.intercepts[k], 1e-7) << "side " << k;
}

INSTANTIATE_TEST_SUITE_P(NumpyReference, SideFitOracle, ::testing::ValuesIn(kSideFitCases));

// One side's robust line fit as the gray search calls it (a quarter of the
// points to keep, a tolerance of 2 pixels) against numpy.polyfit on the
// points that lie on the line.
class LineFitOracle : public ::testing::TestWithParam<const LineFitCase*> {};

void PrintTo(const LineFitCase* c, std::ostream* os) { *os << c->count << " points"; }

TEST_P(LineFitOracle, LineMatchesNumpyOnThePointsOnIt) {
  const LineFitCase& c = *GetParam();
  double slope = 0, intercept = 0;
  int32_t first = -1, last = -1, valid = 0;
  ASSERT_EQ(fit_line_with_outlier_removal(c.xs, c.ys, c.count, c.count / 4, 2.0, &slope, &intercept, &first, &last,
                                          &valid),
            0);
  ASSERT_EQ(valid, 1);
  EXPECT_NEAR(slope, c.slope, 1e-10);
  EXPECT_NEAR(intercept, c.intercept, 1e-7);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(last, c.last);
}

INSTANTIATE_TEST_SUITE_P(NumpyReference, LineFitOracle, ::testing::ValuesIn(kLineFitCases));

}  // namespace
