// The page's four sides on a 1-bit working image: run tables that find the
// first run of non-background pixels in a byte pair, row and column edge
// tracing, edge point lists, the rectangle fit of the four sides with one
// common slope, and the deskewed bounding box with the page corners.
//
// A set bit is white. The background byte is 0 for a black scanner
// background, anything else for a white one. Point tags: 2 border, 3 bend,
// 11 straight stretch, 12 .. 19 rejected by the fit of the group before,
// 21 beyond the rectangle's extent, -1 removed.
//
// Cost: the run tables of a pair of run lengths take 256 KiB, built once and
// shared. A search traces every step-th row a byte pair at a time from each
// side until the first run (O(W / 8) table look-ups per row at most) and
// every step-th column pixel by pixel (O(H) per column at most), then fits
// the nine point groups (O(points) each) and drops isolated points (O(points
// x window)); memory is four edge arrays and four side lists of one entry
// per row or column.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"
#include "pageprep/page_detect_settings.h"

// The page as four sides sharing one slope a: left and right x = c - a y,
// top and bottom y = a x + c.
struct rect_fit {
  int32_t support;
  int32_t pad;
  double slope;
  double left;
  int32_t left_support;
  int32_t left_percent;
  double right;
  int32_t right_support;
  int32_t right_percent;
  double top;
  int32_t top_support;
  int32_t top_percent;
  double bottom;
  int32_t bottom_support;
  int32_t bottom_percent;
};
static_assert(sizeof(rect_fit) == 80, "rect_fit keeps its size");

namespace side_search {
struct edge_arrays;  // SideSearchStages.h
}  // namespace side_search

namespace bitonal {

// The run tables of one pair of run lengths (black, white background):
// where the first (start) and last (end) run of non-background pixels lies
// in a byte pair, indexed [colour][first byte][second byte]; colour 0 black
// background, 1 white; 255 marks "no run". black_count holds the black
// pixels of a byte.
struct bitonal_run_tables {
  uint8_t start[2][256][256];
  uint8_t end[2][256][256];
  uint8_t black_count[256];
};

// The tables of a pair of run lengths: built on the first use of the pair
// (thread-safe), shared and read-only afterwards.
const bitonal_run_tables& bitonal_run_tables_for(int32_t black_run, int32_t white_run);
uint8_t run_start(const bitonal_run_tables& tables, int32_t colour, uint8_t b0, uint8_t b1);
uint8_t run_end(const bitonal_run_tables& tables, int32_t colour, uint8_t b0, uint8_t b1);

// Left and right edge of row y (arrays of image-height entries, -1 not yet
// traced, -2 no edge), with the tables of the search's run lengths.
// streak_columns may be null.
void trace_bitonal_row_edges(const bitonal_run_tables& tables, const page_detect_settings& settings,
                             const image_record& image, uint8_t background, const int32_t* streak_columns, int32_t y,
                             int32_t* left_edge, int32_t* right_edge);
// Top and bottom edge of column x with run length n (image-width arrays).
void trace_bitonal_column_edges(const page_detect_settings& settings, const image_record& image, int32_t n,
                                uint8_t background, int32_t x, int32_t* top_edge, int32_t* bottom_edge);

// The rows or columns a collection walks: first .. last by step.
struct sampled_lines {
  int32_t first;
  int32_t last;
  int32_t step;
};

// Edge arrays into the side lists (which must hold room for one point per
// sampled row or column): the left and right edges of the sampled rows,
// the top and bottom edges of the sampled columns. min_l .. max_r (min_t ..
// max_b) are the outermost edges of the pass, x_limit (y_limit) the far
// image edge across the lines.
void collect_row_edge_points(const page_detect_settings& settings, const sampled_lines& rows, int32_t x_limit,
                             int32_t min_l, int32_t max_r, const side_search::edge_arrays& arrays,
                             page_edge_state* edges);
void collect_column_edge_points(const page_detect_settings& settings, const sampled_lines& columns, int32_t y_limit,
                                int32_t min_t, int32_t max_b, const side_search::edge_arrays& arrays,
                                page_edge_state* edges);
int32_t count_neighbours_by_y(const fit_point* points, int32_t count, int32_t i, int32_t window);
int32_t count_neighbours_by_x(const fit_point* points, int32_t count, int32_t i, int32_t window);
void remove_isolated_edge_points(int32_t min_neighbours, int32_t width, int32_t height, page_edge_state* edges,
                                 int32_t step);
void mark_points_beyond_rect(page_edge_state* edges, const rect_fit& rect);
void drop_outside_points_on_streaks(page_edge_state* edges, const rect_fit& rect, double margin);

// Rectangle fit of the points of group `group`; returns its percentage (0
// when the group carries no rectangle).
void side_tolerances(const page_edge_state& edges, double* tolerances);
int32_t fit_page_rect(int32_t min_support, int32_t group, page_edge_state* edges, rect_fit* rect);
void relabel_points_near_rect(page_edge_state* edges, const rect_fit& rect);
int32_t rect_fit_confidence(const page_edge_state& edges, int32_t step, rect_fit* rect);
void rect_fit_corners(const rect_fit& rect, page_quad* quad);

// Box of the live points in the frame turned by skew->angle: shift, rotated
// size and the corners of *quad. Angles below snap_angle become 0.
void deskewed_bounds_and_corners(double snap_angle, int32_t width, int32_t height, const page_edge_state& edges,
                                 const page_edge_state* other_edges, page_skew_result* skew, page_quad* quad);

// Appends a corner or clip point (tag 2) to the general list; a full list
// (40 points) drops further points.
void add_general_point(page_edge_state* edges, double x, double y);

// Offsets, bands, run lengths and multipliers come from settings: bounded by
// the image before they take part in any index or product.
page_detect_settings bounded_search_settings(page_detect_settings s, int32_t w, int32_t h);

// The binarized form of a gray page (the local threshold of
// AdaptiveThreshold.h) outlines every bright sheet edge on a flat backing
// with a black rim on the backing's side: a backing pixel is judged by its
// 7 x 7 range, which holds the bright sheet, wherever its 5 x 5 sum of
// gradients reaches the edge, that is up to the sum's half-size (2) plus
// the gradient's own reach (1) out from the sheet.
constexpr int32_t kBinarizedRimReach = 3;

// Edge `edge` of row (rows) or column `line`, the outermost black pixel of
// the side's first run, moved inward (direction +1 on the left and top
// sides, -1 on the right and bottom) across a black run of at most `reach`
// pixels when the `reach` pixels past it are white paper: the first (last)
// pixel of the paper. Any other edge stays.
int32_t step_across_rim(const image_record& image, bool rows, int32_t line, int32_t edge, int32_t direction,
                        int32_t reach);

// The whole search on a 1-bit image; 0, or -1 when its arrays cannot be had.
// `rim_reach`: 0 on a scanned 1-bit page; kBinarizedRimReach on a gray or
// colour page's binarized form, whose traced edges on a white backing then
// step across the rim of its threshold (step_across_rim) before any fit.
int32_t find_page_sides_bitonal(const image_record& image, const page_detect_settings& settings,
                                uint8_t background, page_skew_result* skew, page_quad* quad,
                                page_edge_state* edges, int32_t rim_reach = 0);

}  // namespace bitonal
