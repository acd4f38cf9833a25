// Crop confidences, sides at a known angle and corners from the angle; see
// SideGeometry.h.
#include "pageprep/SideGeometry.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "pageprep/BitonalSideSearch.h"
#include "pageprep/NumericConstants.h"
#include "pageprep/PageDetection.h"

namespace {

// Rates how well traced edge points support each page side, fits the four sides when the angle is
// known, and derives corners from an angle. Left and right sides are lines x cos t + y sin t = d,
// top and bottom x sin t - y cos t = d. Fitting finds the densest band of projected points per
// side, turns the bands into one rectangle model and passes it on with the same point lists. Point
// tags carry state between these steps: the band search skips some tags and rewrites the others,
// and the rating reads them.
constexpr int32_t kInBand = 11;

const edge_point_list& list_of(const page_edge_state& e, int side) {
  return side == 0 ? e.left : side == 1 ? e.right : side == 2 ? e.top : e.bottom;
}
// The writable twin of the overload above; both must keep the order left, right, top, bottom,
// which the side masks and per-side arrays also use.
edge_point_list& list_of(page_edge_state& e, int side) {
  return side == 0 ? e.left : side == 1 ? e.right : side == 2 ? e.top : e.bottom;
}
// The other side of the sheet sees this side's left as its right.
int mirrored_side(int side) { return side == 0 ? 1 : side == 1 ? 0 : side; }

// A point of the other side mapped into this side's frame (identity for the
// own list).
struct Mapping {
  // The defaults make an unmirrored mapping, which returns points unchanged.
  bool mirrored = false;
  double width = 0, dx = 0, dy = 0;
  fit_point operator()(const fit_point& p) const {
    if (!mirrored) return p;
    fit_point q = p;
    // The x axis is flipped and y only shifted: with width 2000 and dx 10, x = 150 becomes 2000 -
    // 160 = 1840. The tag comes along with the copied point.
    q.x = width - (dx + p.x);
    q.y = dy + p.y;
    return q;
  }
};

Mapping mapping_of(const page_edge_state& other) {
  return Mapping{true, double(other.merge_width), double(other.merge_dx), double(other.merge_dy)};
}

// The side's rating over one list with a found page.
int32_t rate_found_side(int side, const page_quad& q, const edge_point_list& list, const Mapping& map, int32_t step,
                        double c, double s, double lo, double hi, double limit) {
  const bool vertical = side < 2;
  const quad_point& a = side == 0 ? q.tl : side == 1 ? q.tr : side == 2 ? q.tl : q.bl;
  const quad_point& b = side == 0 ? q.bl : side == 1 ? q.br : side == 2 ? q.tr : q.br;
  // The side's distance from the origin, averaged over its two corners in case they do not lie
  // exactly on a line at the given angle.
  const double d = vertical ? (a.x * c + a.y * s + b.x * c + b.y * s) / 2 : (a.x * s - a.y * c + b.x * s - b.y * c) / 2;
  // Only the part of the side within lo..hi can be expected to yield points, so the expected count
  // uses clamped ends.
  const double from = std::clamp(vertical ? a.y : a.x, lo, hi), to = std::clamp(vertical ? b.y : b.x, lo, hi);
  int64_t hits = 0, border_misses = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    const fit_point p = map(list.points[i]);
    const double along = vertical ? p.y : p.x;
    // Written as a negated range test so that a NaN position is skipped too.
    if (!(along >= (vertical ? a.y : a.x) && along <= (vertical ? b.y : b.x))) continue;
    const double dist = vertical ? std::fabs(p.x * c + p.y * s - d) : std::fabs(p.x * s - p.y * c - d);
    if (p.tag >= 0 && dist < limit) {
      ++hits;
    } else if (p.tag == 2) {
      ++border_misses;
    }
  }
  // A side from 100 to 900 at step 10 expects 800 / 10 - 1 = 79 points; 5 border misses leave 74,
  // and 60 hits then rate 6000 / 74 = 81.
  const int64_t expected = static_cast<int64_t>(to - from) / std::max(step, 1) - 1 - border_misses;
  // Too few expected points to judge by, so the side gets full confidence instead of a chance low
  // one.
  if (expected < 3) return 100;
  return static_cast<int32_t>(std::clamp<int64_t>(hits * 100 / expected, 0, 100));
}

}  // namespace

