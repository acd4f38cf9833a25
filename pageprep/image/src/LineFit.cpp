// Line fitting and quadrilateral spans; see LineFit.h.
#include "pageprep/LineFit.h"

#include <cmath>
#include <cstdlib>

#include "pageprep/NumericGeometry.h"

namespace {

// The tags tried by the best-group search, and the share a group must keep.
constexpr int32_t kFirstTag = 1;
// A point dropped from tag 9 moves on to tag 10, which the search does not visit.
constexpr int32_t kLastTag = 9;
constexpr int32_t kMinimumPercent = 30;
constexpr int32_t kMinimumPoints = 5;

// The intercept argument doubles as an input flag, compared with some slack because it is a
// double.
bool through_origin(double selector) { return std::fabs(selector - kThroughOrigin) < 0.1; }

}  // namespace

// Distance is measured along y, and only points beyond the limit count. When none is, index keeps
// its old value, so the caller must preset it to a value that means none.
void farthest_point_from_line_y_of_x(int32_t tag, const fit_point* points, int32_t count, double a, double b,
                                     double limit, double* residual, int32_t* index) {
  *residual = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (points[i].tag != tag) continue;
    const double r = std::fabs(points[i].y - (a * points[i].x + b));
    if (r > limit && r > *residual) {
      *residual = r;
      *index = i;
    }
  }
}

int32_t count_points_with_tag(int32_t tag, int32_t count, const fit_point* points) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) n += points[i].tag == tag;
  return n;
}

int32_t fit_line_group(int32_t tag, fit_point* points, int32_t count, int32_t minimum, double tolerance,
                       double* slope, double* intercept) {
  double mx = 0, my = 0, mxy = 0, mxx = 0, myy = 0;
  int32_t n = 0;
  line_fit_moments(tag, points, count, &mx, &my, &mxy, &mxx, &myy, &n);
  if (n <= minimum) return 0;
  // The flag has to be read before the loop, which overwrites the intercept with results.
  const bool origin = through_origin(*intercept);
  // Fits, drops the worst point and fits again until each remaining point lies within tolerance.
  // Every pass but the last takes one point out of the group, so the loop ends.
  for (;;) {
    if (origin) {
      *slope = mxy / mxx;
      *intercept = 0;
    } else {
      *slope = (mxy - mx * my) / (mxx - mx * mx);
      *intercept = my - *slope * mx;
    }
    double residual = 0;
    int32_t index = -1;
    farthest_point_from_line_y_of_x(tag, points, count, *slope, *intercept, tolerance, &residual, &index);
    if (index < 0) break;
    // The moments are corrected in place rather than summed again, and the point's tag goes up by
    // one, which makes it a candidate for the next group.
    remove_point_from_moments(points, index, &mx, &my, &mxy, &mxx, &myy, &n);
  }
  if (n <= minimum) return 0;
  // The share is of all points, not of those that began with this tag: 40 kept out of 120 gives
  // 33. The product is widened to avoid overflow.
  return static_cast<int32_t>(int64_t{n} * 100 / count);
}

int32_t fit_best_line_group(fit_point* points, int32_t count, int32_t minimum, double tolerance, double* slope,
                            double* intercept) {
  const double selector = *intercept;
  int32_t best_tag = 0, best_count = -1;
  double best_slope = 0, best_intercept = 0;
  // Ascending order matters: each fit pushes its outliers into the next tag, so group 2 consists
  // of what group 1 rejected. The tags in the caller's array are changed along the way.
  for (int32_t tag = kFirstTag; tag <= kLastTag; ++tag) {
    // Each fit starts from the saved selector, because the previous one replaced b with a computed
    // intercept.
    double s = 0, b = selector;
    if (fit_line_group(tag, points, count, minimum, tolerance, &s, &b) < kMinimumPercent) continue;
    const int32_t held = count_points_with_tag(tag, count, points);
    // A tie keeps the lower tag.
    if (held > best_count) {
      best_tag = tag;
      best_count = held;
      best_slope = s;
      best_intercept = b;
    }
  }
  // With no group large enough, slope and intercept are left as the caller set them.
  if (best_tag == 0) return 0;
  *slope = best_slope;
  *intercept = best_intercept;
  return 1;
}

int32_t fit_line_with_outlier_removal(const int32_t* xs, const int32_t* ys, int32_t count, int32_t minimum,
                                      double tolerance, double* slope, double* intercept, int32_t* first,
                                      int32_t* last, int32_t* valid) {
  // Too few points is reported through valid, with 0 returned as for a normal run; -1 is kept for
  // failed allocation.
  if (count < kMinimumPoints || minimum < 2) {
    *valid = 0;
    return 0;
  }
  *valid = 1;
  auto* points = static_cast<fit_point*>(std::malloc(static_cast<size_t>(count) * sizeof(fit_point)));
  if (points == nullptr) return -1;
  // Saved now because the intercept is about to serve as the running sum of y.
  const double selector = *intercept;
  *intercept = 0;
  for (int32_t i = 0; i < count; ++i) {
    points[i] = fit_point{static_cast<double>(xs[i]), static_cast<double>(ys[i]), 1};
    *intercept += ys[i];
  }
  // Fallback for when no group qualifies: a level line at the mean y. A successful fit below
  // replaces it.
  if (!through_origin(selector)) {
    *slope = 0;
    *intercept /= count;
  }
  double s = 0, b = selector;
  if (fit_best_line_group(points, count, minimum, tolerance, &s, &b)) {
    *slope = s;
    *intercept = b;
    int32_t lo = -1, hi = -1;
    for (int32_t i = 0; i < count; ++i)
      if (points[i].tag == 1) {
        if (lo < 0) lo = i;
        hi = i;
      }
    *first = lo;
    *last = hi;
  }
  std::free(points);
  return 0;
}

