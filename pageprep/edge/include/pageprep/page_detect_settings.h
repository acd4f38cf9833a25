// The settings of page detection for one side of a sheet, and the two
// exported loaders that fill them from the attribute store.
//
// page_detect_settings is a plain record of 134 32-bit words (536 bytes)
// that the caller of load_page_detect_settings supplies, so its field order
// and widths are fixed; the checks below hold them. Threshold groups are
// seven bytes: a decision threshold, then low and high values for blue,
// green and red.
//
// Keys beginning with "CSkewDetect." are looked up first with the side and
// colour words ("CSkewDetect.front.color.<name>"), then with the side word,
// then with the colour word and last plainly; see PageDetectSettings.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarn/platform/Export.h"

extern "C" {

struct page_detect_offsets {
  int32_t left;
  int32_t right;
  int32_t top;
  int32_t bottom;
};

struct page_detect_settings {
  int32_t auto_deskew;
  int32_t auto_crop;
  int32_t remove_mid_top_bottom_edges;
  int32_t corner_mask_rad;
  int32_t reserved[4];
  int32_t preserve_page_corners_black;
  int32_t preserve_page_corners_white;
  int32_t page_already_deskewed_and_cropped;
  page_detect_offsets offsets;
  int32_t stats_bkg_corner_samples;
  int32_t use_image;  // 0 the image itself, 1 a difference image, 2 its bitonal form
  int32_t page_detect_contrast_thr;
  uint8_t white_bkg_threshold;         // first threshold group: the image itself
  uint8_t org_dark_bkg_threshold[3];   // blue, green, red
  uint8_t org_bright_bkg_threshold[3];
  uint8_t white_bkg_threshold_diff_image;  // second group: the difference image
  uint8_t dark_bkg_threshold[3];
  uint8_t bright_bkg_threshold[3];
  uint8_t max_bkg_gray_diff;
  uint8_t pad0;
  int32_t min_corner_perc;
  int32_t max_corner_sigma1;
  int32_t max_corner_sigma2;
  int32_t max_median_diff;
  int32_t max_sigma_diff;
  int32_t min_bkg_votes;
  int32_t min_bkg_vote_diff;
  int32_t step_white_bkg;
  int32_t step_black_bkg;
  int32_t large_page_perimeter;
  int32_t medium_page_perimeter;
  int32_t bw_black_skip;
  int32_t bw_white_skip;
  int32_t single_bkg_check;
  int32_t gray_stats_error_sum_thr_white_bkg;
  int32_t color_stats_error_sum_thr_white_bkg;
  int32_t gray_stats_error_sum_thr_black_bkg;
  int32_t color_stats_error_sum_thr_black_bkg;
  int32_t num_lines_check_streaks;
  int32_t thr_streak_gray_edge;
  int32_t thr_streak_color_edge;
  int32_t thr_streak_conf_percent;
  int32_t perc_packed_height_for_streak;
  int32_t max_streak_width;
  uint8_t bright_window;
  uint8_t pad1[3];
  int32_t max_edge_jump_mult;
  int32_t min_page_rect_support;
  int32_t page_rect_conf;
  int32_t min_num_lms_edges;
  int32_t pad2;
  double lms_outside_margin;
  int32_t min_num_edge_neighbors_black_bkg;
  int32_t min_num_edge_neighbors_white_bkg;
  double passthrough_angle;  // degrees
  double shear_angle;
  int32_t reconcile_angles;
  int32_t pad3;
  double max_side_angle_diff;
  int32_t conf_low;
  int32_t min_perc_angle_conf_diff;
  double lms_tube_width;
  int32_t reconcile_crop;
  int32_t max_side_height_diff;
  int32_t max_side_width_diff;
  int32_t thr_crop_crop;
  int32_t thr_lms_crop;
  int32_t dx;
  int32_t dy;
  int32_t trust_front_side;
  int32_t trust_back_side;
  int32_t auto_deskew_edges;
  int32_t min_ok_skew_confidence;
  int32_t auto_deskew_content;
  double max_alt_to_page_angle_diff;
  int32_t thr_alt_edge;
  int32_t min_ok_alt_angle_confidence;
  double requested_rotation;  // degrees, sign as the deskew turns
  int32_t fit_to_page;
  int32_t pad4;
  double fit_to_page_x_margin;
  double fit_to_page_y_margin;
  double penalty_off_width;
  double penalty_below_bot;
  double penalty_above_top;
  double penalty_below_bot_second;
  int32_t min_ok_crop_confidence_left;
  int32_t min_ok_crop_confidence_right;
  int32_t min_ok_crop_confidence_top;
  int32_t min_ok_crop_confidence_bottom;
  int32_t min_ok_crop_sides;
  int32_t overscan;
  double overscan_angle_thr;
  int32_t correct_height;
  int32_t correct_width;
  int32_t filler_variability;
  int32_t do_cutoffs;
  int32_t gray_bright_cutoff;
  int32_t gray_dark_cutoff;
  int32_t color_bright_red_cutoff;
  int32_t color_bright_green_cutoff;
  int32_t color_bright_blue_cutoff;
  int32_t color_dark_red_cutoff;
  int32_t color_dark_green_cutoff;
  int32_t color_dark_blue_cutoff;
  int32_t band_left;
  int32_t band_top;
  int32_t Remove_Shadows;
  int32_t Remove_Shadows_Left;
  int32_t Remove_Shadows_Right;
  int32_t Remove_Shadows_Top;
  int32_t Remove_Shadows_Bottom;
  int32_t Shadow_Diff;
  int32_t Shadow_Step;
  int32_t Shadow_Dist;
  int32_t Shadow_Min_Edge_Perc;
  int32_t Shadow_Min_Side_Count;
  int32_t Remove_Small_Tabs;
  int32_t pad5;
};

// Changes to some settings for a second try of the search.
struct page_detect_delta_settings {
  uint8_t bright_window_delta;
  uint8_t max_bkg_gray_diff_delta;
  uint8_t pad[2];
  int32_t max_median_diff_delta;
  int32_t max_sigma_diff_delta;
  int32_t thr_streak_gray_edge_delta;
  int32_t thr_streak_color_edge_delta;
  int32_t min_num_edge_neighbors_delta_black_bkg;
  int32_t min_num_edge_neighbors_delta_white_bkg;
  int32_t gray_stats_error_sum_thr_delta_white_bkg;
  int32_t color_stats_error_sum_thr_delta_white_bkg;
  int32_t gray_stats_error_sum_thr_delta_black_bkg;
  int32_t color_stats_error_sum_thr_delta_black_bkg;
};

}  // extern "C"

