// Punch holes: the detection module (CHoleDet), which finds the filing-punch
// holes and the hole columns of combs and wires along the four page edges of
// each side, and the fill module (CHoleFil), which paints them over with the
// colour of the paper around them.
//
// A hole shows in a scan as scanner background inside the page outline. The
// detection turns a band along the page edges into a 1-bit working image in
// which that background is black, reduces it to a 1/8-scale mask, labels the
// mask's regions, and judges each region as a single round hole (box from
// black-pixel profiles, circle fit and confidence) or, when many lie on a
// line, as part of a column. Its findings, one list of punch_hole_record per
// side, are stored as the attribute "CHoleDet.Holes_Info.Struct" and read
// back by CHoleDet::Rql_LoadResults (the fill and the blank-page test).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <random>

#include "pageprep/SettingsTable.h"
#include "pageprep/PageGeometryTypes.h"
#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"

// One found hole; stored as 64 little-endian bytes in this field order (the
// double at offset 56). Boxes are inclusive, in pixels of the side's image.
struct punch_hole_record {
  int32_t x0, y0, x1, y1;
  int32_t cx, cy;
  int32_t size;
  int32_t rx, ry;
  int32_t confidence;
  int32_t type;  // 0 not a hole, 1 round hole, 2 solid hole of a column
  int32_t from_column;
  int32_t region;
  int32_t margin;  // 0 left, 1 right, 2 top, 3 bottom
  double column_slope;
};

inline constexpr int32_t kHoleRecordBytes = 64;
inline constexpr int32_t kMaxHoles = 100;

// Stored layout of one record, independent of the host's struct layout.
void encode_hole_record(const punch_hole_record& record, uint8_t* bytes);
void decode_hole_record(const uint8_t* bytes, punch_hole_record* record);

struct punch_hole_settings {
  int32_t Find_Columns_Of_Holes = 1;
  int32_t Step_In = 45;
  uint8_t Scanner_Bkg_Thr1 = 20;
  uint8_t Scanner_Bkg_Thr2 = 40;
  int32_t Good_Hole_Percent = 50;
  int32_t Min_To_Max_Perc = 70;
  int32_t Mask_Fill_Percent = 80;
  int32_t Fine_Step = 4;
  int32_t Margin = 16;
  int32_t Margin_Coe = 20;
  int32_t Min_Hole_Conf = 82;
  int32_t Min_Hole_Diameter = 36;
  int32_t Small_Hole_Diameter_Thr = 57;
  int32_t Max_Hole_Diameter = 120;
  int32_t Max_Margin_Count = 2;
  int32_t Min_Small_Holes = 5;
  int32_t Mask_Width_Hole_Detect = 280;
  int32_t Hole_Mask_Aspect_Ratio = 40;
  int32_t Comp_Hole_Perc = 80;
  int32_t Skip = 2;
};

struct punch_hole_results {
  uint8_t scanner_bkg_thr;
  int32_t holes_found;
  punch_hole_record holes[kMaxHoles];
};

// One labelled region of the margin mask, in mask cells.
struct mask_region {
  int32_t min_x, min_y, max_x, max_y;
  int32_t label;
  int32_t cells;
  int32_t seed_x, seed_y;
  int32_t in_column;
};

// --- detection of one side -------------------------------------------------

// The whole image as page outline (found flag 0), for a light scanner
// background.
page_quad whole_image_quad(const image_record& image);
// The outline and scanner background colour the hole modules take from a
// side's stored page detection. A 1-bit image keeps no background level:
// its colour follows the detection's dark-background flag, so that a 1-bit
// page filling the image on a dark backing gets the whole-image outline
// rather than the box around its dark marks (its holes).
void hole_outline_from_detection(const image_record& image, const page_detect_results& detect, page_quad* quad,
                                 uint8_t* background);