double line_x_at_y(double x1, double y1, double x2, double y2, double y) {
  // A level segment has no single x for a given y, so its first end is used and the division by
  // zero avoided.
  if (y1 == y2) return x1;
  return x1 + (y - y1) * (x2 - x1) / (y2 - y1);
}

// Halves round away from zero: from (0, 0) to (10, 4), y 1 gives 2.5 and so 3.
int32_t line_x_at_y_rounded(double x1, double y1, double x2, double y2, int32_t y) {
  return round_to_int(line_x_at_y(x1, y1, x2, y2, y));
}

namespace {

bool between(double a, double v, double b) { return a <= v && v <= b; }

// The row rule with the corners given as (along, across) pairs: `along` is
// the coordinate the span runs in (x for rows), `across` the one fixed.
struct Pt {
  double along, across;
};

void span(double v, Pt tl, Pt tr, Pt bl, Pt br, int32_t* lo, int32_t* hi) {
  auto on = [&](Pt a, Pt b) { return line_x_at_y_rounded(a.along, a.across, b.along, b.across, static_cast<int32_t>(v)); };
  // The low end normally lies on the side TL-BL. In a tilted quad a row above TL can still cross
  // the top edge: with TL (0, 10), TR (100, 0) and v 5, the third case gives 50. Level edges are
  // tested before slanted ones because they have no unique crossing. A row that meets no case gets
  // the empty marker.
  if (between(tl.across, v, bl.across)) *lo = on(tl, bl);
  else if (tr.across == tl.across && tl.across == v) *lo = static_cast<int32_t>(tl.along + 0.5);
  else if (between(tr.across, v, tl.across)) *lo = on(tl, tr);
  else if (bl.across == br.across && bl.across == v) *lo = static_cast<int32_t>(bl.along + 0.5);
  else if (between(bl.across, v, br.across)) *lo = on(bl, br);
  else *lo = kEmptyLeft;
  // The same cases mirrored for the side TR-BR, so one end can come from a side and the other from
  // the top or bottom edge.
  if (between(tr.across, v, br.across)) *hi = on(tr, br);
  else if (tr.across == tl.across && tl.across == v) *hi = static_cast<int32_t>(tr.along + 0.5);
  else if (between(tl.across, v, tr.across)) *hi = on(tl, tr);
  else if (bl.across == br.across && bl.across == v) *hi = static_cast<int32_t>(br.along + 0.5);
  else if (between(br.across, v, bl.across)) *hi = on(bl, br);
  else *hi = kEmptyRight;
}

}  // namespace

void quad_row_span(int32_t y, page_quad q, int32_t* left, int32_t* right) {
  span(y, {q.tl.x, q.tl.y}, {q.tr.x, q.tr.y}, {q.bl.x, q.bl.y}, {q.br.x, q.br.y}, left, right);
}

void quad_column_span(int32_t x, page_quad q, int32_t* top, int32_t* bottom) {
  // Rows and columns exchange roles, and so do the corners TR and BL.
  span(x, {q.tl.y, q.tl.x}, {q.bl.y, q.bl.x}, {q.tr.y, q.tr.x}, {q.br.y, q.br.x}, top, bottom);
}

// The point must lie within both its row's span and its column's span, edges included.
int32_t point_in_quad(int32_t x, int32_t y, page_quad quad) {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  quad_row_span(y, quad, &left, &right);
  quad_column_span(x, quad, &top, &bottom);
  return (left <= x && x <= right && top <= y && y <= bottom) ? 1 : 0;
}

void quad_row_extents(const page_quad* quad, int32_t width, int32_t height, int32_t* left, int32_t* right) {
  for (int32_t y = 0; y < height; ++y) {
    if (quad == nullptr) {
      left[y] = 0;
      right[y] = width;
      continue;
    }
    int32_t l = 0, r = 0;
    quad_row_span(y, *quad, &l, &r);
    // The span is widened by one pixel and held to the image: 5 to 90 in a width of 100 becomes 4
    // to 91, and 0 to 99 becomes 0 to 100. The right value can therefore equal the width, as it
    // does without a quad.
    left[y] = l - 1 > 0 ? l - 1 : 0;
    right[y] = r + 1 < width ? r + 1 : width;
  }
}
