// Blank-page detection (CBlkPage): decides for each side of a sheet whether
// it is blank and stores the verdict as "Nivra.Blank.Page.Is.Blank" in the
// side's bag, where the front/back merge leaves a deletable blank side out.
//
// A side is judged on its own first (test_side_blank): the page area (the
// detected page quadrilateral shrunk by a margin) is counted in overlapping
// one-inch windows, made of 2 x 2 half-inch cells, for content pixels and
// for edges (ends of content runs of a least length); the side has content
// as soon as one window exceeds its limit. 1-bit sides are worked a byte at
// a time through byte tables; grey and colour sides pixel by pixel against
// the page background colour.
//
// When both sides of a duplex sheet seem to carry content, the one with
// less content may hold only the other side's print shining through.
// check_bleed_through mirrors the back onto the front, aligns the two at
// quarter size with block matching and two robust plane fits
// (match_side_blocks), removes from the lighter side every content pixel
// the other side explains at the mapped place, and runs the 1-bit test on
// what is left. The stored images are never changed: every test works on a
// copy.
//
// The module remembers the last sensitivity and hole flag for the life of
// the process: a change makes it judge again a page the caller marked as
// already judged. One call at a time, as the whole library.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/SettingsTable.h"
#include "pageprep/PageGeometryTypes.h"
#include "pageprep/PunchHoles.h"
#include "pageprep/image_record.h"

struct blank_page_settings {
  int32_t scanner_bkg_detect = 0;
  int32_t scanner_bkg_diff = 64;
  int32_t scanner_bkg_fill_dist = 16;
  int32_t scanner_bkg_picture_reject = 225;
  int32_t bleed_through = 1;
  int32_t holes = 0;
  int32_t ignore_corners = 0;
  int32_t edge_limit = 75;
  int32_t black_limit = 450;
  int32_t step_in = 50;
  int32_t run = 2;
  int32_t colour_edge = 7;
  int32_t scanner_bkg_thr = 16;
  int32_t page_bkg_thr = 24;
  int32_t page_colour_edge_thr = 24;
  int32_t look_dist_1 = 24;
  int32_t look_dist_2 = 45;
  int32_t block_width = 30;
  int32_t block_height = 150;
  int32_t block_count = 108;
  int32_t speck_size = 18;
  double stretch_factor = 0.02;
  int32_t bright_thr = 232;
  int32_t bt_edge_thr = 8;
  int32_t bt_grey_thr = 32;
  int32_t bt_radius = 6;
};

// Result codes of the driver besides those of the image primitives.
inline constexpr int32_t kBlankBadResolution = -3;
inline constexpr int32_t kBlankBadSize = -4;
inline constexpr int32_t kBlankBadQuad = -9;

// One side as the per-page driver sees it. The image is the side's own and
// is not changed (the driver works on a clone).
struct blank_side {
  blank_page_settings settings;
  image_record image;
  page_quad quad;
  uint8_t* median;  // scanner background, blue, green, red
  int32_t hole_count;
  punch_hole_record* holes;
  int32_t* verdict;  // 1 blank, 0 not blank; may be null
};

// --- single-side test -------------------------------------------------------

int32_t test_side_blank(const blank_page_settings& settings, image_record* image, page_quad quad,
                        int32_t hole_count, const punch_hole_record* holes, const uint8_t* median,
                        int32_t* verdict);
int32_t test_bitonal_side_blank(image_record* image, page_quad quad, const blank_page_settings& settings,
                                int32_t hole_count, const punch_hole_record* holes, int32_t* verdict);
int32_t test_color_side_blank(image_record* image, page_quad quad, const blank_page_settings& settings,
                              int32_t hole_count, const punch_hole_record* holes, image_record mask,
                              int32_t* verdict);
int32_t point_near_quad_corner(int32_t y, int32_t x, int32_t tlx, int32_t tly, int32_t trx, int32_t try_,
                               int32_t blx, int32_t bly, int32_t brx, int32_t bry, int32_t radius);
// The input checks shared by both tests and the bleed-through check:
// 0, -3 (resolution), -4 (size) or -9 (corners out of order).
int32_t check_blank_side_input(const image_record& image, const page_quad& quad);

void build_leading_black_table(uint8_t* table);
void build_trailing_black_table(uint8_t* table);
void build_inner_run_table(uint8_t* table, int32_t least_run);

// Adds the amount to the four cells of the 2 x 2 block at (row, column);
// 1 as soon as one of them exceeds the limit.
int32_t add_to_window_counts(int32_t row, int32_t column, int32_t grid_width, int64_t limit, int32_t amount,
                             int32_t* grid);

