// Numeric and geometry routines; see NumericGeometry.h.
#include "pageprep/NumericGeometry.h"

#include <cmath>
#include <cstdlib>

// Gathers the arithmetic that line fitting and page geometry rest on, with no state kept between
// calls. Rounding takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The fit
// routines work as a set: line_fit_moments averages the points of one tag, a farthest-point search
// names the worst, and remove_point_from_moments takes it out of the same averages. The quad
// routines rename corners through one helper, which keeps the plain and lms corners in step.
int32_t round_to_int(double v) { return static_cast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5); }

// Keeps the sign while holding the magnitude to at least 1: 0.3 and 0 become 1, -0.3 becomes -1.
double clamp_away_from_zero(double v) {
  if (v >= 1 || v <= -1) return v;
  return v >= 0 ? 1.0 : -1.0;
}

void swap_int(int32_t* a, int32_t* b) {
  const int32_t t = *a;
  *a = *b;
  *b = t;
}

int compare_ints(const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  // Comparing rather than subtracting gives the right order even for values whose difference would
  // overflow.
  return x < y ? -1 : (x > y ? 1 : 0);
}

int compare_doubles(const void* a, const void* b) {
  const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

namespace {

template <typename Better>
void find_in_range(const int32_t* values, int32_t from, int32_t to, int32_t start_value, int32_t start_index,
                   int32_t* out_value, int32_t* out_index, Better better) {
  *out_value = start_value;
  *out_index = start_index;
  // The scan includes both ends and runs backwards when from is the larger, so at least one
  // element is read and the range must not be empty.
  const int32_t step = from >= to ? -1 : 1;
  for (int32_t i = from;; i += step) {
    // The test is strict, so the start value survives a tie and, among equal elements, the first
    // one met wins. Swapping from and to thus selects the other end of a plateau.
    if (better(values[i], *out_value)) {
      *out_value = values[i];
      *out_index = i;
    }
    if (i == to) break;
  }
}

}  // namespace

void find_min_in_range(const int32_t* values, int32_t from, int32_t to, int32_t start_value, int32_t start_index,
                       int32_t* out_value, int32_t* out_index) {
  find_in_range(values, from, to, start_value, start_index, out_value, out_index,
                [](int32_t v, int32_t current) { return v < current; });
}

void find_max_in_range(const int32_t* values, int32_t from, int32_t to, int32_t start_value, int32_t start_index,
                       int32_t* out_value, int32_t* out_index) {
  find_in_range(values, from, to, start_value, start_index, out_value, out_index,
                [](int32_t v, int32_t current) { return v > current; });
}

// Clearing the caller's pointer makes a second call harmless, as free accepts null.
void free_and_null(void** block) {
  if (block == nullptr) return;
  std::free(*block);
  *block = nullptr;
}

// The result stays relative to the centre, which is not added back: with c 0, s 1 and centre (5,
// 5), the point (7, 5) gives (0, 2).
void rotate_point_about_center(double c, double s, double cx, double cy, double x, double y, double* out_x,
                               double* out_y) {
  *out_x = (x - cx) * c - (y - cy) * s;
  *out_y = (x - cx) * s + (y - cy) * c;
}

// Turns the opposite way to rotate_point_about_center for the same c and s, about the origin, and
// then shifts: with c 0 and s 1, (2, 0) goes to (0, -2) before the shift.
void rotate_translate_point(double c, double s, double tx, double ty, double x, double y, double* out_x,
                            double* out_y) {
  *out_x = c * x + s * y + tx;
  *out_y = c * y - s * x + ty;
}

void shear_map_point_negative(double p1, double p2, double p3, double p4, double p5, double p6, double* out_x,
                              double* out_y) {
  // The new x is held in a local because the y below is derived from it.
  const double x = (p5 - p3) + p2 + (p6 - p4) * p1;
  *out_x = x;
  *out_y = (p2 - x) * p1 + p6 - p4;
}

void shear_map_point_positive(double p1, double p2, double p3, double p4, double p5, double p6, double p7,
                              double* out_x, double* out_y) {
  const double x = (p6 - p4) + p2 - (p5 - p7) * p1;
  *out_x = x;
  *out_y = p7 - x * p1 - p3;
}

double point_to_line_distance(double x1, double y1, double x2, double y2, double px, double py) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Coinciding end points define no line, so the distance to that one point is returned instead of
  // dividing by zero.
  if (length == 0) return std::sqrt((px - x1) * (px - x1) + (py - y1) * (py - y1));
  // The cross product over the length measures to the endless line, not the segment: from (0,
  // 0)-(10, 0), the point (20, 3) is 3 away.
  return std::fabs(dy * (px - x1) - dx * (py - y1)) / length;
}

