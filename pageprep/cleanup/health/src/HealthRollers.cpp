// Roller measurement of the health target; see HealthTarget.h. The traced
// edges are fitted whole (they must run near 45 degrees) and in overlapping
// segments, under four turns and both axis orders: how far the segment
// angles spread and how far points stray from the segment lines tell how
// evenly the paper moved; the slope-corrected barcode widths tell whether
// the side barcodes came out stretched against the top and bottom ones.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "pageprep/HealthTarget.h"
#include "pageprep/LineFit.h"
#include "pageprep/NumericConstants.h"
#include "pageprep/NumericGeometry.h"

namespace {

// Points lost are the excess over healthy times scaler, cut to a whole number before they leave
// 100, so a loss of 9.9 costs 9 points. A value at or below healthy loses nothing.
int32_t score_from_excess(double value, double healthy, double scaler) {
  const double lost = std::max(0.0, value - healthy) * scaler;
  if (!(lost < 200.0)) return 0;  // also NaN
  // A negative scaler makes lost negative; the floor of -1e6 keeps the cast within int32_t, as the
  // check above does at the upper end.
  const int32_t score = 100 - static_cast<int32_t>(std::max(lost, -1e6));
  return std::max(0, score);
}

}  // namespace

int32_t roller_angle_score(const health_settings& s, double spread) {
  return score_from_excess(spread, s.MaxHealthyAngleSpread, s.AngleSpreadScaler);
}

// Unlike score_from_excess this cuts the score, not the loss: a loss of 0.5 leaves 99.5 and gives
// 99, where the other scores would still give 100.
int32_t roller_distance_score(const health_settings& s, double distance) {
  const double value = 100.0 - std::max(0.0, distance - s.MaxHealthyDistToLine) * s.LineDistScaler;
  if (!(value > 0.0)) return 0;
  return static_cast<int32_t>(std::min(value, 1e6));
}

int32_t roller_stretch_score(const health_settings& s, double spread) {
  return score_from_excess(spread, s.MaxHealthyStretchSpread, s.StretchSpreadScaler);
}

void reverse_point_order(int32_t* xs, int32_t* ys, int32_t count) {
  std::reverse(xs, xs + count);
  std::reverse(ys, ys + count);
}

// Turns the points counter-clockwise with the w x h image, in place. In a 20 wide image (1, 2)
// becomes (2, 18) at 90 degrees. Other angles leave the points as they are.
void turn_points(int32_t* xs, int32_t* ys, int32_t count, int32_t degrees, int32_t w, int32_t h) {
  if (degrees != 90 && degrees != 180 && degrees != 270) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = xs[i], y = ys[i];
    if (degrees == 90) {
      xs[i] = y;
      ys[i] = w - x - 1;
    } else if (degrees == 180) {
      xs[i] = w - x - 1;
      ys[i] = h - y - 1;
    } else {
      xs[i] = h - y - 1;
      ys[i] = x;
    }
  }
  // Points that came in rising x now fall along the new y (90) or the new x (180), so they are
  // reversed to rise again; at 270 the new y is the old x and the order already fits.
  if (degrees != 270) reverse_point_order(xs, ys, count);
}

// Exact inverse of turn_points when given the same degrees, w and h: (2, 18) at 90 in a 20 wide
// image gives x = 20 - 18 - 1 = 1, y = 2. Whole-number steps lose nothing, so the arrays can be
// turned again and again.
void unturn_points(int32_t* xs, int32_t* ys, int32_t count, int32_t degrees, int32_t w, int32_t h) {
  if (degrees != 90 && degrees != 180 && degrees != 270) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = xs[i], y = ys[i];
    if (degrees == 90) {
      xs[i] = w - y - 1;
      ys[i] = x;
    } else if (degrees == 180) {
      xs[i] = w - x - 1;
      ys[i] = h - y - 1;
    } else {
      xs[i] = y;
      ys[i] = h - x - 1;
    }
  }
  if (degrees != 270) reverse_point_order(xs, ys, count);
}

