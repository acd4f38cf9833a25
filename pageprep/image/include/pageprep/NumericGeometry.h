// Small mathematical routines of page detection, deskew, crop and cleanup:
// rounding and clamping, range searches, sort comparisons, point rotations
// and the two-shear point maps of fast deskew, quarter-turn remapping and
// shrinking of a page quadrilateral, per-row extents within a margin, the
// moment sums of least-squares line fits over tagged points, and distances.
// Stateless.
#pragma once

#include <cstdint>

#include "pageprep/PageGeometryTypes.h"

// Halves away from zero.
int32_t round_to_int(double v);
// v when |v| >= 1; else 1 for v >= 0 and -1 for v < 0.
double clamp_away_from_zero(double v);
void swap_int(int32_t* a, int32_t* b);
// Ascending comparisons for qsort: -1, 0, 1.
int compare_ints(const void* a, const void* b);
int compare_doubles(const void* a, const void* b);
// Walks from index `from` to `to` (downwards when from >= to), both
// included; a strictly smaller (larger) element replaces the pair, which
// starts as (start value, start index).
void find_min_in_range(const int32_t* values, int32_t from, int32_t to, int32_t start_value, int32_t start_index,
                       int32_t* out_value, int32_t* out_index);
void find_max_in_range(const int32_t* values, int32_t from, int32_t to, int32_t start_value, int32_t start_index,
                       int32_t* out_value, int32_t* out_index);
// Frees the block when the address is not null and nulls it.
void free_and_null(void** block);

void rotate_point_about_center(double c, double s, double cx, double cy, double x, double y, double* out_x,
                               double* out_y);
void rotate_translate_point(double c, double s, double tx, double ty, double x, double y, double* out_x,
                            double* out_y);
void shear_map_point_negative(double p1, double p2, double p3, double p4, double p5, double p6, double* out_x,
                              double* out_y);
void shear_map_point_positive(double p1, double p2, double p3, double p4, double p5, double p6, double p7,
                              double* out_x, double* out_y);
// Distance from (px, py) to the line through the two points (to the point
// when they coincide).
double point_to_line_distance(double x1, double y1, double x2, double y2, double px, double py);

// Corner relabelling after quarter turns: only the eight corners are written.
void relabel_quad_corners_90(page_quad quad, page_quad* out);
void relabel_quad_corners_180(page_quad quad, page_quad* out);
void relabel_quad_corners_270(page_quad quad, page_quad* out);
// The quad in an image of width a and height b turned by 90, 180 or 270
// degrees (any other angle: a copy).
void rotate_quad_right_angle(int32_t a, int32_t b, int32_t angle, page_quad quad, page_quad* out);
// Moves the four corners inwards by the margin along the quad's own axes,
// unless the quad is too small for it.
void shrink_quad(double margin, page_quad* quad);
// Rows within the margin of the top and bottom become empty; every other
// row's extents are clipped to margin .. width - margin.
void clamp_row_extents_to_margin(int32_t width, int32_t height, int32_t margin, int32_t* left, int32_t* right);

// Means of x, y, xy, x^2, y^2 over the points of the tag among the first
// count; n their number (all zero when n is 0).
void line_fit_moments(int32_t tag, const fit_point* points, int32_t count, double* mean_x, double* mean_y,
                      double* mean_xy, double* mean_xx, double* mean_yy, int32_t* n);
// Takes point `index` out of the means (when n > 1), moves it to the next
// tag and decrements n.
void remove_point_from_moments(fit_point* points, int32_t index, double* mean_x, double* mean_y, double* mean_xy,
                               double* mean_xx, double* mean_yy, int32_t* n);
// The point of the tag farthest along x from the line x = b - a y, among
// those beyond the limit; the index stays unchanged when there is none.
void farthest_point_from_line_x_of_y(int32_t tag, const fit_point* points, int32_t count, double a, double b,
                                     double limit, double* distance, int32_t* index);
