// The bitonal settings: defaults, both level tables, the user-interface
// keys, the forcing arguments, the coefficient texts and the ranges that
// are held.
#include "pageprep/BitonalSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "pageprep/AttributeStore.h"

namespace {

// Checks how stored attributes and caller arguments become one bitonal_settings record. A typical
// test writes keys into the job bag, calls load, which runs CBinarize::Rql_LoadSettings, and
// compares the fields it gets back. The attribute store is shared by the whole process, so the
// fixture clears it before and after a test and sets kFrontCurrentKey again; tests that clear it
// in a loop must repeat that step. Keys put for one case otherwise stay in force for later loads
// in the same test. The last two tests cover the coefficient parser and the enable rule.
class BitonalSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  }
  void TearDown() override { clear_attribute_store(); }

  static void put(const char* key, int32_t v) { put_attribute_int(kJobBag, key, kAttributeValue, v); }

  // The arguments of -1 leave a setting to the store and the defaults. The check on the return
  // code is not fatal, so after a failed load the caller still gets the record, which starts out
  // zeroed.
  static bitonal_settings load(int32_t cleanup = -1, int32_t contrast = -1, int32_t pictures = -1,
                               int32_t halftone = -1, int32_t colour = -1, int32_t dither = -1) {
    bitonal_settings s{};
    EXPECT_EQ(0, CBinarize::Rql_LoadSettings(kJobBag, &s, cleanup, contrast, pictures, halftone, colour, dither));
    return s;
  }
};

TEST_F(BitonalSettingsTest, DefaultsWithNoAttributes) {
  const bitonal_settings s = load();
  EXPECT_EQ(s.contrast, 128);
  EXPECT_EQ(s.brightness, 127);
  EXPECT_STREQ(s.model_folder, "");
  // Gathered in an array because these switches share one expected value, 0. A failure here does
  // not name the field, unlike the indexed checks further down.
  const int32_t flags[] = {s.avoid_scanner_background, s.ignore_pictures, s.halftone_enable, s.analyze_color,
                           s.analyze_red,      s.analyze_green,   s.analyze_blue,    s.dither_detection,
                           s.smooth_image,     s.adv_clarity,     s.use_edge_auto_brightness_always};
  for (int32_t f : flags) EXPECT_EQ(f, 0);
  // Agrees with a density of 50, since the load stores 100 minus "Halftone.Density"; a stored 70
  // gives 30 in ForcedFlagsAndStoredFlags.
  EXPECT_EQ(s.halftone_lightness, 50);
  EXPECT_EQ(s.dither_neutral, 36);
  EXPECT_EQ(s.dither_quality, 5);
  EXPECT_EQ(s.darken_oversaturated, 1);
  EXPECT_EQ(s.alpha_strength, 128);
  EXPECT_EQ(s.edge_aggressiveness, 168);
  EXPECT_EQ(s.oversaturation_coe, 250);
  EXPECT_EQ(s.text_by_orientation, 1);
  EXPECT_EQ(s.num_text_comp, 400);
  EXPECT_EQ(s.dot_matrix_enable, 1);
  // The values are paired with speck_expected by position, so a field added or moved here needs
  // the same change there and in the loop bound. The index printed on failure is the position in
  // this list.
  const int32_t speck[] = {s.max_speck_count, s.min_speck_count, s.speck_line_min, s.speck_spread, s.block_step,
                           s.speck_score_coeff};
  const int32_t speck_expected[] = {20, 3, 3, 3, 24, 100000};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(speck[i], speck_expected[i]) << i;
  const int32_t dm[] = {s.dm_step,       s.dm_line_height,       s.dm_line_height_delta, s.dm_line_jump,
                        s.dm_line_increase, s.dm_blank_lines,    s.dm_blank_lines_count, s.dm_blank_gap,
                        s.dm_min_fill_perc, s.dm_max_fill_perc, s.dm_vert_fill_thr};
  const int32_t dm_expected[] = {96, 20, 4, 2, 3, 4, 4, 1, 5, 25, 7};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(dm[i], dm_expected[i]) << i;
  EXPECT_EQ(s.min_comp_dim_100, 10);
  EXPECT_EQ(s.min_comp_dim_200, 12);
  EXPECT_EQ(s.min_comp_dim_300, 14);
  EXPECT_EQ(s.min_comp_dim_400, 16);
  // Level 3 of both groups; smoothing off because the contrast is fixed.
  EXPECT_EQ(s.protect_small_text, 1);
  EXPECT_EQ(s.background_suppression_coe, 120);
  EXPECT_EQ(s.min_allowed_contrast, 13);
  EXPECT_EQ(s.max_allowed_contrast, 100);
  EXPECT_EQ(s.allowed_text_loss_perc, 10);
  EXPECT_EQ(s.small_speck_thr, 200);
  // The default text holds six numbers. The first five fill positions 0 to 4, the last one goes to
  // position 9, and the gap between them stays 0.
  const double coefficients[] = {30.5109, -60.2465, 44.5747, -8.9226, 1.7945, 0, 0, 0, 0, 19.2954};
  for (int i = 0; i < kContrastCoefficientCount; ++i) EXPECT_DOUBLE_EQ(s.contrast_coefficients[i], coefficients[i]);
}

