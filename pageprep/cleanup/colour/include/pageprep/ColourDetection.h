// The colour detection module: decides per side of a 24-bit page whether it
// carries colour content, stores the finding in the side's image bag and
// sets "output_image_color_format" from it (by default colour pages stay
// colour and the others go to bitonal output). The image is not changed.
//
// The analysis works on a half-size copy (darkest pixel of each 2 x 2) of
// the page area inside the page quadrilateral: it clusters the page's
// colours, finds the background and black and white reference colours,
// drops colour that only sits next to dark print (scanner fringes) or along
// scanner streaks, and turns what remains into a score from blocks of about
// a tenth of an inch that form groups. Cost: one pass over the page (the
// reduction, its edge mask and histogram together), one labelling pass and
// the rejection, streak and score passes over the quarter-size label map
// (the score only over each row's span of colour pixels), a 32768-cell
// histogram and two 66^3 cubes per call; the hot loops have vector forms
// chosen at run time. Which clusters are colour is known before any pixel
// is labelled, so a page with a large colour area ends there.
//
// A page with nothing sampled (the margin empties it, or every pixel is an
// edge) and a page below 20 dpi (blocks of no pixels) report no colour with
// score 0. A page on coloured paper whose background, black point and white
// point lie on one line keeps its colour clusters without the
// mixture test instead of failing the call.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/PageGeometryTypes.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/image_record.h"

struct color_detect_settings {
  int32_t cluster_distance;
  int32_t cluster_limit;
  int32_t step_inside;
  int32_t background_share;
  int32_t large_color_share;
  int32_t class_count;
  int32_t rejection_radius;
  int32_t dark_threshold;
  double large_threshold;
  double small_threshold;
  int32_t dark_gray;
  int32_t light_gray;
  int32_t horizontal_streaks;
  int32_t vertical_streaks;
  int32_t horizontal_streak_threshold;
  int32_t vertical_streak_threshold;
  int32_t channel_diff_tolerance;
  int32_t brightness_tolerance;
  int32_t edge_strength;
  int32_t area_limit;
  int32_t score_multiplier;
  int32_t small_objects;
  int32_t drop_colour_background;
};

struct color_detect_results {
  int32_t background_found;
  int32_t coloured_background;
  int32_t content;  // 3 colour content, 1 none
  double score;
  int32_t content_confidence;
  int32_t background_confidence;
};

inline constexpr double kLargeColourScore = 9999;

// The settings with their defaults, before any lookup.
color_detect_settings default_color_detect_settings();
// threshold + (a - 128) x positive scaler for a >= 128, else
// + (128 - a) x negative scaler; at least 1.0.
double scale_color_threshold(double threshold, int32_t aggressiveness, double positive_scaler,
                             double negative_scaler);
// The output format for a content (1 or 3) under a colour selection choice.
int32_t color_output_format(int32_t choice, int32_t content);

int32_t analyze_color_content(image_record image, page_quad quad, color_detect_settings settings,
                              color_detect_results* results);
void decide_color_content(color_detect_settings settings, color_detect_results* results);
int32_t detect_page_color(image_record image, page_quad quad, color_detect_settings settings,
                          color_detect_results* results);
void halve_quad_corners(page_quad* quad);

namespace CColrDet {
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
int32_t Rql_LoadSettings(int32_t image_bag, color_detect_settings* settings);
int32_t Rql_SaveResults(int32_t image_bag, color_detect_results results);
// Every key the colour detection reads, for the list of known settings.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);
}  // namespace CColrDet
