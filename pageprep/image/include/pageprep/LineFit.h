// A robust straight-line fit over integer points, and the geometry of the
// page quadrilateral: where a row or column crosses its sides, whether a
// point lies inside, and per-row pixel extents.
//
// The fit works in groups of tagged points: a group's least-squares line is
// fitted from its moment sums, the farthest point beyond the tolerance is
// taken out of the sums and moved to the next group, and so on until no
// point lies beyond the tolerance. Groups 1 to 9 are tried and the one
// holding the most points among those keeping at least 30 percent wins.
// Cost: O(points) per rejected point.
#pragma once

#include <cstdint>

#include "pageprep/PageGeometryTypes.h"

// An intercept argument within 0.1 of this selects the fit through the
// origin (y = slope x).
inline constexpr double kThroughOrigin = -999999.0;

// Returns 0, or -1 when the point array cannot be allocated. *valid is 0
// (and nothing else is written) when count < 5 or minimum < 2, else 1.
int32_t fit_line_with_outlier_removal(const int32_t* xs, const int32_t* ys, int32_t count, int32_t minimum,
                                      double tolerance, double* slope, double* intercept, int32_t* first,
                                      int32_t* last, int32_t* valid);
// 1 with the winning group's line, 0 when no tag qualifies.
int32_t fit_best_line_group(fit_point* points, int32_t count, int32_t minimum, double tolerance, double* slope,
                            double* intercept);
// 0 when the group does not exceed the minimum, else its surviving points
// as a percentage of all points.
int32_t fit_line_group(int32_t tag, fit_point* points, int32_t count, int32_t minimum, double tolerance,
                       double* slope, double* intercept);
// Among the tag's points with |y - (a x + b)| beyond the limit, the largest;
// *residual 0 and *index unchanged when there is none.
void farthest_point_from_line_y_of_x(int32_t tag, const fit_point* points, int32_t count, double a, double b,
                                     double limit, double* residual, int32_t* index);
int32_t count_points_with_tag(int32_t tag, int32_t count, const fit_point* points);

// x at height y on the line through the two points (x1 when y1 = y2).
double line_x_at_y(double x1, double y1, double x2, double y2, double y);
int32_t line_x_at_y_rounded(double x1, double y1, double x2, double y2, int32_t y);

// Where row y (column x) meets the quad's sides; misses give 9999, -9999.
void quad_row_span(int32_t y, page_quad quad, int32_t* left, int32_t* right);
void quad_column_span(int32_t x, page_quad quad, int32_t* top, int32_t* bottom);
int32_t point_in_quad(int32_t x, int32_t y, page_quad quad);
// left[y] = max(0, left - 1), right[y] = min(width, right + 1) per row; with
// no quad 0 and width.
void quad_row_extents(const page_quad* quad, int32_t width, int32_t height, int32_t* left, int32_t* right);
