// The bitonal conversion's settings: defaults, level tables and the load;
// see BitonalSettings.h.
#include "pageprep/BitonalSettings.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/SharedSettingKeys.h"

// Builds the settings record of the bitonal conversion from the attribute store, with built-in
// presets for whatever the store does not hold. A contrast position and a cleanup position each
// pick one row of presets, and the same number picks the keys that may override that row. Key
// tables tie a key to a settings field, a preset and a range; they drive both the load and the
// published list of settings, and nearly all of them fill the defaults too. The load starts from
// the defaults, reads group after group, and ends by settling values that depend on each other.
const contrast_level kContrastLevels[kSliderLevels] = {
    {1, 1, 1, 0, 1, 1, 1, 1, 25, 3, 75, 25, 200, 5, 40, 7, 4, 2, 0, 0, 0.0, 4, 7, 5, kDefaultContrastCoefficients},
    {1, 1, 1, 0, 1, 1, 1, 1, 25, 3, 100, 25, 200, 10, 50, 7, 4, 2, 0, 0, 0.0, 4, 7, 5, kDefaultContrastCoefficients},
    {1, 1, 0, 1, 1, 1, 1, 1, 25, 3, 120, 25, 200, 13, 100, 7, 4, 2, 0, 0, 0.0, 4, 7, 5, kDefaultContrastCoefficients},
    {1, 0, 0, 1, 0, 1, 1, 1, 25, 3, 180, 25, 200, 18, 150, 7, 4, 2, 0, 0, 0.0, 4, 7, 5, kDefaultContrastCoefficients},
    {0, 0, 0, 1, 0, 1, 1, 1, 25, 3, 240, 25, 200, 24, 180, 7, 4, 2, 0, 0, 0.0, 4, 7, 5, kDefaultContrastCoefficients},
};

// Row n - 1 belongs to cleanup position n, so position 4 takes {15, 100, 100, 15}. The values are
// positional and must follow the member order of cleanup_level. Down the rows the outer two values
// rise while the inner two fall.
const cleanup_level kCleanupLevels[kSliderLevels] = {
    {0, 500, 1000, 3}, {5, 300, 500, 5}, {10, 200, 250, 10}, {15, 100, 100, 15}, {20, 50, 50, 20}};

