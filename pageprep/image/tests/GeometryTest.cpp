// Numeric routines, quadrilateral geometry, line fits and the background
// colour estimate: the worked cases as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestImages.h"
#include "pageprep/LineFit.h"
#include "pageprep/NumericGeometry.h"
#include "pageprep/PageBackground.h"

namespace {

using namespace pageprep::testing;

// Builds an axis-parallel quad from its top-left and bottom-right corners, with y growing
// downwards. Corners are pixel positions, so an image 100 wide is covered by 0 to 99. The lms_
// corners start as copies of the plain ones, which lets a test see whether a routine changes one
// set and not the other.
page_quad upright(double x0, double y0, double x1, double y1) {
  page_quad q{};
  q.found = 1;
  q.tl = {x0, y0};
  q.tr = {x1, y0};
  q.bl = {x0, y1};
  q.br = {x1, y1};
  q.lms_tl = q.tl;
  q.lms_tr = q.tr;
  q.lms_bl = q.bl;
  q.lms_br = q.br;
  return q;
}

TEST(Numeric, RoundingClampingAndSearch) {
  // Halves round away from zero, so -2.5 gives -3 and not -2.
  for (auto [v, r] : {std::pair{2.5, 3}, {-2.5, -3}, {-0.4, 0}, {0.49, 0}}) EXPECT_EQ(r, round_to_int(v)) << v;
  // Values with a magnitude below 1 are moved out to 1 or -1 by their sign, and zero goes to +1.
  // Anything else passes through unchanged.
  for (auto [v, r] : {std::pair{0.0, 1.0}, {-0.3, -1.0}, {0.7, 1.0}, {-1.0, -1.0}, {3.5, 3.5}})
    EXPECT_EQ(r, clamp_away_from_zero(v)) << v;
  const int32_t values[4] = {5, 3, 3, 7};
  int32_t value = 0, index = 0;
  // On a tie the first entry met wins. Going up from 0 the search meets the 3 at index 1 first;
  // going down from 3 it meets the one at index 2.
  find_min_in_range(values, 0, 3, 100, -1, &value, &index);
  EXPECT_EQ(3, value);
  EXPECT_EQ(1, index);
  find_min_in_range(values, 3, 0, 100, -1, &value, &index);
  EXPECT_EQ(2, index);
  find_max_in_range(values, 0, 3, 0, -1, &value, &index);
  EXPECT_EQ(7, value);
  int32_t a = 1, b = 2;
  swap_int(&a, &b);
  EXPECT_EQ(2, a);
  std::vector<int32_t> sorted = {4, -1, 9, 0};
  std::qsort(sorted.data(), sorted.size(), sizeof(int32_t), compare_ints);
  EXPECT_EQ((std::vector<int32_t>{-1, 0, 4, 9}), sorted);
  void* block = std::malloc(4);
  // Takes the address of the pointer, because it has to clear the caller's variable as well as
  // release the block.
  free_and_null(&block);
  EXPECT_EQ(nullptr, block);
}

TEST(Numeric, PointsAndDistances) {
  EXPECT_DOUBLE_EQ(3.0, point_to_line_distance(0, 0, 10, 0, 5, 3));
  // Both line points coincide, so there is no direction to measure against; the result is the
  // distance to that point, the root of 9 + 16.
  EXPECT_DOUBLE_EQ(5.0, point_to_line_distance(0, 0, 0, 0, 3, 4));
  double x = 0, y = 0;
  rotate_point_about_center(0, 1, 1, 1, 2, 1, &x, &y);
  EXPECT_DOUBLE_EQ(0, x);
  EXPECT_DOUBLE_EQ(1, y);
  // With 1 and 0 as the first two arguments nothing is turned and only the shift is left: 2 + 4 =
  // 6 and 3 + 5 = 8.
  rotate_translate_point(1, 0, 2, 3, 4, 5, &x, &y);
  EXPECT_DOUBLE_EQ(6, x);
  EXPECT_DOUBLE_EQ(8, y);
  // The new x is worked out first and then goes into y: x = 2 + 10 + 1 = 13, y = 5 - 6.5 - 1 =
  // -2.5. Using the input x for y would give another point.
  shear_map_point_positive(0.5, 10, 1, 2, 3, 4, 5, &x, &y);
  EXPECT_DOUBLE_EQ((4 - 2) + 10 - (3 - 5) * 0.5, x);
  EXPECT_DOUBLE_EQ(5 - x * 0.5 - 1, y);
  // The same order holds here: x = 2 + 10 + 1 = 13, then y = (10 - 13) * 0.5 + 4 - 2 = 0.5.
  shear_map_point_negative(0.5, 10, 1, 2, 3, 4, &x, &y);
  EXPECT_DOUBLE_EQ((3 - 1) + 10 + (4 - 2) * 0.5, x);
  EXPECT_DOUBLE_EQ((10 - x) * 0.5 + 4 - 2, y);
}

TEST(Quad, TurnsRelabelsAndShrink) {
  page_quad q = upright(0, 0, 99, 49);
  page_quad out{};
  // The half turn sends (0, 0) to (99, 49), and the corners are then named by their new place, so
  // that point is reported as bottom right. A quad covering the whole image therefore maps onto
  // itself.
  rotate_quad_right_angle(100, 50, 180, q, &out);
  EXPECT_DOUBLE_EQ(99, out.br.x);
  EXPECT_DOUBLE_EQ(49, out.br.y);
  EXPECT_DOUBLE_EQ(0, out.tl.x);
  // A quarter turn maps (x, y) to (y, b - 1 - x): b is the width turned.
  rotate_quad_right_angle(100, 100, 90, q, &out);
  // The old top-right corner (99, 0) maps to (0, 0) and becomes the new top-left.
  EXPECT_DOUBLE_EQ(0, out.tl.x);
  EXPECT_DOUBLE_EQ(0, out.tl.y);
  // The old bottom-left corner (0, 49) maps to (49, 99) and becomes the new bottom right.
  EXPECT_DOUBLE_EQ(49, out.br.x);
  EXPECT_DOUBLE_EQ(99, out.br.y);
  // An angle that is no right angle hands the quad on as it was. The quarter turn before left 49
  // in out.tr.x, so the 99 shows that the output was written again.
  rotate_quad_right_angle(100, 50, 45, q, &out);
  EXPECT_DOUBLE_EQ(99, out.tr.x);
  // Each corner carries its own number, so the results show which old corner each label now names.
  // Coordinates are not changed, only moved between labels.
  page_quad labels = q;
  labels.tl = {1, 1};
  labels.tr = {2, 2};
  labels.bl = {3, 3};
  labels.br = {4, 4};
  // Here the new top left is the old bottom left, whereas rotate_quad_right_angle with 90 makes
  // the old top right the new top left. The two must not be paired by their angle alone.
  relabel_quad_corners_90(labels, &out);
  EXPECT_EQ(std::make_tuple(3.0, 1.0, 4.0, 2.0), std::make_tuple(out.tl.x, out.tr.x, out.bl.x, out.br.x));
  relabel_quad_corners_180(labels, &out);
  EXPECT_EQ(std::make_tuple(4.0, 3.0, 2.0, 1.0), std::make_tuple(out.tl.x, out.tr.x, out.bl.x, out.br.x));
  // Undoes the relabelling by 90: 3, 1, 4, 2 would go back to 1, 2, 3, 4.
  relabel_quad_corners_270(labels, &out);
  EXPECT_EQ(std::make_tuple(2.0, 4.0, 1.0, 3.0), std::make_tuple(out.tl.x, out.tr.x, out.bl.x, out.br.x));
  page_quad big = upright(0, 0, 99, 99);
  shrink_quad(10, &big);
  EXPECT_DOUBLE_EQ(10, big.tl.x);
  EXPECT_DOUBLE_EQ(10, big.tl.y);
  EXPECT_DOUBLE_EQ(89, big.br.x);
  EXPECT_DOUBLE_EQ(89, big.br.y);
  // Only the plain corners move inwards; the lms_ corners keep their place.
  EXPECT_DOUBLE_EQ(0, big.lms_tl.x);
  // Shrinking by 10 would leave just 10 to 19, and a quad this small is left as it is.
  page_quad small = upright(0, 0, 29, 29);
  shrink_quad(10, &small);
  EXPECT_DOUBLE_EQ(0, small.tl.x);
}

TEST(Quad, SpansAndExtents) {
  const page_quad q = upright(10, 10, 50, 40);
  int32_t l = 0, r = 0;
  quad_row_span(20, q, &l, &r);
  EXPECT_EQ(10, l);
  EXPECT_EQ(50, r);
  // A row that misses the quad gets a left end far greater than the right one, so a loop from left
  // to right does not run at all.
  quad_row_span(5, q, &l, &r);
  EXPECT_EQ(9999, l);
  EXPECT_EQ(-9999, r);
  quad_column_span(30, q, &l, &r);
  EXPECT_EQ(10, l);
  EXPECT_EQ(40, r);
  EXPECT_EQ(1, point_in_quad(30, 20, q));
  EXPECT_EQ(0, point_in_quad(30, 5, q));
  std::vector<int32_t> left(60), right(60);
  // Extents are spans widened by one pixel on each side: the left end is 10 - 1 = 9, and the right
  // end 50 + 1 = 51 is cut to the width, 45. Rows outside the quad are widened too, which turns
  // 9999 into 9998 but keeps them empty.
  quad_row_extents(&q, 45, 60, left.data(), right.data());
  EXPECT_EQ(9, left[20]);
  EXPECT_EQ(45, right[20]);
  EXPECT_EQ(9998, left[5]);
  EXPECT_EQ(-9998, right[5]);
  // Without a quad each row gets the full width, 0 to 45.
  quad_row_extents(nullptr, 45, 60, left.data(), right.data());
  EXPECT_EQ(0, left[5]);
  EXPECT_EQ(45, right[5]);
  // Works on the arrays filled just before. Rows 0 to 2 and 57 to 59 lie in the margin and become
  // empty; the others are cut to 3 and 45 - 3 = 42.
  clamp_row_extents_to_margin(45, 60, 3, left.data(), right.data());
  EXPECT_EQ(9999, left[2]);
  EXPECT_EQ(3, left[3]);
  EXPECT_EQ(42, right[3]);
  EXPECT_EQ(-9999, right[57]);
  // A quad tilted clockwise (top right above top left): a row through the
  // top corner region takes its left end from the top side.
  page_quad tilted = upright(10, 20, 50, 60);
  tilted.tr = {50, 10};
  // The top side runs from (10, 20) to (50, 10) and passes y = 15 halfway, at x = 30.
  quad_row_span(15, tilted, &l, &r);
  EXPECT_EQ(30, l);
  // The line from (0, 0) to (1, 2) has x = 0.5 at y = 1, which rounds up to 1.
  EXPECT_EQ(1, line_x_at_y_rounded(0, 0, 1, 2, 1));
}

TEST(LineFit, CollinearPointsWinOverOutliers) {
  std::vector<int32_t> xs, ys;
  for (int32_t i = 0; i < 5; ++i) {
    xs.push_back(3 * i);
    ys.push_back(500 + 37 * i);  // far off the line
  }
  for (int32_t i = 0; i < 100; ++i) {
    xs.push_back(i);
    ys.push_back(2 * i + 3);
  }
  // Outliers stand at both ends of the arrays, so neither the first nor the last kept index can be
  // right by default.
  for (int32_t i = 0; i < 5; ++i) {
    xs.push_back(50 + i);
    ys.push_back(-400 - 11 * i);
  }
  double slope = 0, intercept = 0;
  int32_t first = -1, last = -1, valid = 0;
  ASSERT_EQ(0, fit_line_with_outlier_removal(xs.data(), ys.data(), static_cast<int32_t>(xs.size()),
                                             static_cast<int32_t>(xs.size()) / 4, 1.0, &slope, &intercept, &first,
                                             &last, &valid));
  EXPECT_EQ(1, valid);
  EXPECT_NEAR(2.0, slope, 1e-9);
  EXPECT_NEAR(3.0, intercept, 1e-9);
  // These are indices into the input arrays: five outliers come first, so the 100 points on the
  // line take 5 to 104.
  EXPECT_EQ(5, first);
  EXPECT_EQ(104, last);
  const int32_t few[4] = {1, 2, 3, 4};
  // A value that is neither 0 nor 1 shows that the flag is written. The call itself returns 0
  // here, so callers have to test valid as well as the return code.
  valid = 7;
  ASSERT_EQ(0, fit_line_with_outlier_removal(few, few, 4, 2, 1.0, &slope, &intercept, &first, &last, &valid));
  EXPECT_EQ(0, valid);
}

TEST(LineFit, MomentsAndRemoval) {
  fit_point points[3] = {{1, 2, 1}, {3, 4, 1}, {9, 9, 2}};
  double mx, my, mxy, mxx, myy;
  int32_t n = 0;
  // Only points with tag 1 are counted. The third, with tag 2, would otherwise move the mean x
  // from 2 to 13 / 3.
  line_fit_moments(1, points, 3, &mx, &my, &mxy, &mxx, &myy, &n);
  EXPECT_EQ(2, n);
  EXPECT_DOUBLE_EQ(2, mx);
  // The means are updated without a new pass over the points: mean x goes from 2 to (2 * 2 - 3) /
  // 1 = 1 and mean xy from 7 to (7 * 2 - 12) / 1 = 2. The point gets tag 2, so later passes over
  // tag 1 leave it out.
  remove_point_from_moments(points, 1, &mx, &my, &mxy, &mxx, &myy, &n);
  EXPECT_EQ(1, n);
  EXPECT_DOUBLE_EQ(1, mx);
  EXPECT_DOUBLE_EQ(2, my);
  EXPECT_DOUBLE_EQ(2, mxy);
  EXPECT_EQ(2, points[1].tag);
  EXPECT_EQ(2, count_points_with_tag(2, 3, points));
  double d = 0;
  int32_t index = 42;
  // Among the points with tag 2, the farthest is 9 away. That does not exceed the limit of 100, so
  // the index keeps its old value and callers must set it beforehand. With a limit of 1 the index
  // is written.
  farthest_point_from_line_x_of_y(2, points, 3, 0, 0, 100, &d, &index);
  EXPECT_EQ(42, index);
  farthest_point_from_line_x_of_y(2, points, 3, 0, 0, 1, &d, &index);
  EXPECT_EQ(2, index);
  EXPECT_DOUBLE_EQ(9, d);
}

TEST(PageBackground, UniformGrayPage) {
  TestImage gray(8, 1, 120, 120, 0, 0, 300, 300);
  // The black band along the left and top edges must not darken the estimate; a plain mean over
  // the image would be about 193 instead of 230.
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 120; ++x) set_sample(gray.record(), x, y, 0, (x < 10 || y < 10) ? 0 : 230);
  uint8_t colour[3] = {};
  ASSERT_EQ(0, estimate_page_background_color(gray.record(), upright(0, 0, 119, 119), 10, 2, 16, colour));
  EXPECT_EQ(230, colour[0]);
  // A gray page fills all three colour entries with the same value.
  EXPECT_EQ(230, colour[2]);
  TestImage bigger(32, 4, 8, 8);
  EXPECT_EQ(-1, estimate_page_background_color(bigger.record(), upright(0, 0, 7, 7), 0, 1, 16, colour));
}