// One row of the contrast level table as the load reads it.
struct ContrastRow {
  // The order of these 23 members must stay the order of the got array in the test below, which
  // compares them by position. A swap of two members with equal values would pass unnoticed.
  int32_t red, green, blue, smooth, protect, sand, fill, kill, step_in, step, suppression;
  int32_t min_bright, max_bright, min_contrast, max_contrast, flat, bright, dark, comp, slant;
  int32_t wb, wg, wr;
};

TEST_F(BitonalSettingsTest, ContrastLevelTable) {
  const ContrastRow rows[5] = {
      {1, 1, 1, 0, 1, 1, 1, 1, 25, 3, 75, 25, 200, 5, 40, 7, 4, 2, 0, 0, 4, 7, 5},
      {1, 1, 1, 0, 1, 1, 1, 1, 25, 3, 100, 25, 200, 10, 50, 7, 4, 2, 0, 0, 4, 7, 5},
      {1, 1, 0, 1, 1, 1, 1, 1, 25, 3, 120, 25, 200, 13, 100, 7, 4, 2, 0, 0, 4, 7, 5},
      {1, 0, 0, 1, 0, 1, 1, 1, 25, 3, 180, 25, 200, 18, 150, 7, 4, 2, 0, 0, 4, 7, 5},
      {0, 0, 0, 1, 0, 1, 1, 1, 25, 3, 240, 25, 200, 24, 180, 7, 4, 2, 0, 0, 4, 7, 5}};
  // Without colour analysis the three channel keys are not read and the red, green and blue
  // columns would come back as 0.
  put("Nivra.Analyze.Color.Enable", 1);
  // The contrast is fixed at 128 here, which by itself turns smoothing off. This key lets the
  // table's smoothing value through, so levels 3 to 5 can show their 1.
  put("CBinarize.Manual_Contrast_Smoothing.Bool", 1);
  for (int32_t level = 1; level <= 5; ++level) {
    put("CBinarize.Contrast_Slider_Pos.Int", level);
    const bitonal_settings s = load();
    const ContrastRow& e = rows[level - 1];
    const int32_t got[] = {s.analyze_red, s.analyze_green, s.analyze_blue, s.smooth_image, s.protect_small_text,
                           s.sand_1x1, s.fill_1x1, s.kill_small_diagonals, s.step_in, s.step,
                           s.background_suppression_coe, s.min_auto_brightness, s.max_auto_brightness,
                           s.min_allowed_contrast, s.max_allowed_contrast, s.penalty_flat, s.penalty_bright,
                           s.penalty_dark, s.min_comp_size, s.min_slant_length, s.weight_blue, s.weight_green,
                           s.weight_red};
    // Walks the row as a plain sequence of int32_t starting at its first member, so ContrastRow
    // must hold nothing but int32_t members.
    const int32_t* want = &e.red;
    for (size_t i = 0; i < std::size(got); ++i) EXPECT_EQ(got[i], want[i]) << "level " << level << " field " << i;
    // The aspect ratio and the coefficients are doubles and so stand outside the integer row; they
    // are the same on the five levels.
    EXPECT_DOUBLE_EQ(s.min_aspect_ratio, 0.0);
    EXPECT_DOUBLE_EQ(s.contrast_coefficients[9], 19.2954);
  }
}

