// The scanner health-target analysis (module CHealth): from one scan of the
// printed test target (a Code 39 barcode along each edge, two thick lines at
// 45 degrees between them, plain background) it scores the scanner's rollers,
// the evenness of its lighting and its freedom from vertical streaks.
//
// How it works, per side:
//   1. the rows of the top three inches are read as Code 39 (runs of dark and
//      light pixels at a few thresholds); a row that decodes to one of the
//      expected texts counts, and NumReqMatches such rows make the target;
//   2. the four barcodes give the target's frame and their decoded widths
//      (the side barcodes are read from the page turned a quarter turn);
//   3. a bitonal copy is searched row by row for a pair of thick black
//      stretches of the expected width and gap; rows that agree with the
//      page-wide medians and follow a 45-degree course give the upper and
//      lower edge of both lines per page column;
//   4. the edges are fitted as whole lines and in overlapping segments, four
//      turns and two axis orders each: the spread of the segment angles, the
//      largest segment distance and the slope-corrected barcode widths give
//      the roller score;
//   5. per column inside the frame a dark and a light level are measured;
//      the range of the smoothed light level gives Uniformity, the columns
//      whose levels jump against the column two to the left give Clarity.
// Cost: a few passes over the page per threshold for the barcodes, one
// quarter turn of the page, one run-length coding for the lines; the fits
// are over at most a few thousand points.
//
// Results are written into the side bags (CHealth::Rql_SaveResults) and read
// back by CHealth::Rql_LoadResults, which the frame's summary text uses.
// A 1-bit side whose target is found gets the data-valid code 0x8100 and no
// scores. All results: 0 or positive, -1 lack of memory, -3 resolution of 0
// or less, -4 empty image, -5 rows shorter than the width.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/HealthResults.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/image_record.h"

inline constexpr int32_t kHealthTextBytes = 256;

// Analysis status bits and data-valid codes of health_results.
inline constexpr int32_t kHealthBarcodesMissing = 1;
inline constexpr int32_t kHealthImageTooSmall = 2;
inline constexpr int32_t kHealthResolutionTooLow = 4;
inline constexpr int32_t kHealthNoRollerData = 0x81;
inline constexpr int32_t kHealthNoLines = 0x82;
inline constexpr int32_t kHealthBitonalImage = 0x8100;

struct health_settings {
  char portrait_text[kHealthTextBytes];
  char landscape_text[kHealthTextBytes];
  char header_text[kHealthTextBytes];
  int32_t NumReqMatches = 2;
  int32_t TopInchsToCheck = 3;
  int32_t MinAllowedDPI = 100;
  int32_t ThickLineWidth = 80;
  int32_t ThickLineGap = 485;
  int32_t Delta = 12;
  int32_t GapThrBlack = 10;
  int32_t GapThrWhite = 10;
  int32_t Step = 100;
  int32_t SegmentLength = 200;
  int32_t UsablePercentage = 95;
  int32_t MinSegments = 5;
  double MaxHealthyDistToLine = 0.7;
  double MaxHealthyStretchSpread = 1.0;
  double MaxHealthyAngleSpread = 0.6;
  double LineDistScaler = 10.0;
  double AngleSpreadScaler = 20.0;
  double StretchSpreadScaler = 5.0;
  int32_t MaxHealthyBkgDiff = 0;
  int32_t UniformityScaler = 20;
  int32_t MaxHealthyNumStreaks = 0;
  int32_t ClarityScaler = 1;
};

// The built-in settings (the three default texts included).
health_settings default_health_settings();

// The working record of one page analysis.
struct target_trace {
  int32_t* edge[4];  // per page column: upper/lower edge of line 1, upper/lower edge of line 2 (0 = none)
  int32_t line_width;
  double edge_fit[4][2];  // slope, intercept of each whole-edge fit
  int32_t frame[4];       // left, top, right, bottom of the barcode frame
  double barcode_width[4];  // top, bottom, left, right
  double width_min, width_max, horizontal_mean, vertical_mean;
  int32_t profile_left, profile_right;
  int32_t image_width, profile_left_out, right_margin, profile_columns, streak_columns;
  uint8_t light_min[3], light_max[3];
  int32_t edge_columns;
  int32_t image_height;
  double max_line_dist, max_angle, min_angle, angle_spread;
};

