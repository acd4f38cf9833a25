// The bitonal conversion's settings record, its two five-level tables and
// the load from the attribute store.
//
// Most settings are plain keys of the current image bag (so a value set for
// the side or for the job applies too). The user-interface values
// ("edge_threshold", "intelligent_contrast_enabled", "global_threshold",
// "intelligent_brightness_enabled", "Advanced_Threshold_Dot_Matrix_Image_Enable")
// are read through the child bag "ui.bag". Five-level ("slider") settings
// are families of keys "<stem>_1" .. "<stem>_5" before the type suffix, of
// which only the member of the chosen level is read: the contrast slider
// ("CBinarize.Contrast_Slider_Pos.Int") picks the contrast group, the
// cleanup slider ("CBinarize.Cleanup_Slider_Pos.Int") the cleanup group.
// A missing key leaves the default of its level.
//
// Out-of-range values are held in range where an algorithm would otherwise
// index outside its tables, divide by zero or overflow (see
// hold_bitonal_settings_in_range); everything else is kept as stored.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/SettingsTable.h"

inline constexpr int32_t kSliderLevels = 5;
inline constexpr int32_t kDefaultSliderPosition = 3;
inline constexpr int32_t kContrastCoefficientCount = 10;  // nine weights and a constant
inline constexpr int32_t kCoefficientTextSize = 256;
inline constexpr int32_t kModelFolderSize = 256;
inline constexpr const char* kDefaultContrastCoefficients = "30.5109 -60.2465 44.5747 -8.9226 1.7945 19.2954";

struct bitonal_settings {
  int32_t avoid_scanner_background;
  int32_t contrast;    // 0..255 fixed, any other value automatic
  int32_t brightness;  // 0..255 fixed (a grey level below it is black), any other value automatic
  char model_folder[kModelFolderSize];
  int32_t ignore_pictures;
  int32_t halftone_enable;
  int32_t halftone_lightness;
  int32_t dither_neutral;
  int32_t dither_quality;
  int32_t analyze_color;
  int32_t analyze_red;
  int32_t analyze_green;
  int32_t analyze_blue;
  int32_t dither_detection;
  int32_t smooth_image;
  int32_t protect_small_text;
  int32_t sand_1x1;
  int32_t fill_1x1;
  int32_t darken_oversaturated;
  int32_t kill_small_diagonals;
  int32_t use_edge_auto_brightness_always;
  int32_t alpha_strength;
  int32_t edge_aggressiveness;
  int32_t step_in;
  int32_t step;
  int32_t oversaturation_coe;
  int32_t background_suppression_coe;
  int32_t min_auto_brightness;
  int32_t max_auto_brightness;
  int32_t min_allowed_contrast;
  int32_t max_allowed_contrast;
  int32_t penalty_flat;
  int32_t penalty_bright;
  int32_t penalty_dark;
  int32_t min_comp_size;
  int32_t min_slant_length;
  double min_aspect_ratio;
  int32_t weight_blue;
  int32_t weight_green;
  int32_t weight_red;
  double contrast_coefficients[kContrastCoefficientCount];
  int32_t adv_clarity;
  int32_t text_by_orientation;
  int32_t num_text_comp;
  int32_t allowed_text_loss_perc;
  int32_t max_speck_count;
  int32_t min_speck_count;
  int32_t speck_line_min;
  int32_t speck_spread;
  int32_t block_step;
  int32_t speck_score_coeff;
  int32_t small_speck_thr;
  int32_t large_speck_thr;
  int32_t dot_matrix_enable;
  int32_t image_faint_dm_thr;
  int32_t dm_step;
  int32_t dm_line_height;
  int32_t dm_line_height_delta;
  int32_t dm_line_jump;
  int32_t dm_line_increase;
  int32_t dm_blank_lines;
  int32_t dm_blank_lines_count;
  int32_t dm_blank_gap;
  int32_t dm_min_fill_perc;
  int32_t dm_max_fill_perc;
  int32_t dm_vert_fill_thr;
  int32_t min_comp_dim_100;
  int32_t min_comp_dim_200;
  int32_t min_comp_dim_300;
  int32_t min_comp_dim_400;
};

// Defaults of one level of the contrast group.
struct contrast_level {
  int32_t analyze_red, analyze_green, analyze_blue;
  int32_t smooth_image, protect_small_text, sand_1x1, fill_1x1, kill_small_diagonals;
  int32_t step_in, step, background_suppression_coe;
  int32_t min_auto_brightness, max_auto_brightness, min_allowed_contrast, max_allowed_contrast;
  int32_t penalty_flat, penalty_bright, penalty_dark;
  int32_t min_comp_size, min_slant_length;
  double min_aspect_ratio;
  int32_t weight_blue, weight_green, weight_red;
  const char* contrast_coefficients;
};

// Defaults of one level of the cleanup group.
struct cleanup_level {
  int32_t allowed_text_loss_perc, small_speck_thr, large_speck_thr, image_faint_dm_thr;
};

// Levels 1 to 5 at indices 0 to 4.
extern const contrast_level kContrastLevels[kSliderLevels];
extern const cleanup_level kCleanupLevels[kSliderLevels];

// Every field at its default, with both groups at level 3 and the
// coefficients of the default text.
bitonal_settings default_bitonal_settings();

// Fills coefficients 0..8 and the constant (index 9) from a coefficient
// text. The last blank-separated word is the constant (none when the text
// has a single word); the numbers before it, each a maximal run of digits,
// '.' and '-', fill the weights in turn (at most nine). Fields not given
// keep their values.
void parse_contrast_coefficients(const char* text, double coefficients[kContrastCoefficientCount]);

// Bounds that the conversion relies on: the automatic brightness and
// contrast bounds within 0..255 with the lower not above the upper (the
// upper wins when they cross), a sampling step of at least 1, colour
// weights that are not negative and not all 0 (the defaults then), and
// strengths small enough for the conversion's arithmetic.
void hold_bitonal_settings_in_range(bitonal_settings* settings);
// The bound pair rule alone: both within 0..255, low raised or lowered to
// high when they cross.
void hold_level_bounds(int32_t* low, int32_t* high);

namespace CBinarize {

// 1 when "output_image_color_format" of the current image bag (default 3)
// asks for bitonal output or the orientation stage is on; else 0.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);

// Fills the record from the current image bag of `bag`. The six integers
// force values: a position 1..5, a flag 0 or 1; anything else reads the
// attribute (the pipeline passes -1 for all six). Returns 0 or a negative
// store code.
int32_t Rql_LoadSettings(int32_t bag, bitonal_settings* settings, int32_t cleanup_position,
                         int32_t contrast_position, int32_t ignore_pictures, int32_t halftone,
                         int32_t analyze_color, int32_t dither_detection);

// Adds the infos of every key the loader and the switch read.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);

}  // namespace CBinarize