TEST_F(BitonalSettingsTest, CleanupLevelTableAndPositions) {
  struct Case {
    int32_t position, text_loss, small, large, faint;
  };
  // The first and last rows lie outside the slider: -3 must behave as position 1 and 9 as position
  // 5. In between, the allowed text loss rises by 5 percent a step while the speck thresholds
  // fall.
  const Case cases[] = {{-3, 0, 500, 1000, 3}, {1, 0, 500, 1000, 3}, {2, 5, 300, 500, 5}, {3, 10, 200, 250, 10},
                        {4, 15, 100, 100, 15}, {5, 20, 50, 50, 20},  {9, 20, 50, 50, 20}};
  for (const Case& c : cases) {
    put("CBinarize.Cleanup_Slider_Pos.Int", c.position);
    const bitonal_settings s = load();
    EXPECT_EQ(s.allowed_text_loss_perc, c.text_loss) << c.position;
    EXPECT_EQ(s.small_speck_thr, c.small) << c.position;
    EXPECT_EQ(s.large_speck_thr, c.large) << c.position;
    EXPECT_EQ(s.image_faint_dm_thr, c.faint) << c.position;
  }
}

TEST_F(BitonalSettingsTest, LevelKeysOfTheChosenLevelOnly) {
  // The number at the end of a key name is the level it belongs to. With the slider at 2, the 77
  // stored for level 2 is used and the 99 stored for level 3 must not show.
  put("CBinarize.Contrast_Slider_Pos.Int", 2);
  put("CBinarize.Bkg_Suppression_Coe_2.Int", 77);
  put("CBinarize.Bkg_Suppression_Coe_3.Int", 99);
  put("CBinarize.Min_Comp_Size_2.Int", 4);
  put_attribute_double(kJobBag, "CBinarize.Min_Aspect_Ratio_2.Double", kAttributeValue, 0.25);
  // Three numbers land in positions 0, 1 and 9, so position 2 stays 0 although the text has a
  // third number.
  put_attribute_string(kJobBag, "CBinarize.Auto_Contrast_Coe_2.String", kAttributeValue, "1 2 3");
  put_attribute_string(kJobBag, "CBinarize.Auto_Contrast_Coe_3.String", kAttributeValue, "9 9 9");
  // This key belongs to the cleanup slider, which was not stored and so stands at 3. It is read
  // even though the contrast slider is at 2, which shows that the two positions are independent.
  put("CBinarize.Small_Speck_Thr_3.Int", 123);
  const bitonal_settings s = load();
  EXPECT_EQ(s.background_suppression_coe, 77);
  EXPECT_EQ(s.min_comp_size, 4);
  EXPECT_DOUBLE_EQ(s.min_aspect_ratio, 0.25);
  EXPECT_DOUBLE_EQ(s.contrast_coefficients[0], 1.0);
  EXPECT_DOUBLE_EQ(s.contrast_coefficients[1], 2.0);
  EXPECT_DOUBLE_EQ(s.contrast_coefficients[2], 0.0);
  EXPECT_DOUBLE_EQ(s.contrast_coefficients[9], 3.0);
  EXPECT_EQ(s.small_speck_thr, 123) << "the cleanup slider stays at 3";
  // A caller's positions win over the stored ones.
  const bitonal_settings forced = load(1, 3);
  EXPECT_EQ(forced.background_suppression_coe, 99);
  EXPECT_EQ(forced.small_speck_thr, 500);
}

TEST_F(BitonalSettingsTest, StoredContrastPositionOutsideTheSliderIsHeldInRange) {
  struct Case {
    int32_t stored, suppression;
  };
  // Positions below 1 must give level 1 with suppression 75, and positions above 5 must give level
  // 5 with 240. The coefficients are checked as well because they too are looked up by level.
  for (const Case c : {Case{0, 75}, Case{-7, 75}, Case{6, 240}, Case{1000, 240}}) {
    put("CBinarize.Contrast_Slider_Pos.Int", c.stored);
    const bitonal_settings s = load();
    EXPECT_EQ(s.background_suppression_coe, c.suppression) << c.stored;
    EXPECT_DOUBLE_EQ(s.contrast_coefficients[0], 30.5109) << c.stored;
    EXPECT_DOUBLE_EQ(s.contrast_coefficients[9], 19.2954) << c.stored;
  }
}

TEST_F(BitonalSettingsTest, AnalyzeChannelsOnlyWithColourAnalysis) {
  // At level 5 the table has 0 for the three channels, so colour analysis can be on with no
  // channel chosen.
  put("CBinarize.Contrast_Slider_Pos.Int", 5);
  put("Nivra.Analyze.Color.Enable", 1);
  bitonal_settings s = load();
  EXPECT_EQ(s.analyze_color, 1);
  EXPECT_EQ(s.analyze_red + s.analyze_green + s.analyze_blue, 0);
  put("CBinarize.Contrast_Slider_Pos.Int", 1);
  s = load();
  // The sum stands for three separate flags of 0 or 1; 3 means that red, green and blue are on
  // together, as level 1 has them.
  EXPECT_EQ(s.analyze_red + s.analyze_green + s.analyze_blue, 3);
  s = load(-1, -1, -1, -1, 0);  // forced off: the channel keys are not read
  EXPECT_EQ(s.analyze_color, 0);
  EXPECT_EQ(s.analyze_red + s.analyze_green + s.analyze_blue, 0);
}