namespace {

struct Corners {
  quad_point tl, tr, bl, br;
};

// Writes the corners of both sets from the sources chosen by `pick`.
template <typename Pick>
void relabel(const page_quad& q, page_quad* out, Pick pick) {
  // Both sets are copied before anything is written, and only the corner fields of out change.
  const Corners plain{q.tl, q.tr, q.bl, q.br};
  const Corners lms{q.lms_tl, q.lms_tr, q.lms_bl, q.lms_br};
  const Corners a = pick(plain), b = pick(lms);
  out->tl = a.tl;
  out->tr = a.tr;
  out->bl = a.bl;
  out->br = a.br;
  out->lms_tl = b.tl;
  out->lms_tr = b.tr;
  out->lms_bl = b.bl;
  out->lms_br = b.br;
}

}  // namespace

// Coordinates stay put and only the names move: the old bottom left becomes the top left, as in a
// clockwise quarter turn. The 270 form undoes this one.
void relabel_quad_corners_90(page_quad quad, page_quad* out) {
  relabel(quad, out, [](const Corners& c) { return Corners{c.bl, c.tl, c.br, c.tr}; });
}

void relabel_quad_corners_180(page_quad quad, page_quad* out) {
  relabel(quad, out, [](const Corners& c) { return Corners{c.br, c.bl, c.tr, c.tl}; });
}

void relabel_quad_corners_270(page_quad quad, page_quad* out) {
  relabel(quad, out, [](const Corners& c) { return Corners{c.tr, c.br, c.tl, c.bl}; });
}

// Here the coordinates move as well, with a and b acting as width and height after the turn. For
// 90 and b 100, the old top right (99, 0) lands on (0, 0), which is why the corners must also be
// renamed to match their new places.
void rotate_quad_right_angle(int32_t a, int32_t b, int32_t angle, page_quad quad, page_quad* out) {
  *out = quad;
  auto map = [&](quad_point p) -> quad_point {
    switch (angle) {
      case 90: return {p.y, b - 1 - p.x};
      case 180: return {a - 1 - p.x, b - 1 - p.y};
      default: return {a - 1 - p.y, p.x};
    }
  };
  auto remap = [&](const Corners& c) -> Corners {
    const Corners m{map(c.tl), map(c.tr), map(c.bl), map(c.br)};
    switch (angle) {
      case 90: return {m.tr, m.br, m.tl, m.bl};     // tl <- tr, tr <- br, bl <- tl, br <- bl
      case 180: return {m.br, m.bl, m.tr, m.tl};    // tl <- br, tr <- bl, bl <- tr, br <- tl
      default: return {m.bl, m.tl, m.br, m.tr};     // tl <- bl, tr <- tl, bl <- br, br <- tr
    }
  };
  // Any other angle leaves out as a plain copy, so the default branches above serve 270 alone.
  if (angle != 90 && angle != 180 && angle != 270) return;
  relabel(quad, out, remap);
}