void free_target_trace(target_trace* trace);

namespace CHealth {
int32_t Rql_ProcessProc(int32_t bag);
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
// Values of "CHealth.NumReqMatches.Int" below 1 are taken as 1.
int32_t Rql_LoadSettings(int32_t image_bag, health_settings* settings);
// Adds the infos of every key the loader and the switch read.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);
void InitResults(health_results* results);
int32_t Rql_SaveResults(int32_t side_bag, health_results results);
}  // namespace CHealth

int32_t analyze_health_target_sides(int32_t two_sides, health_settings front_settings, image_record front,
                                    health_results* front_results, health_settings back_settings, image_record back,
                                    health_results* back_results);
int32_t analyze_health_target(health_settings settings, image_record image, health_results* results,
                              int32_t threshold, const char* decoded_text);
void trim_uniform_bottom_rows(image_record* image);

// The checks every step makes of its image: -3, -4, -5 or 0.
int32_t check_health_image(const image_record& image);

// Barcode reading.
char decode_code39_character(char bars[6], char spaces[6]);
// `text` holds at least kHealthTextBytes bytes; a symbol longer than that
// is not looked for.
void decode_code39_runs(const int32_t* bar_widths, const int32_t* space_widths, int32_t count, int32_t* found,
                        char* text, int32_t min_chars, int32_t* start_index);
int32_t scan_code39_rows(image_record image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t threshold_count,
                         const uint8_t* thresholds, int32_t required, int32_t allow_reversed, int32_t bottom_up,
                         const char* text_a, const char* text_b, const char* text_c, int32_t* found,
                         uint8_t* threshold_out, char* text, int32_t search_box[4], double* mean_width);
int32_t find_top_target_barcodes(const health_settings& settings, image_record image, int32_t* found,
                                 uint8_t* threshold_out, char* text, int32_t search_box[4], double* mean_width);
int32_t locate_target_barcodes(const health_settings& settings, image_record image, int32_t frame[4],
                               int32_t* bottom_found, int32_t* right_found, int32_t* left_found, double* top_width,
                               double* bottom_width, double* left_width, double* right_width);

// Line tracing.
struct line_scales {
  int32_t W, D, G, GD;
};
line_scales scale_line_settings(const health_settings& settings, int32_t x_dpi);
int32_t trace_target_lines(const health_settings& settings, image_record image, target_trace* trace,
                           int32_t threshold, const char* decoded_text);
int32_t is_diagonal_continuation(const int32_t* values, int32_t count, int32_t index, int32_t tolerance);

// Roller measurement.
int32_t measure_rollers(const health_settings& settings, image_record image, target_trace* trace,
                        health_results* results);
int32_t fit_segment_line(const int32_t* xs, const int32_t* ys, double* distances, int32_t percentile, int32_t start,
                         int32_t count, double* angle, double* slope, double* intercept, double* distance,
                         int32_t* found);
void turn_points(int32_t* xs, int32_t* ys, int32_t count, int32_t degrees, int32_t width, int32_t height);
void unturn_points(int32_t* xs, int32_t* ys, int32_t count, int32_t degrees, int32_t width, int32_t height);
void reverse_point_order(int32_t* xs, int32_t* ys, int32_t count);
// The score parts of the roller measurement (each 0..100).
int32_t roller_angle_score(const health_settings& settings, double angle_spread);
int32_t roller_distance_score(const health_settings& settings, double max_line_dist);
int32_t roller_stretch_score(const health_settings& settings, double stretch_spread);

// Background uniformity and clarity.
int32_t score_uniformity_and_clarity(const health_settings& settings, image_record image, int32_t threshold,
                                     target_trace* trace, health_results* results);
int32_t profile_target_background(image_record image, int32_t threshold, target_trace* trace);
int32_t histogram_lower_median(int32_t bins, const int32_t* histogram, int32_t total);
int32_t histogram_upper_median(int32_t bins, const int32_t* histogram, int32_t total);
// The two scores from the measured range and streak count.
int32_t uniformity_score(const health_settings& settings, int32_t range);
int32_t clarity_score(const health_settings& settings, int32_t streak_columns, int32_t x_dpi, int32_t image_width);
