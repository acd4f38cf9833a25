/*
 * Maps points and result boxes through an affine transform, and builds the transforms for page
 * turns in steps of 90 degrees. A box is one corner plus two offsets to further corners, so the
 * offsets are turned into absolute points, transformed, and subtracted again. Arithmetic saturates
 * at the int32_t limits instead of overflowing.
 */
#include "tarn/recostar/ResultBox.h"

#include <cmath>
#include <limits>

namespace RecoStar {

namespace {

int32_t ClampToInt32(double value) {
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  // Converting an out-of-range double to int32_t is undefined, so the range is checked before the
  // cast. Every comparison with NaN is false, hence the negated form.
  if (!(value >= kMin)) return std::numeric_limits<int32_t>::min();  // also NaN
  if (value > kMax) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);  // truncates toward zero
}

// The subtraction runs in 64 bits because INT32_MAX - (-1) no longer fits in 32; a double still
// holds the result exactly.
int32_t ClampedDifference(int32_t a, int32_t b) {
  const int64_t d = static_cast<int64_t>(a) - static_cast<int64_t>(b);
  return ClampToInt32(static_cast<double>(d));
}

int32_t ClampedSum(int32_t a, int32_t b) {
  return ClampToInt32(static_cast<double>(static_cast<int64_t>(a) + static_cast<int64_t>(b)));
}

}  // namespace

void TransformPoint(const ResultTransform& t, int32_t x, int32_t y, int32_t& x2, int32_t& y2) {
  const double dx = x;
  const double dy = y;
  x2 = ClampToInt32(t.tx + t.a * dx + t.b * dy);
  y2 = ClampToInt32(t.ty + t.c * dx + t.d * dy);
}

// All three points are computed before the box is written, since each of them is based on the old
// box.x and box.y.
void TransformBox(const ResultTransform& t, ResultBox& box) {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TransformPoint(t, box.x, box.y, x0, y0);
  TransformPoint(t, ClampedSum(box.x, box.dx1), ClampedSum(box.y, box.dy1), x1, y1);
  TransformPoint(t, ClampedSum(box.x, box.dx2), ClampedSum(box.y, box.dy2), x2, y2);
  box.x = x0;
  box.y = y0;
  box.dx1 = ClampedDifference(x1, x0);
  box.dy1 = ClampedDifference(y1, y0);
  box.dx2 = ClampedDifference(x2, x0);
  box.dy2 = ClampedDifference(y2, y0);
}

// For 90 degrees the new point is (y, width - x): with width 100, (10, 20) becomes (20, 90).
// Angles other than the four listed, such as 360 or -90, give false and leave out
// default-initialized.
bool MakeResultTransform(int32_t degrees, int32_t width, int32_t height, ResultTransform& out) {
  out = ResultTransform{};
  switch (degrees) {
    case 0:
      return true;
    case 90:
      out = ResultTransform{0, width, 0.0, 1.0, -1.0, 0.0};
      return true;
    case 180:
      out = ResultTransform{width, height, -1.0, 0.0, 0.0, -1.0};
      return true;
    case 270:
      out = ResultTransform{height, 0, 0.0, -1.0, 1.0, 0.0};
      return true;
    default:
      return false;
  }
}

}  // namespace RecoStar