void shrink_quad(double margin, page_quad* quad) {
  const double theta = std::atan2(quad->tr.y - quad->tl.y, quad->tr.x - quad->tl.x);
  const double c = std::cos(theta), s = std::sin(theta);
  // The inset (margin, margin) turned by the tilt of the top edge; a level quad gets dx = dy =
  // margin.
  const double dx = (c - s) * margin;
  const double dy = (c + s) * margin;
  constexpr double kSlack = 16;
  // All four sides must exceed both insets by more than 16, or the quad is left untouched. A level
  // quad with margin 10 has to be over 36 wide and high.
  const bool wide = 2 * dx + kSlack < quad->tr.x - quad->tl.x && 2 * dx + kSlack < quad->br.x - quad->bl.x;
  const bool high = 2 * dy + kSlack < quad->br.y - quad->tr.y && 2 * dy + kSlack < quad->bl.y - quad->tl.y;
  if (!wide || !high) return;
  quad->tl.x += dx;
  quad->tl.y += dy;
  // Each further corner uses the same inset turned by quarter turns, so all move inwards along the
  // tilted axes.
  quad->tr.x += -dy;
  quad->tr.y += dx;
  quad->bl.x += dy;
  quad->bl.y += -dx;
  quad->br.x += -dx;
  quad->br.y += -dy;
}

void clamp_row_extents_to_margin(int32_t width, int32_t height, int32_t margin, int32_t* left, int32_t* right) {
  for (int32_t y = 0; y < height; ++y) {
    // Rows within the margin of the top or bottom are marked empty; the others are only ever
    // narrowed.
    if (y < margin || y >= height - margin) {
      left[y] = kEmptyLeft;
      right[y] = kEmptyRight;
      continue;
    }
    if (left[y] < margin) left[y] = margin;
    if (right[y] > width - margin) right[y] = width - margin;
  }
}

void line_fit_moments(int32_t tag, const fit_point* points, int32_t count, double* mean_x, double* mean_y,
                      double* mean_xy, double* mean_xx, double* mean_yy, int32_t* n) {
  double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
  int32_t k = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (points[i].tag != tag) continue;
    const double x = points[i].x, y = points[i].y;
    sx += x;
    sy += y;
    sxy += x * y;
    sxx += x * x;
    syy += y * y;
    ++k;
  }
  // With no matching point the means stay 0 and n is 0, so callers must check n before dividing by
  // anything built from them.
  if (k != 0) {
    sx /= k;
    sy /= k;
    sxy /= k;
    sxx /= k;
    syy /= k;
  }
  *mean_x = sx;
  *mean_y = sy;
  *mean_xy = sxy;
  *mean_xx = sxx;
  *mean_yy = syy;
  *n = k;
}

void remove_point_from_moments(fit_point* points, int32_t index, double* mean_x, double* mean_y, double* mean_xy,
                               double* mean_xx, double* mean_yy, int32_t* n) {
  const double x = points[index].x, y = points[index].y;
  // Scales the mean back to a sum, takes the point off and averages again: a mean of 4 over three
  // points without 10 gives (12 - 10) / 2 = 1. The last point leaves the means unchanged, and only
  // n drops to 0.
  if (*n > 1) {
    const double k = *n;
    *mean_x = (k * *mean_x - x) / (k - 1);
    *mean_y = (k * *mean_y - y) / (k - 1);
    *mean_xy = (k * *mean_xy - x * y) / (k - 1);
    *mean_xx = (k * *mean_xx - x * x) / (k - 1);
    *mean_yy = (k * *mean_yy - y * y) / (k - 1);
  }
  points[index].tag += 1;
  *n -= 1;
}

void farthest_point_from_line_x_of_y(int32_t tag, const fit_point* points, int32_t count, double a, double b,
                                     double limit, double* distance, int32_t* index) {
  *distance = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (points[i].tag != tag) continue;
    // The line here is x = b - a * y and the distance runs along x, so the slope has the opposite
    // sign to a plain x = a * y + b.
    const double d = std::fabs(points[i].x + a * points[i].y - b);
    if (d > limit && d > *distance) {
      *distance = d;
      *index = i;
    }
  }
}