namespace {

using pageprep::kLevelReach;
using pageprep::kMaxPixelsAt300;

// The ranges of the settings, by what they are (see SettingsTable.h): a
// switch is only compared with 1; a level, a difference of levels, a share
// in per cent or a weight of a level within kLevelReach; a distance, size,
// count or step in pixels within kMaxPixelsAt300 (a step at least 1, as the
// stages step by it); the bounds of the automatic brightness and contrast
// are levels 0..255, as the loader holds them anyway.
constexpr double kAnyLow = -pageprep::kAnyInt - 1, kAnyHigh = pageprep::kAnyInt;
// The range reaches below zero, so a member that must not be negative, such as the three grey
// weights, states 0 as its own low end.
constexpr double kLevelLow = -kLevelReach, kLevelHigh = kLevelReach;
// Negative pixel values are within this range too; the three step settings therefore give 1 as
// their low end instead.
constexpr double kPixelsLow = -kMaxPixelsAt300, kPixelsHigh = kMaxPixelsAt300;
// The local edge rule multiplies grey levels by its strengths.
constexpr double kStrengthLimit = 1 << 22;
// The speck score's weight multiplies counts of specks in 64 bits, the
// score is saturated: beyond this every score is at its end.
constexpr double kMostSpeckWeight = 1 << 24;
// A component's aspect ratio: no component of a page is longer than this
// many times its width.
constexpr double kMostAspectRatio = kMaxPixelsAt300;

// The integer members of one contrast level, with the stem and type suffix
// of their keys.
struct LevelKey {
  // Ends in an underscore, as the level's digit follows it directly.
  const char* stem;
  // Also decides the setting's type: level_info makes ".Bool" a flag and anything else an integer.
  const char* suffix;
  // Pointers to members let one loop preset and read a whole group. They reach int32_t members
  // only, which is why the aspect ratio, a double, and the coefficient text are handled apart.
  int32_t bitonal_settings::*field;
  // Must name the counterpart of field. Both are plain int32_t members, so the compiler accepts a
  // mismatched pair without a word.
  int32_t contrast_level::*level_default;
  double lo = kAnyLow;  // the range; switches take any value
  double hi = kAnyHigh;
};

// Kept out of kContrastKeys because the load reads these only when analyze_color is 1; otherwise
// the three channel flags stay 0.
constexpr LevelKey kAnalyzeKeys[] = {
    {"CBinarize.Analyze_Red_", ".Bool", &bitonal_settings::analyze_red, &contrast_level::analyze_red},
    {"CBinarize.Analyze_Green_", ".Bool", &bitonal_settings::analyze_green, &contrast_level::analyze_green},
    {"CBinarize.Analyze_Blue_", ".Bool", &bitonal_settings::analyze_blue, &contrast_level::analyze_blue}};

// An entry here is enough for a new integer member: set_contrast_group presets it, the load reads
// it at the chosen level and append_setting_infos lists it at every level. The stems "Step_In_"
// and "Step_" do not clash, since whole keys are looked up.
constexpr LevelKey kContrastKeys[] = {
    {"CBinarize.Smooth_Image_", ".Bool", &bitonal_settings::smooth_image, &contrast_level::smooth_image},
    {"CBinarize.Protect_Small_Text_", ".Bool", &bitonal_settings::protect_small_text,
     &contrast_level::protect_small_text},
    {"CBinarize.Sand1x1_", ".Bool", &bitonal_settings::sand_1x1, &contrast_level::sand_1x1},
    {"CBinarize.Fill1x1nh_", ".Bool", &bitonal_settings::fill_1x1, &contrast_level::fill_1x1},
    {"CBinarize.Kill_Small_Diagonals_", ".Bool", &bitonal_settings::kill_small_diagonals,
     &contrast_level::kill_small_diagonals},
    {"CBinarize.Step_In_", ".Int", &bitonal_settings::step_in, &contrast_level::step_in, kPixelsLow, kPixelsHigh},
    {"CBinarize.Step_", ".Int", &bitonal_settings::step, &contrast_level::step, 1, kPixelsHigh},
    {"CBinarize.Bkg_Suppression_Coe_", ".Int", &bitonal_settings::background_suppression_coe,
     &contrast_level::background_suppression_coe, kLevelLow, kLevelHigh},
    {"CBinarize.Min_Auto_Brightness_", ".Int", &bitonal_settings::min_auto_brightness,
     &contrast_level::min_auto_brightness, 0, 255},
    {"CBinarize.Max_Auto_Brightness_", ".Int", &bitonal_settings::max_auto_brightness,
     &contrast_level::max_auto_brightness, 0, 255},
    {"CBinarize.Min_Allowed_Contrast_", ".Int", &bitonal_settings::min_allowed_contrast,
     &contrast_level::min_allowed_contrast, 0, 255},
    {"CBinarize.Max_Allowed_Contrast_", ".Int", &bitonal_settings::max_allowed_contrast,
     &contrast_level::max_allowed_contrast, 0, 255},
    {"CBinarize.Penalty_Flat_", ".Int", &bitonal_settings::penalty_flat, &contrast_level::penalty_flat, kLevelLow,
     kLevelHigh},
    {"CBinarize.Penalty_Bright_", ".Int", &bitonal_settings::penalty_bright, &contrast_level::penalty_bright, kLevelLow,
     kLevelHigh},
    {"CBinarize.Penalty_Dark_", ".Int", &bitonal_settings::penalty_dark, &contrast_level::penalty_dark, kLevelLow,
     kLevelHigh},
    {"CBinarize.Min_Comp_Size_", ".Int", &bitonal_settings::min_comp_size, &contrast_level::min_comp_size, kPixelsLow,
     kPixelsHigh},
    {"CBinarize.Min_Slant_Length_", ".Int", &bitonal_settings::min_slant_length, &contrast_level::min_slant_length,
     kPixelsLow, kPixelsHigh},
    {"CBinarize.Wei_Blue_To_Gray_", ".Int", &bitonal_settings::weight_blue, &contrast_level::weight_blue, 0,
     kLevelHigh},
    {"CBinarize.Wei_Green_To_Gray_", ".Int", &bitonal_settings::weight_green, &contrast_level::weight_green, 0,
     kLevelHigh},
    {"CBinarize.Wei_Red_To_Gray_", ".Int", &bitonal_settings::weight_red, &contrast_level::weight_red, 0, kLevelHigh}};

// Has no suffix because level_key adds ".Int" to each of these keys. Unlike in LevelKey the range
// has no default: an entry that left it out would get 0..0.
struct CleanupKey {
  const char* stem;
  int32_t bitonal_settings::*field;
  int32_t cleanup_level::*level_default;
  double lo, hi;
};

// These follow the cleanup position, not the contrast position, so the two groups can be read at
// different levels in one load.
constexpr CleanupKey kCleanupKeys[] = {{"CBinarize.Allowed_Text_Loss_Perc_", &bitonal_settings::allowed_text_loss_perc,
                                        &cleanup_level::allowed_text_loss_perc, kLevelLow, kLevelHigh},
                                       {"CBinarize.Small_Speck_Thr_", &bitonal_settings::small_speck_thr,
                                        &cleanup_level::small_speck_thr, kPixelsLow, kPixelsHigh},
                                       {"CBinarize.Large_Speck_Thr_", &bitonal_settings::large_speck_thr,
                                        &cleanup_level::large_speck_thr, kPixelsLow, kPixelsHigh},
                                       {"CBinarize.Image_Faint_DM_Thr_", &bitonal_settings::image_faint_dm_thr,
                                        &cleanup_level::image_faint_dm_thr, kLevelLow, kLevelHigh}};

using pageprep::SettingInfo;
using pageprep::SettingType;
using Row = pageprep::SettingRow<bitonal_settings>;

constexpr SettingType kFlag = SettingType::kBool;
constexpr SettingType kInt = SettingType::kInt;
constexpr SettingInfo info(const char* key, SettingType type, double preset, const char* meaning, double lo,
                           double hi) {
  // The record takes the range before the meaning, while the helpers take the meaning first. The
  // key is passed on as a pointer, so its text must live as long as the record.
  return SettingInfo{key, type, preset, lo, hi, meaning};
}
constexpr SettingInfo flag_info(const char* key, double preset, const char* meaning) {
  // With the whole int range, a stored 2 or -1 lies inside it and is not pulled to 0 or 1; the
  // code that tests the switch decides what such a value means.
  return info(key, kFlag, preset, meaning, kAnyLow, kAnyHigh);
}
constexpr Row row(const char* key, int32_t bitonal_settings::*field, int32_t preset, const char* meaning, double lo,
                  double hi) {
  // The preset travels as a double, which holds every int32_t exactly, so casting it back loses
  // nothing.
  return Row{info(key, kInt, preset, meaning, lo, hi), field};
}
// A distance, size or count in pixels; a level, share or weight of levels.
constexpr Row pixels_row(const char* key, int32_t bitonal_settings::*field, int32_t preset, const char* meaning) {
  return row(key, field, preset, meaning, kPixelsLow, kPixelsHigh);
}
constexpr Row level_row(const char* key, int32_t bitonal_settings::*field, int32_t preset, const char* meaning) {
  return row(key, field, preset, meaning, kLevelLow, kLevelHigh);
}
constexpr Row flag_row(const char* key, int32_t bitonal_settings::*field, int32_t preset, const char* meaning) {
  return Row{flag_info(key, preset, meaning), field};
}

// The contrast and brightness inputs.
constexpr SettingInfo kEdgeAutoBrightnessInfo = flag_info("CBinarize.Use_Edge_Auto_Brightness_Always.Bool", 0,
                                                          "Automatic brightness even with the contrast given.");
constexpr SettingInfo kEdgeThresholdInfo =
    info("edge_threshold", kInt, 128, "The contrast, when not automatic.", kLevelLow, kLevelHigh);
constexpr SettingInfo kOversaturationInfo =
    info("CBinarize.Oversaturation_Coe.Int", kInt, 250, "The level from which a sample counts as oversaturated.",
         kLevelLow, kLevelHigh);
constexpr SettingInfo kAutoContrastInfo = flag_info("intelligent_contrast_enabled", 0, "Automatic contrast.");
// Runs against the brightness, which is 255 minus this value: the preset 128 gives brightness 127,
// the figure default_bitonal_settings sets by hand.
constexpr SettingInfo kGlobalThresholdInfo =
    info("global_threshold", kInt, 128, "The threshold, when the brightness is not automatic.", kLevelLow, kLevelHigh);
constexpr SettingInfo kAutoBrightnessInfo = flag_info("intelligent_brightness_enabled", 0, "Automatic brightness.");
// Consulted only when the caller's own position lies outside the levels, such as -1.
constexpr SettingInfo kCleanupPositionInfo = info("CBinarize.Cleanup_Slider_Pos.Int", kInt, kDefaultSliderPosition,
                                                  "The cleanup level, 1..5.", 1, kSliderLevels);
constexpr SettingInfo kContrastPositionInfo = info("CBinarize.Contrast_Slider_Pos.Int", kInt, kDefaultSliderPosition,
                                                   "The contrast level, 1..5.", 1, kSliderLevels);
// The switches a caller may force.
constexpr SettingInfo kIgnorePicturesInfo = flag_info("Nivra.Ignore.Pictures.Enable", 0, "Treat pictures as text.");
// For this and the other switches a caller may force, the load uses the key alone.
// read_forced_flag starts from its own 0, so the preset must stay 0 for the published list to
// match what the load does.
constexpr SettingInfo kHalftoneInfo = flag_info("Halftone.Enable", 0, "Dither the pictures.");
constexpr SettingInfo kAnalyzeColourInfo =
    flag_info("Nivra.Analyze.Color.Enable", 0, "Judge the colour channels one by one.");
constexpr SettingInfo kDitherDetectionInfo = flag_info("Nivra.Dither.Detection.Enable", 0, "Find dithered pictures.");
// Has no row in the tables because the settings keep the complement, 100 minus the density, and
// the load needs a local variable for it.
constexpr SettingInfo kDensityInfo =
    info("Halftone.Density", kInt, 50, "Density of the dithered pictures, in per cent.", kLevelLow, kLevelHigh);
constexpr SettingInfo kManualSmoothingInfo =
    flag_info("CBinarize.Manual_Contrast_Smoothing.Bool", 0, "Smooth even with the contrast given.");
// Read on its own rather than in kLaterRows, where a failing read would end the load.
constexpr SettingInfo kAlphaStrengthInfo =
    info("Threshold.alpha_strength", kInt, 128, "Strength of the local edge rule of the simple path.", -kStrengthLimit,
         kStrengthLimit);
// The preset 3 means that a store without this key asks for bitonal output, which switches the
// conversion on.
constexpr SettingInfo kOutputFormatInfo =
    info(kOutputFormatKey, kInt, 3, "The output's colour format (1 colour, 2 grey, 3 bitonal).", kAnyLow, kAnyHigh);

// The pictures, read before and after the density.
constexpr Row kPictureRows[] = {
    flag_row("CBinarize.Avoid_Scanner_Bkg.Bool", &bitonal_settings::avoid_scanner_background, 0,
             "Leave the scanner's backing out of the pictures."),
    flag_row("CBinarize.Text_By_Auto_Orientation.Bool", &bitonal_settings::text_by_orientation, 1,
             "Tell text from pictures by the orientation's components."),
    pixels_row("CBinarize.Num_Text_Comp.Int", &bitonal_settings::num_text_comp, 400,
               "Components that make a region text."),
    row("CBinarize.Dither_Pictures_Quality.Int", &bitonal_settings::dither_quality, 5,
        "Quality of the dithered pictures.", 1, 5),
};
constexpr Row kPictureRowsAfterDensity[] = {
    level_row("CBinarize.Dither_Pictures_Slider_Pos_Neutral.Int", &bitonal_settings::dither_neutral, 36,
              "Neutral level of the dithered pictures."),
    flag_row("CBinarize.Darken_Oversaturated.Bool", &bitonal_settings::darken_oversaturated, 1,
             "Darken oversaturated samples."),
};

// Edges, specks, components and dot-matrix print.
constexpr Row kLaterRows[] = {
    row("CBinarize.Edge_Aggr.Int", &bitonal_settings::edge_aggressiveness, 168, "Edge aggressiveness.", -kStrengthLimit,
        kStrengthLimit),
    flag_row("CBinarize.Do_Adv_Clarity.Bool", &bitonal_settings::adv_clarity, 0, "The advanced clarity path."),
    flag_row("Advanced_Threshold_Dot_Matrix_Image_Enable", &bitonal_settings::dot_matrix_enable, 1,
             "Find dot-matrix print."),
    pixels_row("CBinarize.Max_Speck_Count.Int", &bitonal_settings::max_speck_count, 20, "Most specks in a block."),
    pixels_row("CBinarize.Min_Speck_Count.Int", &bitonal_settings::min_speck_count, 3, "Least specks in a block."),
    pixels_row("CBinarize.Speck_Line_Min.Int", &bitonal_settings::speck_line_min, 3, "Least specks in a line."),
    pixels_row("CBinarize.Speck_Spread.Int", &bitonal_settings::speck_spread, 3, "Spread of the specks."),
    pixels_row("CBinarize.Thr_100_Min_Comp_Dim.Int", &bitonal_settings::min_comp_dim_100, 10,
               "Least component size at 100 dpi."),
    pixels_row("CBinarize.Thr_200_Min_Comp_Dim.Int", &bitonal_settings::min_comp_dim_200, 12,
               "Least component size at 200 dpi."),
    pixels_row("CBinarize.Thr_300_Min_Comp_Dim.Int", &bitonal_settings::min_comp_dim_300, 14,
               "Least component size at 300 dpi."),
    pixels_row("CBinarize.Thr_400_Min_Comp_Dim.Int", &bitonal_settings::min_comp_dim_400, 16,
               "Least component size at 400 dpi."),
    row("CBinarize.Block_Step.Int", &bitonal_settings::block_step, 24, "Block step of the speck count.", 1,
        kPixelsHigh),
    row("CBinarize.DM_Step.Int", &bitonal_settings::dm_step, 96, "Dot-matrix search step.", 1, kPixelsHigh),
    pixels_row("CBinarize.DM_Line_Height.Int", &bitonal_settings::dm_line_height, 20, "Dot-matrix line height."),
    pixels_row("CBinarize.DM_Line_Height_Delta.Int", &bitonal_settings::dm_line_height_delta, 4,
               "Dot-matrix line height tolerance."),
    pixels_row("CBinarize.DM_Line_Jump.Int", &bitonal_settings::dm_line_jump, 2, "Dot-matrix line jump."),
    pixels_row("CBinarize.DM_Line_Increase.Int", &bitonal_settings::dm_line_increase, 3, "Dot-matrix line increase."),
    pixels_row("CBinarize.DM_Blank_Lines.Int", &bitonal_settings::dm_blank_lines, 4, "Dot-matrix blank lines."),
    pixels_row("CBinarize.DM_Blank_Lines_Count.Int", &bitonal_settings::dm_blank_lines_count, 4,
               "Dot-matrix blank line count."),
    pixels_row("CBinarize.DM_Blank_Gap.Int", &bitonal_settings::dm_blank_gap, 1, "Dot-matrix blank gap."),
    level_row("CBinarize.DM_Min_Fill_Perc.Int", &bitonal_settings::dm_min_fill_perc, 5, "Dot-matrix least fill."),
    level_row("CBinarize.DM_Max_Fill_Perc.Int", &bitonal_settings::dm_max_fill_perc, 25, "Dot-matrix most fill."),
    level_row("CBinarize.DM_Vert_Fill_Thr.Int", &bitonal_settings::dm_vert_fill_thr, 7, "Dot-matrix upright fill."),
    row("CBinarize.Speck_Score_Coeff.Int", &bitonal_settings::speck_score_coeff, 100000, "Weight of the speck score.",
        0, kMostSpeckWeight),
};

// The settings whose keys carry no level. The defaults and the published list walk this array, but
// the load names the three tables one by one, so a new table has to be added there as well.
constexpr std::span<const Row> kFixedRows[] = {kPictureRows, kPictureRowsAfterDensity, kLaterRows};

// Per level (1..5), the double and text keys beside the integer groups.
constexpr const char* kAspectRatioStem = "CBinarize.Min_Aspect_Ratio_";
// A text setting, so it fits neither the integer rows nor the aspect ratio's double; the load
// reads it with get_attribute_string and applies no range.
constexpr const char* kCoefficientStem = "CBinarize.Auto_Contrast_Coe_";

std::string level_key(const char* stem, int32_t level, const char* suffix) {
  // For example, "CBinarize.Sand1x1_" with level 2 and ".Bool" gives "CBinarize.Sand1x1_2.Bool".
  return std::string(stem) + std::to_string(level) + suffix;
}

// The store's lookups: a missing key keeps the preset, only negative
// results are failures.
int32_t read_int(int32_t bag, const char* key, int32_t* value) {
  const int32_t r = get_attribute_int(bag, key, kAttributeValue, value);
  // Positive results are folded into 0, so a caller can hand the value on as its own result. No
  // range is applied to what was read.
  return r < 0 ? r : 0;
}

// A setting held to its range.
int32_t read_int(int32_t bag, const SettingInfo& info, int32_t* value) {
  // The type of the second argument picks the overload: a SettingInfo brings its range along, a
  // bare key does not. Passing info.key instead of info therefore drops the range.
  const int32_t r = pageprep::read_int_setting(bag, info, value);
  return r < 0 ? r : 0;
}

// The info of a level group's member at one level, under `key` (the
// member's key at that level, which the caller keeps).
SettingInfo level_info(const LevelKey& member, int32_t level, const char* key) {
  // Compared as a string_view because == on two const char* would compare addresses, not text.
  const bool flag = std::string_view(member.suffix) == ".Bool";
  // The level must be within 1..kSliderLevels, as it indexes the table unchecked. The load clamps
  // it first and append_setting_infos loops over exactly that range.
  return info(key, flag ? kFlag : kInt, kContrastLevels[level - 1].*member.level_default,
              "A member of the contrast level.", member.lo, member.hi);
}
SettingInfo level_info(const CleanupKey& member, int32_t level, const char* key) {
  // Takes its preset from the cleanup table, so the level here is the cleanup position. Each
  // member is an integer, with no flags to tell apart.
  return info(key, kInt, kCleanupLevels[level - 1].*member.level_default, "A member of the cleanup level.", member.lo,
              member.hi);
}
SettingInfo aspect_ratio_info(int32_t level, const char* key) {
  // The same lookup for the one double of a contrast level; its low end is 0, so a negative ratio
  // is out of range.
  return info(key, SettingType::kDouble, kContrastLevels[level - 1].min_aspect_ratio,
              "Least aspect ratio of a component.", 0, kMostAspectRatio);
}
// This overload and the next give read_member one call that works for both kinds of key entry.
std::string level_key(const LevelKey& member, int32_t level) { return level_key(member.stem, level, member.suffix); }
std::string level_key(const CleanupKey& member, int32_t level) { return level_key(member.stem, level, ".Int"); }

// A member of a level group at one level into *field, held to its range.
template <typename Member>
int32_t read_member(int32_t bag, const Member& member, int32_t level, int32_t* field) {
  // The record made from this key only points into the string, which lives until the read has
  // returned.
  const std::string key = level_key(member, level);
  return read_int(bag, level_info(member, level, key.c_str()), field);
}

// Callers subtract in 64 bits and narrow here. 255 minus INT32_MIN is 2147483903, which an int32_t
// cannot hold; it becomes 2147483647 instead of overflowing.
int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Leaves the channel flags and the contrast coefficients alone. default_bitonal_settings parses
// the coefficients itself and keeps the flags at zero.
void set_contrast_group(bitonal_settings* s, const contrast_level& level) {
  for (const LevelKey& key : kContrastKeys) s->*key.field = level.*key.level_default;
  s->min_aspect_ratio = level.min_aspect_ratio;
}

void set_cleanup_group(bitonal_settings* s, const cleanup_level& level) {
  for (const CleanupKey& key : kCleanupKeys) s->*key.field = level.*key.level_default;
}

// A caller's flag 0 or 1 is taken; any other value reads the key.
int32_t read_forced_flag(int32_t bag, const char* key, int32_t forced, int32_t* field) {
  // The cast folds two tests into one: -1 becomes 4294967295, so negative values fail the
  // comparison just as 2 does.
  if (static_cast<uint32_t>(forced) <= 1) {
    *field = forced;
    // The store is not touched, so a forced switch cannot fail and wins over a stored value.
    return 0;
  }
  *field = 0;
  // The 0 set before is what remains when the key is missing. The bare-key overload is used, so
  // the value arrives as stored.
  return read_int(bag, key, field);
}

}  // namespace

