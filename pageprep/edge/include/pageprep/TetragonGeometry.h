// Plane geometry the gray and colour side search uses between its passes:
// edge positions near the masked corner points, the straight-stretch points
// of a side inside a window (for the preliminary per-side line fits), and
// the corners, centre and regularised quadrilateral of four side lines.
//
// A packed corner point is an int32 with x in its low 16 bits and y in its
// high 16 bits, both signed.
#pragma once

#include <cstdint>

#include "pageprep/PageGeometryTypes.h"

namespace tetragon {

// 1 when some corner point (xi, yi) has |x - xi| <= r and |y - yi| <= r.
int32_t near_corner_mask(const int32_t corners[4], int32_t radius, int32_t x, int32_t y);

// Appends trunc(x), trunc(y) of every point with tag 11 or more lying
// strictly inside x0 < x < x1, y0 < y < y1; returns how many were appended
// (0 when count < 1).
int32_t collect_inner_points(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t count, const fit_point* points,
                             int32_t* xs, int32_t* ys);

double point_distance(double x1, double y1, double x2, double y2);
// The angle at (x0, y0) between the rays to (x1, y1) and (x2, y2), degrees.
double angle_at_vertex(double x0, double y0, double x1, double y1, double x2, double y2);
// The crossing of the line p4-p1 with the line p2-p3 (with TL, TR, BL, BR
// as p1 .. p4 the crossing of the diagonals). -10, and out untouched, when
// the two directions are parallel within 1e-5; else 0.
int32_t intersect_lines(quad_point p1, quad_point p2, quad_point p3, quad_point p4, quad_point* out);
// The crossing of x = a y + b with y = c x + d. For a c = 1 (parallel
// lines) the result is not a number; the side search calls it only for
// near-perpendicular sides.
quad_point intersect_side_lines(double a, double b, double c, double d);
// The corners turned on the circle of radius R about the centre, those of
// one diagonal (p1, p4) by +angle and those of the other by -angle, the set
// then shifted so that the first output equals p1.
void regularise_corners(const quad_point p[4], quad_point centre, double radius, double angle_degrees,
                        quad_point out[4]);

// The page as the four preliminary side lines give it: left and right as
// x = a y + b, top and bottom as y = a x + b.
struct side_lines {
  double left_a, left_b, right_a, right_b, top_a, top_b, bottom_a, bottom_b;
};
// Corners TL, TR, BL, BR of the tetragon, its centre (the diagonals'
// crossing) and the regularised quadrilateral with the tetragon's first
// corner and the aspect of an upright rectangle of the tetragon's mean side
// lengths. 0, or -10 when the diagonals are near-parallel.
int32_t regularise_tetragon(const side_lines& lines, quad_point tetragon[4], quad_point* centre,
                            quad_point regular[4]);

}  // namespace tetragon