// Fits the count points from start on. distances is scratch space for at least count values. A
// negative return is the fit's error; a return of 0 with found 0 means no line, with distance 99.
int32_t fit_segment_line(const int32_t* xs, const int32_t* ys, double* distances, int32_t percentile, int32_t start,
                         int32_t count, double* angle, double* slope, double* intercept, double* distance,
                         int32_t* found) {
  // Whole-number division: up to 1199 points the tolerance is 2, at 2000 points it is 5.
  const double tolerance = std::max(2, count / 400);
  std::fill(distances, distances + count, 0.0);
  double a = 0, b = 0;
  int32_t first = 0, last = 0, ok = 0;
  const int32_t r = fit_line_with_outlier_removal(xs + start, ys + start, count, count - count / 4, tolerance, &a, &b,
                                                  &first, &last, &ok);
  if (r < 0) return r;
  if (ok != 1) {
    *angle = *slope = *intercept = 0;
    *distance = 99;
    *found = 0;
    return 0;
  }
  for (int32_t i = 0; i < count; ++i)
    distances[i] = point_to_line_distance(0, b, 1000, 1000 * a + b, xs[start + i], ys[start + i]);
  std::sort(distances, distances + count);
  // Taking a percentile instead of the maximum keeps single stray points out of the measure.
  // Percentile 90 of 50 points picks index 45; percentile 100 would give 50 and is held at 49.
  const int64_t index = std::clamp<int64_t>(int64_t{percentile} * count / 100, 0, count - 1);
  *distance = distances[index];
  *slope = a;
  *intercept = b;
  double degrees = std::atan2(a, 1.0) * 180.0 / pageprep::kPagePi;
  // Folds falling lines onto the rising range: slope -1 is -45 degrees and becomes 45, like slope
  // 1.
  if (degrees < 0) degrees += 90;
  *angle = degrees;
  *found = 1;
  return 0;
}