// Starts from a zeroed record, so fields without a preset here, such as the switches a caller may
// force, are 0. The result differs from loading an empty store: there the contrast is not
// automatic and smooth_image is cleared, while here it keeps the preset of the default level.
bitonal_settings default_bitonal_settings() {
  bitonal_settings s{};
  // This value and the next two repeat by hand what the load derives from its presets: edge
  // threshold 128, 255 - 128 = 127 and 100 - 50 = 50. A change to one of those presets has to be
  // made here too.
  s.contrast = 128;
  s.brightness = 127;
  s.halftone_lightness = 50;
  // Covers only the keys without a level; the two groups below fill the members that depend on a
  // level.
  for (std::span<const Row> rows : kFixedRows) pageprep::apply_setting_defaults(rows, &s);
  s.alpha_strength = static_cast<int32_t>(kAlphaStrengthInfo.default_value);
  s.oversaturation_coe = static_cast<int32_t>(kOversaturationInfo.default_value);
  const contrast_level& level = kContrastLevels[kDefaultSliderPosition - 1];
  set_contrast_group(&s, level);
  set_cleanup_group(&s, kCleanupLevels[kDefaultSliderPosition - 1]);
  // The coefficients are kept as text in the level table, so they need parsing rather than the
  // copying done for the other members.
  parse_contrast_coefficients(level.contrast_coefficients, s.contrast_coefficients);
  return s;
}