// The rows of the page area: the quad shrunk by the margin, rows top to
// bottom - 1 (clamped to the image).
struct blank_page_area {
  int32_t margin;
  page_quad quad;
  int32_t top;
  int32_t bottom;
};
blank_page_area blank_area(const image_record& image, const page_quad& quad, int32_t step_in);

// --- bleed-through check ------------------------------------------------------

struct bleed_transform {
  int32_t xs0, xs1, xw0, xw1;
  int32_t offset;
  double k;
  double a, b, c, d, e, f;
  double determinant;
};

int32_t check_bleed_through(const blank_page_settings& settings, image_record image1, const uint8_t* median1,
                            page_quad quad1, int32_t hole_count1, punch_hole_record* holes1,
                            image_record image2, const uint8_t* median2, page_quad quad2, int32_t hole_count2,
                            punch_hole_record* holes2, int32_t* verdict1, int32_t* verdict2);
double build_content_mask_and_gray(const image_record& image, const page_quad& quad,
                                   const blank_page_settings& settings, image_record* mask, image_record* grey,
                                   const uint8_t* background);
void mirror_quad(int32_t width, const page_quad& quad, page_quad* out);
void mirror_hole_records(int32_t width, int32_t count, const punch_hole_record* holes, punch_hole_record* out);
void paint_round_holes(image_record* image, int32_t count, const punch_hole_record* holes, const uint8_t* colour);
// 0 when the point maps to the source, else 1 (a result that does not fit
// an integer; the point is then unusable).
int32_t map_point_to_source(const bleed_transform& t, int32_t x, int32_t y, int32_t* xs, int32_t* ys);
int32_t max_of_four(int32_t a, int32_t b, int32_t c, int32_t d);
void whiten_outside_page_edges(const image_record& image, image_record* residue, const page_quad& quad,
                               const blank_page_settings& settings, const uint8_t* median);
// Page edges, stretch, look distance and offset of the two sides (half
// size), with the fallback to whole widths when the stretch is not trusted.
void estimate_side_stretch(const page_quad& source, int32_t source_width, const page_quad& candidate,
                           int32_t candidate_width, int32_t candidate_dpi, const blank_page_settings& settings,
                           bleed_transform* t, int32_t* look_distance);

// --- side alignment ---------------------------------------------------------------

struct plane_sample {
  double x, y, v;
  int32_t label;
};

inline constexpr double kPlaneThroughOrigin = -999999.0;

int32_t match_side_blocks(image_record source_map, image_record candidate_map, const blank_page_settings& settings,
                          bleed_transform* t, int32_t f, int32_t look_distance, int32_t vertical_range, int32_t n,
                          int32_t* xs, int32_t* ys, int32_t* dxs, int32_t* dys, int32_t* matches = nullptr);
// The block geometry of the matching for maps of the given resolution.
struct block_geometry {
  int32_t least_dark;
  int32_t width, height;  // half-size pixels
};
block_geometry side_block_geometry(const blank_page_settings& settings, int32_t rx, int32_t ry, int32_t f);

int32_t fit_displacement_plane(const int32_t* xs, const int32_t* ys, const int32_t* values, int32_t m,
                               int32_t least, double tolerance, double* a, double* b, double* c, int32_t* first,
                               int32_t* last, int32_t* usable);
int32_t fit_best_plane_model(plane_sample* samples, int32_t m, int32_t least, double tolerance, double* a, double* b,
                             double* c);
int32_t fit_plane_trimmed(int32_t label, plane_sample* samples, int32_t m, int32_t least, double tolerance,
                          double* a, double* b, double* c);
struct plane_sums {
  int32_t n;
  double x, y, v, xy, xx, yy, vx, vy;
};
void sum_plane_records(int32_t label, const plane_sample* samples, int32_t m, plane_sums* sums);
void drop_plane_record(plane_sample* sample, plane_sums* sums);
int32_t find_worst_plane_record(int32_t label, const plane_sample* samples, int32_t m, double a, double b, double c,
                                double tolerance);
int32_t count_plane_records(int32_t label, const plane_sample* samples, int32_t m);
// 1 with the coefficients, 0 when the system is singular. c selects the
// fit through the origin when within 0.1 of kPlaneThroughOrigin.
int32_t solve_plane(const plane_sums& sums, double* a, double* b, double* c);
double determinant_3x3(const double* m);

// --- module -------------------------------------------------------------------------

int32_t detect_blank_pages(int32_t two_sides, blank_side first, blank_side second);

namespace CBlkPage {
int32_t Rql_ProcessProc(int32_t bag);
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
int32_t Rql_LoadSettings(int32_t image_bag, int32_t scanner_bkg_is_black, blank_page_settings* settings);
// Every key the blank-page detection reads, for the list of known settings.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);
int32_t Rql_SaveResults(int32_t side_bag, int32_t verdict);
}  // namespace CBlkPage