// Returns a negative code on a failed allocation or fit; an unusable trace returns 0 and is
// reported in results. The barcode widths in the trace are corrected in place, so a second call on
// the same trace would correct them twice.
int32_t measure_rollers(const health_settings& s, image_record image, target_trace* t, health_results* results) {
  int32_t counts[4] = {0, 0, 0, 0};
  int32_t largest = 0;
  for (int e = 0; e < 4; ++e) {
    for (int32_t x = 0; x < t->edge_columns; ++x) counts[e] += t->edge[e][x] > 0;
    largest = std::max(largest, counts[e]);
  }
  std::vector<int32_t> xs[4], ys[4];
  std::vector<double> distances;
  try {
    distances.resize(static_cast<size_t>(std::max(largest, 1)));
    for (int e = 0; e < 4; ++e) {
      xs[e].reserve(static_cast<size_t>(counts[e]));
      ys[e].reserve(static_cast<size_t>(counts[e]));
      for (int32_t x = 0; x < t->edge_columns; ++x)
        if (t->edge[e][x] > 0) {
          xs[e].push_back(x);
          ys[e].push_back(t->edge[e][x]);
        }
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  double angle = 0, slope = 0, intercept = 0, distance = 0;
  int32_t found = 0;
  for (int e = 0; e < 4; ++e) {
    const int32_t r = fit_segment_line(xs[e].data(), ys[e].data(), distances.data(), s.UsablePercentage, 0, counts[e],
                                       &angle, &slope, &intercept, &distance, &found);
    if (r < 0) return r;
    if (found != 1) {
      results->data_valid_status = kHealthNoRollerData;
      return 0;
    }
    // A steep or flat edge is a bad result, not missing data: the score is 0 while
    // data_valid_status and the stretch values keep what they held.
    if (!(angle > 22.5 && angle < 67.5)) {
      results->rollers = 0;
      results->max_line_distance = results->angle_spread = 99;
      return 0;
    }
    t->edge_fit[e][0] = slope;
    t->edge_fit[e][1] = intercept;
  }
  t->max_angle = -99999;
  t->min_angle = 99999;
  t->max_line_dist = 0;
  int32_t fits = 0;
  const int32_t r_dpi = image.x_dpi;
  // Step and SegmentLength are in pixels at 200 dpi; a Step of 20 becomes 30 at 300 dpi. Below 1
  // the loop over start would not advance.
  const int32_t step = std::max<int64_t>(1, std::clamp<int64_t>(int64_t{s.Step} * r_dpi / 200, 1, INT32_MAX));
  const int64_t segment_setting = std::clamp<int64_t>(int64_t{s.SegmentLength} * r_dpi / 200, 0, INT32_MAX);
  for (int32_t degrees : {0, 90, 180, 270}) {
    for (int e = 0; e < 4; ++e) {
      const int32_t count = counts[e];
      int32_t* px = xs[e].data();
      int32_t* py = ys[e].data();
      turn_points(px, py, count, degrees, image.width, image.height);
      const int32_t length = static_cast<int32_t>(std::min<int64_t>(segment_setting, count));
      for (int32_t start = 0; start < count; start += step) {
        // Starts near the end are pulled back so the segment stays full: with 100 points and
        // length 40, start 75 fits from 60. Repeated positions count as fits too.
        const int32_t from = std::max(0, std::min(start, count - length));
        for (int order = 0; order < 2; ++order) {
          const int32_t r = order == 0 ? fit_segment_line(px, py, distances.data(), s.UsablePercentage, from, length,
                                                          &angle, &slope, &intercept, &distance, &found)
                                       : fit_segment_line(py, px, distances.data(), s.UsablePercentage, from, length,
                                                          &angle, &slope, &intercept, &distance, &found);
          if (r < 0) {
            unturn_points(px, py, count, degrees, image.width, image.height);
            return r;
          }
          if (found != 1) continue;
          // Swapping the axes inverts the slope: slope 2 is 63.4 degrees, swapped 26.6, and 90 -
          // 26.6 is 63.4 again.
          if (order == 1) angle = 90 - angle;
          t->max_angle = std::max(t->max_angle, angle);
          t->min_angle = std::min(t->min_angle, angle);
          // Pixels to 200 dpi units, so 3 pixels at 300 dpi count as 2. x_dpi must not be 0.
          const double d = distance * 200 / r_dpi;
          if (d >= t->max_line_dist) t->max_line_dist = d;
          ++fits;
        }
        if (start > INT32_MAX - step) break;
      }
      unturn_points(px, py, count, degrees, image.width, image.height);
    }
  }
  t->angle_spread = std::fabs(t->max_angle - t->min_angle);
  const int32_t angle_score = roller_angle_score(s, t->angle_spread);
  const int32_t distance_score = roller_distance_score(s, t->max_line_dist);
  // Four turns times two axis orders give up to eight fits per segment position, so MinSegments
  // counts positions over the four edges.
  if (int64_t{fits} < int64_t{8} * s.MinSegments) {
    results->rollers = 0;
    results->max_line_distance = results->angle_spread = 99;
    return 0;
  }
  results->angle_spread = t->angle_spread;
  results->max_line_distance = t->max_line_dist;
  const double s0 = t->edge_fit[0][0], s3 = t->edge_fit[3][0];
  const double root2 = std::sqrt(2.0);
  double* w = t->barcode_width;  // top, bottom, left, right
  // At slope 1 the factors are 1. At 1.02 the top width shrinks by about 1 % and the right one
  // grows by about 1 %. The angle check above keeps both slopes away from 0, by which the side
  // widths divide.
  w[0] *= root2 / std::sqrt(s0 * s0 + 1);
  w[3] *= root2 / std::sqrt(1 + 1 / (s0 * s0));
  w[1] *= root2 / std::sqrt(1 + s3 * s3);
  w[2] *= root2 / std::sqrt(1 + 1 / (s3 * s3));
  t->width_min = std::min({w[0], w[1], w[2], w[3]});
  t->width_max = std::max({w[0], w[1], w[2], w[3]});
  t->horizontal_mean = (w[0] + w[1]) / 2;
  t->vertical_mean = (w[2] + w[3]) / 2;
  results->vertical_stretch = 100 * t->vertical_mean / t->horizontal_mean;
  results->stretch_spread = 100 * (t->width_max - t->width_min) / t->width_min;
  const int32_t stretch_score = roller_stretch_score(s, results->stretch_spread);
  results->rollers = std::min({angle_score, distance_score, stretch_score});
  return 0;
}