// Both values are changed in place. brightness_cut relies on the result: it uses the bounds as
// indices into tables of 256 entries and starts its search at the low one.
void hold_level_bounds(int32_t* low, int32_t* high) {
  *low = std::clamp(*low, 0, 255);
  *high = std::clamp(*high, 0, 255);
  // Where the bounds cross, the high one wins: 300 and 200 are first clamped to 255 and 200, then
  // both become 200. The range is never empty, but may be a single level.
  if (*low > *high) *low = *high;
}

// Settles what the range of a single key cannot, since each key is held on its own: a minimum of
// 200 and a maximum of 100 are both valid levels but not a valid pair. It also repeats some of the
// simple limits, for records whose fields were not read through the tables.
void hold_bitonal_settings_in_range(bitonal_settings* s) {
  hold_level_bounds(&s->min_auto_brightness, &s->max_auto_brightness);
  hold_level_bounds(&s->min_allowed_contrast, &s->max_allowed_contrast);
  // A loop that advances by a step of 0 would never move on.
  s->step = std::max(s->step, 1);
  s->weight_blue = std::max(s->weight_blue, 0);
  s->weight_green = std::max(s->weight_green, 0);
  s->weight_red = std::max(s->weight_red, 0);
  // Three zero weights would leave nothing of any channel in the grey value. The whole triple is
  // then replaced, and by that of the default level, not of the level in use. One weight above
  // zero is enough to keep a triple such as 0, 0, 1.
  if (s->weight_blue == 0 && s->weight_green == 0 && s->weight_red == 0) {
    const contrast_level& level = kContrastLevels[kDefaultSliderPosition - 1];
    s->weight_blue = level.weight_blue;
    s->weight_green = level.weight_green;
    s->weight_red = level.weight_red;
  }
  // The local edge rule multiplies grey levels by the strength.
  constexpr int32_t kStrengthLimit = 1 << 22;
  // The limit is 4194304; times a grey level of 255 it gives 1069547520, which still fits an
  // int32_t. The constant is declared again as an integer because std::clamp needs its three
  // arguments to be of one type, and the outer one is a double.
  s->alpha_strength = std::clamp(s->alpha_strength, -kStrengthLimit, kStrengthLimit);
  s->edge_aggressiveness = std::clamp(s->edge_aggressiveness, -kStrengthLimit, kStrengthLimit);
}