TEST_F(BitonalSettingsTest, ContrastAndBrightnessFromTheUserInterfaceKeys) {
  struct Case {
    int32_t edge, intelligent_contrast, global, intelligent_brightness, always;
    int32_t contrast, brightness, smooth;
  };
  // A -1 among the five inputs means that the key is not stored, while a -1 in the expected
  // contrast or brightness means automatic. The brightness is the global threshold turned around:
  // 100 gives 255 - 100 = 155. In the fifth row the stored 60 has no effect because automatic
  // brightness wins.
  const Case cases[] = {
      {-1, -1, -1, -1, -1, 128, 127, 0},  // nothing set
      {90, -1, 100, -1, -1, 90, 155, 0},  // fixed values
      {-1, 1, -1, -1, -1, -1, 127, 1},    // automatic contrast smooths at level 3
      {-1, -1, -1, 1, -1, 128, 127, 0},   // automatic brightness alone stays fixed
      {-1, -1, 60, 1, 1, 128, -1, 0},     // ... unless asked for always
      {-1, 1, -1, 1, -1, -1, -1, 1},      // both automatic
  };
  for (const Case& c : cases) {
    // Removes the keys of the case before, which would otherwise count as set in a row that leaves
    // them out. The front-current key goes with them and is put back at once.
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
    const std::pair<const char*, int32_t> keys[] = {{"edge_threshold", c.edge},
                                                    {"intelligent_contrast_enabled", c.intelligent_contrast},
                                                    {"global_threshold", c.global},
                                                    {"intelligent_brightness_enabled", c.intelligent_brightness},
                                                    {"CBinarize.Use_Edge_Auto_Brightness_Always.Bool", c.always}};
    // These keys go into the front image bag, not the job bag that load is given, so the test also
    // covers the way from one to the other.
    for (const auto& [key, v] : keys)
      if (v >= 0) put_attribute_int(kFrontImageBag, key, kAttributeValue, v);
    const bitonal_settings s = load();
    EXPECT_EQ(s.contrast, c.contrast) << c.edge << " " << c.intelligent_contrast;
    EXPECT_EQ(s.brightness, c.brightness) << c.global << " " << c.intelligent_brightness;
    EXPECT_EQ(s.smooth_image, c.smooth);
  }
}

TEST_F(BitonalSettingsTest, ForcedFlagsAndStoredFlags) {
  put("Nivra.Ignore.Pictures.Enable", 1);
  put("Halftone.Enable", 1);
  put("Nivra.Dither.Detection.Enable", 1);
  put("Halftone.Density", 70);
  bitonal_settings s = load();
  EXPECT_EQ(s.ignore_pictures, 1);
  EXPECT_EQ(s.halftone_enable, 1);
  EXPECT_EQ(s.dither_detection, 1);
  EXPECT_EQ(s.halftone_lightness, 30);
  // Stored values lose against arguments of 0 or 1. Three stored flags are forced off, and colour
  // analysis is forced on although no key for it is stored.
  s = load(-1, -1, 0, 0, 1, 0);
  EXPECT_EQ(s.ignore_pictures, 0);
  EXPECT_EQ(s.halftone_enable, 0);
  EXPECT_EQ(s.analyze_color, 1);
  EXPECT_EQ(s.dither_detection, 0);
  // Colour analysis comes back as 0 here because its key was not put; the other three return to
  // their stored 1.
  s = load(-1, -1, 2, 7, -9, 5);  // not 0 or 1: read
  EXPECT_EQ(s.ignore_pictures, 1);
  EXPECT_EQ(s.halftone_enable, 1);
  EXPECT_EQ(s.analyze_color, 0);
  EXPECT_EQ(s.dither_detection, 1);
}