static_assert(sizeof(page_detect_settings) == 536, "page_detect_settings keeps its size");
static_assert(offsetof(page_detect_settings, preserve_page_corners_black) == 32, "page_detect_settings layout");
static_assert(offsetof(page_detect_settings, white_bkg_threshold) == 72, "page_detect_settings layout");
static_assert(offsetof(page_detect_settings, white_bkg_threshold_diff_image) == 79, "page_detect_settings layout");
static_assert(offsetof(page_detect_settings, lms_outside_margin) == 208, "page_detect_settings layout");
static_assert(offsetof(page_detect_settings, requested_rotation) == 336, "page_detect_settings layout");
static_assert(offsetof(page_detect_settings, min_ok_crop_confidence_left) == 400, "page_detect_settings layout");
static_assert(offsetof(page_detect_settings, Remove_Small_Tabs) == 528, "page_detect_settings layout");
static_assert(sizeof(page_detect_delta_settings) == 44, "page_detect_delta_settings keeps its size");

// Fills *settings for the side of `bag`'s job: is_front 1 the current side,
// anything else the other; bits_per_pixel 1, 8 or 24. Returns 0 or the first
// negative store result (fields not yet reached keep what they held).
TARN_C_EXPORT int32_t load_page_detect_settings(int32_t bag, int32_t bits_per_pixel, int32_t is_front,
                                                page_detect_settings* settings);
// Fills *delta from `bag` with the back side's names, "color" or "gray" by
// is_color. Returns 0 or the first negative store result.
TARN_C_EXPORT int32_t load_page_detect_delta_settings(int32_t bag, int32_t is_color,
                                                      page_detect_delta_settings* delta);