namespace CBinarize {

// The stage runs for bitonal output, and also when the orientation stage is on, as that one counts
// text on the 1-bit page. The flag is cleared first, so it reads as off after a failure.
// convert_side asks this before it loads anything else.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  // Starting from the preset matters, since a missing key leaves the variable as it is.
  int32_t format = static_cast<int32_t>(kOutputFormatInfo.default_value);
  if ((r = read_int(image_bag, kOutputFormatInfo, &format)) < 0) return r;
  int32_t orientation = 0;
  if ((r = CAOrient::GetRqlEnableFromAttributeStore(bag, &orientation)) < 0) return r;
  *enabled = (format == 3 || orientation != 0) ? 1 : 0;
  return 0;
}

// A position outside 1..kSliderLevels or a switch other than 0 and 1 means "read it from the
// store"; convert_side passes -1 for all six. After a negative result the record is only partly
// filled and its bounds have not been settled, so it must not be used.
int32_t Rql_LoadSettings(int32_t bag, bitonal_settings* settings, int32_t cleanup_position, int32_t contrast_position,
                         int32_t ignore_pictures, int32_t halftone, int32_t analyze_color, int32_t dither_detection) {
  bitonal_settings& s = *settings;
  // Whatever the caller had in the record is lost here, and each key missing from the store falls
  // back to these values or to a level preset set below.
  s = default_bitonal_settings();
  std::memset(s.model_folder, 0, sizeof s.model_folder);
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  // Starts as the image bag, so the settings read through ui have a valid bag even when the lookup
  // writes nothing.
  int32_t ui = image_bag;
  if ((r = get_child_bag(image_bag, "ui.bag", kAttributeValue, &ui)) < 0) return r;

  // Contrast: the edge setting, or automatic.
  int32_t edge_threshold = 128;
  int32_t intelligent_contrast = 0;
  if ((r = read_int(image_bag, kEdgeAutoBrightnessInfo, &s.use_edge_auto_brightness_always)) < 0) return r;
  if ((r = read_int(ui, kEdgeThresholdInfo, &edge_threshold)) < 0) return r;
  if ((r = read_int(image_bag, kOversaturationInfo, &s.oversaturation_coe)) < 0) return r;
  if ((r = read_int(ui, kAutoContrastInfo, &intelligent_contrast)) < 0) return r;
  // -1 stands for automatic. Only a stored 1 selects it; any other value leaves the edge threshold
  // in force.
  s.contrast = intelligent_contrast == 1 ? -1 : edge_threshold;

  // Brightness: 255 minus the global threshold, or automatic.
  int32_t global_threshold = 128;
  int32_t intelligent_brightness = 0;
  if ((r = read_int(ui, kGlobalThresholdInfo, &global_threshold)) < 0) return r;
  if ((r = read_int(ui, kAutoBrightnessInfo, &intelligent_brightness)) < 0) return r;
  // Automatic brightness needs more than its own switch: either the contrast is automatic too, or
  // the edge switch allows it with a given contrast. With brightness 1, contrast 0 and the edge
  // switch 0, the global threshold is used.
  const bool automatic_brightness =
      intelligent_brightness == 1 && (intelligent_contrast == 1 || s.use_edge_auto_brightness_always != 0);
  // A global threshold of 200 gives brightness 55. convert_side turns the scale round in the same
  // way when it stores "global_threshold" after a conversion.
  s.brightness = automatic_brightness ? -1 : saturate(255 - int64_t{global_threshold});

  // Slider positions. A stored contrast position outside 1..5 would select
  // no level at all; it is held within 1..5 like the cleanup position.
  if (cleanup_position < 1 || cleanup_position > kSliderLevels) {
    // Must precede the read: with the key missing, the caller's -1 would otherwise remain and be
    // clamped to level 1 instead of the default level.
    cleanup_position = kDefaultSliderPosition;
    if ((r = read_int(image_bag, kCleanupPositionInfo, &cleanup_position)) < 0) return r;
  }
  if (contrast_position < 1 || contrast_position > kSliderLevels) {
    // Set first for the same reason as the cleanup position above.
    contrast_position = kDefaultSliderPosition;
    if ((r = read_int(image_bag, kContrastPositionInfo, &contrast_position)) < 0) return r;
  }
  // Each number is used twice, as the digit in the keys and, less 1, as the index into its table,
  // so both uses depend on this clamp.
  const int32_t contrast_level_number = std::clamp(contrast_position, 1, kSliderLevels);
  const int32_t cleanup_level_number = std::clamp(cleanup_position, 1, kSliderLevels);

  if ((r = read_forced_flag(image_bag, kIgnorePicturesInfo.key, ignore_pictures, &s.ignore_pictures)) < 0) return r;
  if ((r = read_forced_flag(image_bag, kHalftoneInfo.key, halftone, &s.halftone_enable)) < 0) return r;
  // Has to be known before the contrast group, which looks at the channel keys only when this is
  // 1.
  if ((r = read_forced_flag(image_bag, kAnalyzeColourInfo.key, analyze_color, &s.analyze_color)) < 0) return r;
  if ((r = read_forced_flag(image_bag, kDitherDetectionInfo.key, dither_detection, &s.dither_detection)) < 0) return r;

  int32_t density = static_cast<int32_t>(kDensityInfo.default_value);
  if ((r = pageprep::read_setting_rows<bitonal_settings>(image_bag, kPictureRows, &s)) < 0) return r;
  if ((r = read_int(image_bag, kDensityInfo, &density)) < 0) return r;
  if ((r = pageprep::read_setting_rows<bitonal_settings>(image_bag, kPictureRowsAfterDensity, &s)) < 0) return r;
  // A density of 30 per cent gives a lightness of 70.
  s.halftone_lightness = saturate(100 - int64_t{density});

  // The contrast group of the chosen level.
  std::fill(std::begin(s.contrast_coefficients), std::end(s.contrast_coefficients), 0.0);
  const contrast_level& level = kContrastLevels[contrast_level_number - 1];
  // Without analyze_color these flags stay 0, whatever the level's presets or the store say.
  s.analyze_red = s.analyze_green = s.analyze_blue = 0;
  if (s.analyze_color == 1) {
    for (const LevelKey& key : kAnalyzeKeys) {
      // The preset goes in before the read, as a missing key would otherwise leave the 0 from
      // above.
      s.*key.field = level.*key.level_default;
      if ((r = read_member(image_bag, key, contrast_level_number, &(s.*key.field))) < 0) return r;
    }
  }
  for (const LevelKey& key : kContrastKeys) {
    // Until here the field holds the preset of the default level. Without this line a missing key
    // would mix that level's value into the chosen one.
    s.*key.field = level.*key.level_default;
    if ((r = read_member(image_bag, key, contrast_level_number, &(s.*key.field))) < 0) return r;
  }
  s.min_aspect_ratio = level.min_aspect_ratio;
  // A named variable, because the record built next only points into this text and is used in a
  // later statement.
  const std::string ratio_key = level_key(kAspectRatioStem, contrast_level_number, ".Double");
  const SettingInfo ratio = aspect_ratio_info(contrast_level_number, ratio_key.c_str());
  if ((r = pageprep::read_double_setting(image_bag, ratio, &s.min_aspect_ratio)) < 0) return r;
  char coefficient_text[kCoefficientTextSize] = {};
  // strncpy adds no terminator when the source fills the space; copying one byte less than the
  // size into a zeroed buffer keeps the text terminated.
  std::strncpy(coefficient_text, level.contrast_coefficients, sizeof coefficient_text - 1);
  const std::string text_key = level_key(kCoefficientStem, contrast_level_number, ".String");
  // The buffer already holds the level's own coefficients, which remain in force when the key is
  // missing.
  if ((r = get_attribute_string(image_bag, text_key.c_str(), kAttributeValue, coefficient_text,
                                sizeof coefficient_text)) < 0)
    return r;
  parse_contrast_coefficients(coefficient_text, s.contrast_coefficients);

  // Smoothing is for automatic contrast unless asked for by hand.
  int32_t manual_smoothing = 0;
  if ((r = read_int(image_bag, kManualSmoothingInfo, &manual_smoothing)) < 0) return r;
  // Has to follow the contrast group, which sets smooth_image from the preset or the store; done
  // earlier, the clearing would be overwritten.
  if (manual_smoothing == 0 && intelligent_contrast == 0) s.smooth_image = 0;

  // A failing read of the simple path's strength is not an error.
  read_int(image_bag, kAlphaStrengthInfo, &s.alpha_strength);
  // The job's bag and the image bag are one store chain ("ui.bag" names no
  // bag of its own), so the rest is read from the image bag.
  if ((r = pageprep::read_setting_rows<bitonal_settings>(image_bag, kLaterRows, &s)) < 0) return r;

  // The cleanup group: positions 1 and below read level 1, above 4 level 5.
  const cleanup_level& cleanup = kCleanupLevels[cleanup_level_number - 1];
  for (const CleanupKey& key : kCleanupKeys) {
    // Replaces the default level's value, so that a missing key falls back to the chosen cleanup
    // level.
    s.*key.field = cleanup.*key.level_default;
    if ((r = read_member(image_bag, key, cleanup_level_number, &(s.*key.field))) < 0) return r;
  }
  // Comes last because the reads above can still change the fields it settles, up to the edge
  // aggressiveness in kLaterRows.
  hold_bitonal_settings_in_range(&s);
  return 0;
}