// The page is rated as its weakest side. All four values must be set beforehand, including those
// of sides that a mask left out.
void min_crop_confidence(page_skew_result* skew) {
  skew->crop_confidence = std::min({skew->crop_confidence_left, skew->crop_confidence_right,
                                    skew->crop_confidence_top, skew->crop_confidence_bottom});
}

// Rates the sides whose bit is set in side_mask (bit 0 left, 1 right, 2 top, 3 bottom) and leaves
// the others as they were, though these still enter the final minimum. With a valid page, points
// are matched to the quad's sides; otherwise only their number against the given extent counts.
void compute_crop_confidences(const page_quad& quad, int32_t side_mask, const page_edge_state& edges,
                              const page_edge_state* other_edges, int32_t left, int32_t top, int32_t right,
                              int32_t bottom, page_skew_result* skew, double distance_limit) {
  int32_t* out[4] = {&skew->crop_confidence_left, &skew->crop_confidence_right, &skew->crop_confidence_top,
                     &skew->crop_confidence_bottom};
  const double t = skew->angle * pageprep::kPagePi / 180.0, c = std::cos(t), s = std::sin(t);
  for (int side = 0; side < 4; ++side) {
    if ((side_mask & (1 << side)) == 0) continue;
    const bool vertical = side < 2;
    // The other list takes part only if it is given and this side's bit is set in the merge mask;
    // the better of the two ratings then wins, so merging cannot lower a side.
    const bool merged = other_edges != nullptr && (edges.merge_mask & (1 << side)) != 0;
    int32_t value = 0;
    if (skew->valid == 1) {
      value = rate_found_side(side, quad, list_of(edges, side), Mapping{}, edges.step, c, s,
                              vertical ? top : left, vertical ? bottom : right, distance_limit);
      if (merged) {
        value = std::max(value, rate_found_side(side, quad, list_of(*other_edges, mirrored_side(side)),
                                                mapping_of(*other_edges), other_edges->step, c, s,
                                                vertical ? top : left, vertical ? bottom : right, distance_limit));
      }
    } else {
      const int32_t extent = vertical ? bottom - top : right - left;
      value = crop_confidence_from_extent(list_of(edges, side).count, extent, edges.step);
      if (merged) {
        value = std::max(value, crop_confidence_from_extent(list_of(*other_edges, mirrored_side(side)).count, extent,
                                                            other_edges->step));
      }
    }
    *out[side] = value;
  }
  min_crop_confidence(skew);
}

// Projects the points onto the direction (a, b) and gives their count, mean and extremes with
// indexes. Points tagged -1, 2 or 3 and non-finite projections are left out. If none remain, the
// indexes are -1, the mean is 0 and the extremes keep their start values, so callers must check
// the count first.
void project_side_points(int32_t count, const fit_point* points, double a, double b, int32_t* counted, double* mean,
                         double* minimum, int32_t* min_index, double* maximum, int32_t* max_index) {
  *counted = 0;
  *minimum = 2147483647.0;
  *maximum = -2147483647.0;
  *min_index = *max_index = -1;
  double sum = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t tag = points[i].tag;
    if (tag == 3 || tag == 2 || tag == -1) continue;
    const double p = points[i].x * a + points[i].y * b;
    if (!std::isfinite(p)) continue;
    ++*counted;
    sum += p;
    // The strict comparison keeps the first of equal extremes.
    if (p < *minimum) *minimum = p, *min_index = i;
    if (p > *maximum) *maximum = p, *max_index = i;
  }
  *mean = *counted > 0 ? sum / *counted : 0.0;
}