TEST(PageBackground, ColourSkipsTheDarkestCellAndBitonalMajority) {
  TestImage rgb(24, 3, 60, 60, 0, 0, 300, 300);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      // Two thirds of the pixels are nearly black, so a simple majority would answer 3, 3, 3. The
      // expected colour is that of the brighter third, with a different value per channel to show
      // that their order is kept.
      const bool dark = x < 40;
      set_sample(rgb.record(), x, y, 0, dark ? 3 : 100);
      set_sample(rgb.record(), x, y, 1, dark ? 3 : 150);
      set_sample(rgb.record(), x, y, 2, dark ? 3 : 200);
    }
  uint8_t colour[3] = {};
  ASSERT_EQ(0, estimate_page_background_color(rgb.record(), upright(0, 0, 59, 59), 0, 1, 16, colour));
  EXPECT_EQ(100, colour[0]);
  EXPECT_EQ(150, colour[1]);
  EXPECT_EQ(200, colour[2]);
  // An all-white and an all-black page, the two clear majorities, must give 255 and 0.
  for (int white_percent : {100, 0}) {
    TestImage bitonal(1, 1, 64, 64, 0, 0, 300, 300);
    bitonal.fill_random(1, white_percent);
    ASSERT_EQ(0, estimate_page_background_color(bitonal.record(), upright(0, 0, 63, 63), 0, 8, 16, colour));
    EXPECT_EQ(white_percent ? 255 : 0, colour[0]);
  }
}

}  // namespace