TEST_F(BitonalSettingsTest, OutOfRangeSettingsAreHeld) {
  struct Case {
    int32_t min_b, max_b, min_c, max_c, step;
    int32_t want_min_b, want_max_b, want_min_c, want_max_c, want_step;
  };
  // Limits are held to 0..255, the step to at least 1, and a minimum above its maximum comes down
  // to it. In the second row 210 and 190 give 190 and 190. In the third, 999 and -3 give 0 and 0,
  // because the maximum is held at 0 and the minimum follows it.
  const Case cases[] = {
      {-40, 900, -1, 256, 0, 0, 255, 0, 255, 1},
      {210, 190, 120, 20, -5, 190, 190, 20, 20, 1},
      {300, 280, 999, -3, 7, 255, 255, 0, 0, 7},
  };
  for (const Case& c : cases) {
    put("CBinarize.Min_Auto_Brightness_3.Int", c.min_b);
    put("CBinarize.Max_Auto_Brightness_3.Int", c.max_b);
    put("CBinarize.Min_Allowed_Contrast_3.Int", c.min_c);
    put("CBinarize.Max_Allowed_Contrast_3.Int", c.max_c);
    put("CBinarize.Step_3.Int", c.step);
    const bitonal_settings s = load();
    EXPECT_EQ(s.min_auto_brightness, c.want_min_b);
    EXPECT_EQ(s.max_auto_brightness, c.want_max_b);
    EXPECT_EQ(s.min_allowed_contrast, c.want_min_c);
    EXPECT_EQ(s.max_allowed_contrast, c.want_max_c);
    EXPECT_EQ(s.step, c.want_step);
  }
  // None of the three weights is positive, so they could not form a grey value. The load then
  // gives the full default set of 4, 7 and 5, which adds up to 16, and does not mend the negative
  // weight alone.
  put("CBinarize.Wei_Blue_To_Gray_3.Int", -2);
  put("CBinarize.Wei_Green_To_Gray_3.Int", 0);
  put("CBinarize.Wei_Red_To_Gray_3.Int", 0);
  const bitonal_settings s = load();
  EXPECT_EQ(s.weight_blue, 4);
  EXPECT_EQ(s.weight_green, 7);
  EXPECT_EQ(s.weight_red, 5);
}

TEST(ContrastCoefficients, Texts) {
  struct Case {
    const char* text;
    double expected[kContrastCoefficientCount];
  };
  // The last number goes to position 9 when there are at least two; a single number stays in
  // position 0. With twelve numbers the first nine are kept, 10 and 11 are dropped and 12 ends up
  // last. Commas and semicolons separate as blanks do. There is no exponent form, so "1e5 2" reads
  // as 1, 5 and 2, and the word "x5" counts as one entry of 0.
  const Case cases[] = {
      {"1 2 3", {1, 2, 0, 0, 0, 0, 0, 0, 0, 3}},
      {"5", {5, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {kDefaultContrastCoefficients, {30.5109, -60.2465, 44.5747, -8.9226, 1.7945, 0, 0, 0, 0, 19.2954}},
      {"  4.5 -1   2.25  ", {4.5, -1, 0, 0, 0, 0, 0, 0, 0, 2.25}},
      {"1 2 3 4 5 6 7 8 9 10 11 12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 12}},
      {"1,2;3 7", {1, 2, 3, 0, 0, 0, 0, 0, 0, 7}},
      {"x5 3 4", {0, 3, 0, 0, 0, 0, 0, 0, 0, 4}},
      {"", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1e5 2", {1, 5, 0, 0, 0, 0, 0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    // Starts from zeros, so the expected zeros hold whether the parser writes the unused positions
    // or leaves them alone.
    double got[kContrastCoefficientCount] = {};
    parse_contrast_coefficients(c.text, got);
    for (int i = 0; i < kContrastCoefficientCount; ++i) EXPECT_DOUBLE_EQ(got[i], c.expected[i]) << c.text << " " << i;
  }
}

TEST_F(BitonalSettingsTest, EnableRule) {
  struct Case {
    int32_t format;       // -1: not set (bitonal output)
    int32_t orientation;  // "DetectOrientation.Enable"
    int32_t enabled;
  };
  // Of these cases, conversion is off just for format 2 without orientation detection. The last
  // case shows that detection turns it on again for the same format.
  for (const Case c : {Case{-1, 0, 1}, Case{3, 0, 1}, Case{2, 0, 0}, Case{1, 1, 1}, Case{2, 1, 1}}) {
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
    // The key is left out for -1 rather than stored as -1, since the case is about a missing
    // attribute.
    if (c.format >= 0) put("output_image_color_format", c.format);
    put("DetectOrientation.Enable", c.orientation);
    // Starts at a value that is neither answer, so a call that returns 0 without writing the
    // result fails the next check.
    int32_t enabled = -1;
    EXPECT_EQ(0, CBinarize::GetRqlEnableFromAttributeStore(kJobBag, &enabled));
    EXPECT_EQ(enabled, c.enabled) << c.format << " " << c.orientation;
  }
}

}  // namespace