void scale_quad_corners(page_quad quad, page_quad* out, double factor);
void rescale_hole_records(punch_hole_record* records, int32_t count, double factor);
// Threshold of the background conversion from the page and background
// colours (three channels each) and the two limits.
uint8_t background_threshold(const uint8_t* page, const uint8_t* background, uint8_t low, uint8_t high);
int32_t binarize_margin_band(image_record image, page_quad quad, punch_hole_settings settings,
                             uint8_t* background, uint8_t* threshold, image_record* out);
int32_t detect_side_holes(image_record image, page_quad quad, punch_hole_settings settings, uint8_t* background,
                          uint8_t* threshold, punch_hole_record* records, int32_t* count, int32_t limit);
// Both sides (second only when two_sides is 1 and the first did not fail).
int32_t detect_page_holes(int32_t two_sides, punch_hole_settings s1, image_record* image1, page_quad quad1,
                          uint8_t* background1, punch_hole_results* results1, punch_hole_settings s2,
                          image_record* image2, page_quad quad2, uint8_t* background2,
                          punch_hole_results* results2);

// --- mask and regions --------------------------------------------------------

int32_t find_holes(image_record image, page_quad quad, punch_hole_settings settings, image_record* mask,
                   punch_hole_record* records, int32_t* count, int32_t limit);
// Marks the 8 x 8 blocks of the four margin bands between quads a and d.
void mark_margin_bands(const image_record& image, const page_quad& a, const page_quad& d, int32_t fill_percent,
                       image_record* mask);
void remove_thin_marks(image_record* mask);
int32_t label_mask_regions(image_record* mask, mask_region* regions, int32_t capacity, int32_t min_width,
                           int32_t min_height, int32_t min_cells, int32_t* count);

// --- columns -----------------------------------------------------------------

int32_t find_hole_columns(mask_region* regions, int32_t region_count, const image_record& mask, int32_t width,
                          int32_t height, int32_t dpi, page_quad quad, int32_t limit, int32_t* count,
                          punch_hole_record* records);

// --- single holes --------------------------------------------------------------

inline constexpr int32_t kExcludedColumns = 6;
int32_t refine_hole_box(const image_record& image, const punch_hole_settings& settings, const uint8_t* black_count,
                        int32_t* row_profile, int32_t* column_profile, int32_t* x0, int32_t* y0, int32_t* x1,
                        int32_t* y1, int32_t* excluded);
int32_t region_size_ok(int32_t dpi, int32_t max_hole_diameter, int32_t aspect_ratio, const mask_region& region);
int32_t cell_in_hole_ring(const punch_hole_record& record, const punch_hole_settings& settings, int32_t row,
                          int32_t column);
int32_t centre_in_search_band(int32_t x, int32_t y, const page_quad& b, const page_quad& c);
// Pixel boxes of the column holes, the single-hole evaluation of the
// regions no column took, and the small-hole rule.
void evaluate_hole_regions(const image_record& image, const punch_hole_settings& settings, const image_record& mask,
                           mask_region* regions, int32_t region_count, const page_quad& page, const page_quad& b,
                           const page_quad& c, int32_t* row_profile, int32_t* column_profile,
                           punch_hole_record* records, int32_t* count, int32_t limit);
void apply_small_hole_rule(int32_t dpi, const punch_hole_settings& settings, punch_hole_record* records,
                           int32_t count);

// --- circle fit ------------------------------------------------------------------

void fit_hole_circle(const image_record& image, const punch_hole_settings& settings, punch_hole_record* record,
                     const int32_t* excluded);
void measure_hole_confidence(punch_hole_record* record, const image_record& image,
                             const punch_hole_settings& settings, const int32_t* excluded);
