// Geometry routines of the gray and colour side search; see TetragonGeometry.h.
#include "pageprep/TetragonGeometry.h"

#include <cmath>

#include "pageprep/NumericConstants.h"

namespace tetragon {

// Supplies plane geometry for four-sided page outlines: corner tests, point selection, line
// crossings and squaring up. The central path is regularise_tetragon, which crosses the side lines
// to get the corners, finds where the diagonals meet, and passes that centre with a mean radius
// and a turn to regularise_corners. Corners are ordered top left, top right, bottom left, bottom
// right throughout that path, and the pairing of diagonals and the signs of the turns depend on
// it.
int32_t near_corner_mask(const int32_t corners[4], int32_t radius, int32_t x, int32_t y) {
  for (int k = 0; k < 4; ++k) {
    const uint32_t word = static_cast<uint32_t>(corners[k]);
    // Each corner packs x in the low half and y in the high half, both signed: 0x0005FFFF is x -1,
    // y 5.
    const int32_t cx = static_cast<int16_t>(word & 0xFFFFu);
    const int32_t cy = static_cast<int16_t>(word >> 16);
    if (int64_t{cx} - radius <= x && x <= int64_t{cx} + radius && int64_t{cy} - radius <= y &&
        y <= int64_t{cy} + radius) {
      return 1;
    }
  }
  return 0;
}

// Takes points tagged 11 or more strictly inside the box, in list order, and truncates their
// coordinates: with x0 = 10, x = 10 is left out while 10.5 is stored as 10. xs and ys need room
// for count entries.
int32_t collect_inner_points(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t count, const fit_point* points,
                             int32_t* xs, int32_t* ys) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    const fit_point& p = points[i];
    if (p.tag < 11 || !(p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1)) continue;
    xs[n] = static_cast<int32_t>(p.x);
    ys[n] = static_cast<int32_t>(p.y);
    ++n;
  }
  return n;
}

double point_distance(double x1, double y1, double x2, double y2) {
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// The vertex is the first point. The result is unsigned, 0 to 180 degrees, and is not a number
// when another point coincides with the vertex.
double angle_at_vertex(double x0, double y0, double x1, double y1, double x2, double y2) {
  const double dot = (x1 - x0) * (x2 - x0) + (y1 - y0) * (y2 - y0);
  const double norm = point_distance(x0, y0, x1, y1) * point_distance(x0, y0, x2, y2);
  return std::acos(dot / norm) * 180.0 / pageprep::kPagePi;
}

// Crosses the line p1-p4 with the line p2-p3, which are the diagonals for corners in the usual
// order. For a square from (0, 0) to (10, 10), det is -200 and t is 0.5, giving (5, 5).
int32_t intersect_lines(quad_point p1, quad_point p2, quad_point p3, quad_point p4, quad_point* out) {
  const double d1x = p1.x - p4.x, d1y = p1.y - p4.y;
  const double d2x = p3.x - p2.x, d2y = p3.y - p2.y;
  const double det = d2y * d1x - d2x * d1y;
  // Written as a negated comparison so that a NaN determinant is refused as well; out is then left
  // unwritten.
  if (!(std::fabs(det) > 1e-5)) return -10;
  const double t = (d2y * (p3.x - p4.x) - d2x * (p3.y - p4.y)) / det;
  out->x = p4.x + t * d1x;
  out->y = p4.y + t * d1y;
  return 0;
}

// Solves x = a y + b together with y = c x + d. The lines must not be parallel, which is the case
// a c = 1.
quad_point intersect_side_lines(double a, double b, double c, double d) {
  const double den = 1.0 - a * c;
  return {(a * d + b) / den, (b * c + d) / den};
}

void regularise_corners(const quad_point p[4], quad_point centre, double radius, double angle_degrees,
                        quad_point out[4]) {
  const double r = angle_degrees * pageprep::kPagePi / 180.0;
  // With y pointing down, these signs move the two top corners towards each other for a positive
  // angle, and likewise the bottom two.
  const double turn[4] = {r, -r, -r, r};
  quad_point q[4];
  for (int k = 0; k < 4; ++k) {
    const double a = std::atan2(p[k].y - centre.y, p[k].x - centre.x) + turn[k];
    q[k] = {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
  }
  // Shifts the whole result so that its first corner falls on p[0] again.
  const double dx = q[0].x - p[0].x, dy = q[0].y - p[0].y;
  for (int k = 0; k < 4; ++k) out[k] = {q[k].x - dx, q[k].y - dy};
}

int32_t regularise_tetragon(const side_lines& l, quad_point t[4], quad_point* centre, quad_point regular[4]) {
  t[0] = intersect_side_lines(l.left_a, l.left_b, l.top_a, l.top_b);
  t[1] = intersect_side_lines(l.right_a, l.right_b, l.top_a, l.top_b);
  t[2] = intersect_side_lines(l.left_a, l.left_b, l.bottom_a, l.bottom_b);
  t[3] = intersect_side_lines(l.right_a, l.right_b, l.bottom_a, l.bottom_b);
  const int32_t r = intersect_lines(t[0], t[1], t[2], t[3], centre);
  if (r < 0) return r;
  const double w = (point_distance(t[2].x, t[2].y, t[3].x, t[3].y) + point_distance(t[0].x, t[0].y, t[1].x, t[1].y)) / 2;
  const double h = (point_distance(t[1].x, t[1].y, t[3].x, t[3].y) + point_distance(t[0].x, t[0].y, t[2].x, t[2].y)) / 2;
  // Compares the angle the top side spans at the centre with that in an upright w by h rectangle.
  // Each top corner takes half the difference: 100 against 90 degrees gives a turn of 5, and the
  // two turns together close the gap.
  const double at_centre = angle_at_vertex(centre->x, centre->y, t[0].x, t[0].y, t[1].x, t[1].y);
  const double upright = angle_at_vertex(w / 2, h / 2, 0.0, 0.0, w, 0.0);
  const double turn = (at_centre - upright) / 2;
  double radius = 0.0;
  for (int k = 0; k < 4; ++k) radius += point_distance(centre->x, centre->y, t[k].x, t[k].y);
  regularise_corners(t, *centre, radius / 4, turn, regular);
  return 0;
}

}  // namespace tetragon