// Lists what the load can read, for every level and not just a chosen one, and without touching a
// store. Entries are added behind those already in the vector. A setting read outside the row and
// level tables must be added to the list below by hand.
void append_setting_infos(std::vector<SettingInfo>* out) {
  for (const SettingInfo& one : {kOutputFormatInfo, kEdgeAutoBrightnessInfo, kEdgeThresholdInfo, kOversaturationInfo,
                                 kAutoContrastInfo, kGlobalThresholdInfo, kAutoBrightnessInfo, kCleanupPositionInfo,
                                 kContrastPositionInfo, kIgnorePicturesInfo, kHalftoneInfo, kAnalyzeColourInfo,
                                 kDitherDetectionInfo, kDensityInfo, kManualSmoothingInfo, kAlphaStrengthInfo}) {
    out->push_back(one);
  }
  for (std::span<const Row> rows : kFixedRows) pageprep::append_setting_infos(rows, out);
  // The level groups: one key per level for each member.
  for (int32_t level = 1; level <= kSliderLevels; ++level) {
    // The two arrays differ in length and so in type; as spans they can share one list.
    for (std::span<const LevelKey> keys :
         {std::span<const LevelKey>(kAnalyzeKeys), std::span<const LevelKey>(kContrastKeys)}) {
      // level_key returns a temporary while the records stay in the vector after this loop, so
      // each key goes through lasting_setting_key instead of c_str().
      for (const LevelKey& key : keys)
        out->push_back(level_info(key, level, pageprep::lasting_setting_key(level_key(key, level))));
    }
    out->push_back(
        aspect_ratio_info(level, pageprep::lasting_setting_key(level_key(kAspectRatioStem, level, ".Double"))));
    // The range 1..0 has its low end above its high end, so it holds no number: a text has no
    // numeric range, and the preset 0 carries no meaning either.
    out->push_back(info(pageprep::lasting_setting_key(level_key(kCoefficientStem, level, ".String")),
                        SettingType::kText, 0, "The automatic contrast's coefficients.", 1, 0));
    for (const CleanupKey& key : kCleanupKeys)
      out->push_back(level_info(key, level, pageprep::lasting_setting_key(level_key(key, level))));
  }
}

}  // namespace CBinarize