double score_hole_confidence(int64_t inner_white, int64_t ring_white, int32_t r, int32_t margin, int32_t margin_coe);
// The dark share (percent) of the working image in the corners of a hole's
// box, outside its inscribed ellipse grown by a tenth: about 0 for a round
// hole on paper, 30 to 45 for a solid square (its box reaches a few pixels
// beyond it).
int32_t dark_corner_percent(const image_record& image, const punch_hole_record& record);
// Single holes darker than this in those corners are squares, not holes.
inline constexpr int32_t kSquareCornerPercent = 28;
// The share (percent) of the dark pixels of a hole's box that lie beyond its
// fitted circle grown by a tenth: 0 for a round hole, about 5 for a square
// one (its corners).
int32_t dark_beyond_circle_percent(const image_record& image, const punch_hole_record& record);
// Trimmed column holes and single round holes with more than this beyond
// their circle are square.
inline constexpr int32_t kSquareBeyondCirclePercent = 2;
// Whether a hole of the 1-bit `image` has more than that share beyond its circle.
bool hole_reaches_beyond_circle(const image_record& image, const punch_hole_record& record);
// Makes a square hole a solid one: type 2, its box's centre and half sides.
void make_solid_hole(punch_hole_record* record);
// Whether a round hole of a grey or colour image shows the scanner backing:
// in every channel the median of the inner three quarters of its disc is
// no more than `tolerance` above the backing colour. A printed dot dark
// enough to pass the conversion but lighter than the backing (black ink on
// a black backing scans lighter than the backing) is not a hole. The test
// is one-sided: the shadow of the hole's wall makes a hole darker rather
// than lighter than the backing beside the page, and a backing level that a
// page detection over-estimated must not cost real holes; ink darker than
// the backing is not told apart. A 1-bit image keeps no level and always
// answers 1.
int32_t hole_shows_backing(const image_record& image, const punch_hole_record& record, const uint8_t* background,
                           int32_t tolerance);

// --- column refinement -------------------------------------------------------------

int32_t regularise_positions(int32_t n, int32_t* values, bool along_edge);
int32_t refine_margin_holes(const image_record& image, const uint8_t* background, uint8_t threshold, int32_t count,
                            punch_hole_record* records, int32_t margin);

// --- fill ----------------------------------------------------------------------------

struct punch_fill_settings {
  int32_t Delta_Diameter = 6;
  int32_t Rect_Margin = 6;
  int32_t Fill_Type = 2;
  int32_t Local_Bkg_Count_Perc = 30;
  int32_t Max_Num_Local_Bkg = 5;
  int32_t Bkg_Co_Occ_Perc = 60;
  int32_t Smooth_Dist = 10;
};

inline constexpr int32_t kMaxRingColours = 8;

// The dominant colours of the ring around a hole (bytes in image order).
int32_t sample_hole_surroundings(const image_record& image, int32_t colours_wanted, int32_t cx, int32_t cy,
                                 int32_t inner_diameter, int32_t outer_size, uint32_t* histogram,
                                 uint32_t* smoothed, uint8_t (*colours)[3], int32_t* counts);
void fill_rect_in_page(image_record* image, const page_quad& quad, int32_t left, int32_t top, int32_t right,
                       int32_t bottom, const uint8_t* colour);
// The jitter generator of the blended fill; tests may seed it.
std::minstd_rand& hole_fill_random();
int32_t fill_holes(image_record source, punch_fill_settings settings, int32_t count, const punch_hole_record* holes,
                   page_quad quad, image_record* image);
// The blended fill of one round hole with n allowed ring colours.
void fill_round_hole_blended_auto(image_record* image, const uint8_t (*colours)[3], int32_t n, int32_t smooth,
                                  int32_t co_occurrence, int32_t cx, int32_t cy, int32_t diameter,
                                  int32_t* mode_out);

namespace CHoleDet {
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
int32_t Rql_LoadSettings(int32_t bag, punch_hole_settings* settings);
int32_t Rql_SaveResults(int32_t bag, punch_hole_results results);
int32_t Rql_LoadResults(int32_t bag, punch_hole_results* results);
// Every key the hole detection reads, for the list of known settings.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);
}  // namespace CHoleDet

namespace CHoleFil {
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
int32_t Rql_LoadSettings(int32_t bag, punch_fill_settings* settings);
// Every key the hole fill reads, for the list of known settings.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);
}  // namespace CHoleFil
