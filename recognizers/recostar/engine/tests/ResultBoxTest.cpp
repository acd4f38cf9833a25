// The transform of engine boxes back to the image as it was given, for each
// angle the engine reports.
#include "tarn/recostar/ResultBox.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using RecoStar::ResultBox;
using RecoStar::ResultTransform;

// The angle, the size of the image and a box before and after the transform. A box is an origin
// (x, y) with two edge vectors, (dx1, dy1) and (dx2, dy2).
struct TransformCase {
  int degrees;
  int width, height;
  ResultBox in;
  ResultBox out;
};

class BoxTransform : public ::testing::TestWithParam<TransformCase> {};

// Compares all six values, since a wrong sign in one edge would not show in the origin.
bool operator==(const ResultBox& a, const ResultBox& b) {
  return a.x == b.x && a.y == b.y && a.dx1 == b.dx1 && a.dy1 == b.dy1 && a.dx2 == b.dx2 &&
         a.dy2 == b.dy2;
}

TEST_P(BoxTransform, MapsOriginAndEdges) {
  const TransformCase& c = GetParam();
  ResultTransform t;
  ASSERT_TRUE(RecoStar::MakeResultTransform(c.degrees, c.width, c.height, t));
  ResultBox box = c.in;
  RecoStar::TransformBox(t, box);
  EXPECT_TRUE(box == c.out) << box.x << " " << box.y << " " << box.dx1 << " " << box.dy1 << " "
                            << box.dx2 << " " << box.dy2;
}

// At 90 degrees the origin (10, 20) on a width of 100 becomes (20, 100 - 10) = (20, 90). The edges
// are turned but not shifted: (5, 0) becomes (0, -5) and (0, 8) becomes (8, 0). At 270 the height
// takes part instead: 200 - 20 = 180.
INSTANTIATE_TEST_SUITE_P(
    Angles, BoxTransform,
    ::testing::Values(TransformCase{0, 100, 200, {10, 20, 5, 0, 0, 8}, {10, 20, 5, 0, 0, 8}},
                      TransformCase{90, 100, 200, {10, 20, 5, 0, 0, 8}, {20, 90, 0, -5, 8, 0}},
                      TransformCase{180, 100, 200, {10, 20, 5, 0, 0, 8}, {90, 180, -5, 0, 0, -8}},
                      TransformCase{270, 100, 200, {10, 20, 5, 0, 0, 8}, {180, 10, 0, 5, -8, 0}}),
    [](const auto& info) { return "Degrees" + std::to_string(info.param.degrees); });

TEST(PointTransform, NinetyDegreesOnAWideImage) {
  ResultTransform t;
  ASSERT_TRUE(RecoStar::MakeResultTransform(90, 1000, 500, t));
  int32_t x = 0, y = 0;
  // y is 1000 - 100 = 900. Unequal sides reveal a mix-up, as the height would give 400.
  RecoStar::TransformPoint(t, 100, 50, x, y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 900);
}

TEST(PointTransform, TruncatesTowardZero) {
  const ResultTransform half{0, 0, 0.5, 0.0, 0.0, -0.5};
  int32_t x = 0, y = 0;
  // 7 times 0.5 is 3.5 and becomes 3, and -3.5 becomes -3; rounding down would give -4.
  RecoStar::TransformPoint(half, 7, 7, x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, -3);
}

TEST(PointTransform, ValuesBeyondTheRangeAreHeldAtItsEnds) {
  ResultTransform t;
  ASSERT_TRUE(RecoStar::MakeResultTransform(180, INT_MAX, INT_MAX, t));
  int32_t x = 0, y = 0;
  // INT_MAX - INT_MIN is 4294967295, far beyond 32 bits, so the result is held at INT_MAX.
  RecoStar::TransformPoint(t, INT_MIN, INT_MIN, x, y);
  EXPECT_EQ(x, INT_MAX);
  EXPECT_EQ(y, INT_MAX);
  ResultBox box{INT_MAX, 0, INT_MAX, 0, 0, 0};
  RecoStar::TransformBox(t, box);  // no overflow on the way
  SUCCEED();
}

TEST(ResultTransformTable, OtherAnglesHaveNoTransform) {
  // Starts from values that are no identity, to show that a refused angle still overwrites the
  // transform with one.
  ResultTransform t{1, 2, 3.0, 4.0, 5.0, 6.0};
  EXPECT_FALSE(RecoStar::MakeResultTransform(45, 100, 100, t));
  EXPECT_EQ(t.tx, 0);
  EXPECT_EQ(t.a, 1.0);
  EXPECT_EQ(t.d, 1.0);
}

}  // namespace