// Slides a window of tube_width over a histogram of the projections and takes the fullest
// position. Points inside get tag, the other counted ones tag + 1. With projections 100.2, 101.7,
// 102.9 and 140 and a width of 4, lo is 99 and the bins are 1, 2, 3 and 41; the window at 0 holds
// three points, and the offset is -(99 + 0 + 2) = -101.
int32_t find_side_band(double tube_width, int32_t tag, int32_t count, fit_point* points, double a, double b,
                       int32_t* band_count, double* band_offset) {
  int32_t counted = 0, min_index = 0, max_index = 0;
  double mean = 0, minimum = 0, maximum = 0;
  project_side_points(count, points, a, b, &counted, &mean, &minimum, &min_index, &maximum, &max_index);
  *band_count = 0;
  *band_offset = 0.0;
  if (counted == 0) return 0;
  // The extra pixel at each end, with the same truncation as in bin_of, keeps every counted
  // point's bin inside the histogram, also for negative projections.
  const int64_t lo = static_cast<int64_t>(minimum - 1), hi = static_cast<int64_t>(maximum + 1);
  // At least one bin more than the tube's whole width, so the window has a start position even
  // when all points share one bin.
  const int64_t size = std::max<int64_t>(hi - lo + 1, static_cast<int64_t>(1 + tube_width));
  std::vector<int32_t> histogram;
  try {
    histogram.assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    // No tag has been changed yet, and both outputs are already zero.
    return -1;
  }
  auto bin_of = [&](const fit_point& p) { return static_cast<int64_t>(p.x * a + p.y * b) - lo; };
  // Must exclude the same points as project_side_points; otherwise a point outside the measured
  // range could index past the histogram.
  auto counts = [&](const fit_point& p) {
    return p.tag != 3 && p.tag != 2 && p.tag != -1 && std::isfinite(p.x * a + p.y * b);
  };
  for (int32_t i = 0; i < count; ++i) {
    if (counts(points[i])) ++histogram[static_cast<size_t>(bin_of(points[i]))];
  }
  const int64_t span = static_cast<int64_t>(std::floor(tube_width));
  int64_t best_start = 0, best_sum = -1;
  for (int64_t start = 0; static_cast<double>(start) < static_cast<double>(size) - tube_width; ++start) {
    int64_t sum = 0;
    for (int64_t k = start; k <= std::min(start + span, size - 1); ++k) sum += histogram[static_cast<size_t>(k)];
    // Among equally full windows the one with the lowest projection wins.
    if (sum > best_sum) best_sum = sum, best_start = start;
  }
  if (best_sum < 0) best_sum = 0;
  *band_count = static_cast<int32_t>(best_sum);
  *band_offset = -(static_cast<double>(lo + best_start) + tube_width / 2);
  for (int32_t i = 0; i < count; ++i) {
    // Tested before the point's own tag is rewritten, so skipped points keep their old tags.
    if (!counts(points[i])) continue;
    const int64_t bin = bin_of(points[i]);
    points[i].tag = bin >= best_start && static_cast<double>(bin) <= static_cast<double>(best_start) + tube_width ? tag
                                                                                                            : tag + 1;
  }
  return 0;
}

// Measures one band per side at the given angle in degrees and builds the rectangle model from
// them. The angle must stay clear of 90 degrees either way, since the slope and intercepts divide
// by its cosine. The corners are updated even with too little support; quad->found tells whether
// the fit counts.
void fit_sides_at_angle(double tube_width, int32_t min_support, int32_t min_neighbours, double outside_margin,
                        double passthrough_angle, int32_t width, int32_t height, double angle,
                        page_skew_result* skew, page_edge_state* edges, page_quad* quad) {
  const double r = angle * pageprep::kPagePi / 180.0, c = std::cos(r), s = std::sin(r);
  rect_fit model{};
  model.slope = s / c;
  edges->best_group = -1;
  double* intercepts[4] = {&model.left, &model.right, &model.top, &model.bottom};
  int32_t* supports[4] = {&model.left_support, &model.right_support, &model.top_support, &model.bottom_support};
  const double sentinel[4] = {-100000.0, 100000.0, -100000.0, 100000.0};
  int64_t total = 0;
  for (int side = 0; side < 4; ++side) {
    edge_point_list& list = list_of(*edges, side);
    const bool vertical = side < 2;
    int32_t band = 0;
    double offset = 0.0;
    // A side whose band cannot be measured contributes no support.
    if (find_side_band(tube_width, kInBand, list.count, list.points, vertical ? c : s, vertical ? s : -c, &band,
                       &offset) < 0) {
      band = 0;
    }
    *supports[side] = band;
    *intercepts[side] = vertical ? -offset / c : offset / c;
    // One point does not fix a side, so its intercept is replaced, but the point still counts
    // toward the total support.
    if (band < 2) *intercepts[side] = sentinel[side];
    total += band;
  }
  model.support = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
  int32_t found = 0;
  if (model.support >= min_support) {
    // The same tag that find_side_band gave the points inside the bands; those outside carry 12.
    // Without enough support the group stays -1 and skew->support is left alone.
    edges->best_group = kInBand;
    skew->support = model.support;
    found = 1;
  }
  // The corners are worked out on a copy, so that only the four lms corners and the found flag
  // reach the caller's quad.
  page_quad fitted = *quad;
  bitonal::rect_fit_corners(model, &fitted);
  // From here on the point lists are edited; the supports were counted before, so points dropped
  // now do not lower them.
  bitonal::mark_points_beyond_rect(edges, model);
  bitonal::remove_isolated_edge_points(min_neighbours, width, height, edges, std::max(edges->step, 1));
  bitonal::drop_outside_points_on_streaks(edges, model, outside_margin);
  (void)passthrough_angle;
  quad->lms_tl = fitted.lms_tl;
  quad->lms_tr = fitted.lms_tr;
  quad->lms_bl = fitted.lms_bl;
  quad->lms_br = fitted.lms_br;
  quad->found = found;
}

// The bounds call runs first because everything below reads the angle, shift and rotated size from
// skew. For a deskew type other than 1 its result stands as it is.
void quad_from_angle(double passthrough_angle, int32_t width, int32_t height, const page_edge_state& edges,
                     const page_edge_state* other_edges, page_skew_result* skew, page_quad* quad) {
  bitonal::deskewed_bounds_and_corners(passthrough_angle, width, height, edges, other_edges, skew, quad);
  if (skew->deskew_type != 1) return;
  const double r = skew->angle * pageprep::kPagePi / 180.0, c = std::cos(r), s = std::sin(r);
  // Takes a position in the deskewed page back to the source: first the shift is removed, then the
  // point is turned by the angle. It reads the shift through skew, so all corners must be computed
  // before the shift is replaced below.
  auto back = [&](double X, double Y) {
    const double dx = X - skew->shift_x, dy = Y - skew->shift_y;
    return quad_point{dx * c - dy * s, dy * c + dx * s};
  };
  // The last pixel's position, not the size: a width of 1000 puts the right corners at 999. Both
  // are read before the sizes are overwritten.
  const double right = skew->rot_width - 1.0, bottom = skew->rot_height - 1.0;
  quad->tl = back(0.0, 0.0);
  quad->tr = back(right, 0.0);
  quad->bl = back(0.0, bottom);
  quad->br = back(right, bottom);
  // Corners at whole-pixel positions p0 .. p1 span p1 - p0 + 1 pixels.
  skew->rot_width = static_cast<int32_t>(std::floor((quad->tr.x - quad->tl.x) / c / c + 1e-6)) + 1;
  // The small term keeps a span that rounding left just under a whole number from losing a pixel.
  // At 10 degrees a height of 800 becomes floor(799 * 0.9848) + 1 = 787.
  skew->rot_height = static_cast<int32_t>(std::floor(quad->bl.y - quad->tl.y + 1e-6)) + 1;
  // The shift becomes the upper left of the box around the corners. A positive angle puts the
  // bottom left corner furthest left and the top left one highest; a negative angle puts the top
  // left furthest left and the top right highest.
  if (skew->angle >= 0) {
    skew->shift_x = quad->bl.x;
    skew->shift_y = quad->tl.y;
  } else {
    skew->shift_x = quad->tl.x;
    skew->shift_y = quad->tr.y;
  }
}
