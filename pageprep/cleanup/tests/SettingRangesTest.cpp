// Settings at the extremes of what the settings reader accepts (the 32-bit
// limits, "nan", "inf") are held by each module's loader to the range in
// which they mean something: a value beyond the range loads exactly as the
// range's end does, and a double that is no number keeps its default.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "pageprep/AttributeStore.h"
#include "pageprep/BackgroundBleach.h"
#include "pageprep/BlankPages.h"
#include "pageprep/ColourDetection.h"
#include "pageprep/PunchHoles.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/page_detect_settings.h"

namespace {

class SettingRanges : public ::testing::Test {
 protected:
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }
};

// One setting as a module's loader sees it, and the value it ends up as in
// the module's record (several numbers where the setting moves several).
using Loaded = std::function<std::vector<double>()>;

std::vector<double> colour_detection(std::function<std::vector<double>(const color_detect_settings&)> pick) {
  color_detect_settings s{};
  EXPECT_EQ(CColrDet::Rql_LoadSettings(kFrontImageBag, &s), 0);
  return pick(s);
}

std::vector<double> hole_detection(int32_t punch_hole_settings::*field) {
  punch_hole_settings s;
  EXPECT_EQ(CHoleDet::Rql_LoadSettings(kFrontImageBag, &s), 0);
  return {static_cast<double>(s.*field)};
}

std::vector<double> blank_scaled_limits() {
  blank_page_settings s;
  EXPECT_EQ(CBlkPage::Rql_LoadSettings(kFrontImageBag, 1, &s), 0);
  return {double(s.edge_limit), double(s.black_limit), double(s.speck_size), double(s.scanner_bkg_thr)};
}

std::vector<double> bleach_values() {
  bleach_settings s{};
  EXPECT_EQ(CBleach::Rql_LoadSettings(kFrontImageBag, &s, 1), 0);
  return {double(s.cluster_distance), double(s.background_share), double(s.brightness_tolerance),
          double(s.darkness_tolerance), double(s.channel_tolerance)};
}

std::vector<double> page_detection(int32_t page_detect_settings::*field) {
  page_detect_settings s{};
  EXPECT_EQ(load_page_detect_settings(kJobBag, 8, 1, &s), 0);
  return {static_cast<double>(s.*field)};
}

struct Case {
  const char* key;
  const char* extreme;     // as the settings reader would store it
  const char* equivalent;  // the value within the range it must load as
  Loaded loaded;
};

void put_text_value(const char* key, const char* value) {
  // The settings reader turns numbers into integers or doubles by the key's
  // type suffix; the loaders here read both kinds.
  const std::string k(key);
  if (k.ends_with(".Double")) {
    put_attribute_double(kJobBag, key, kAttributeValue, std::strtod(value, nullptr));
  } else {
    put_attribute_int(kJobBag, key, kAttributeValue, static_cast<int32_t>(std::strtoll(value, nullptr, 10)));
  }
}

TEST_F(SettingRanges, ValuesBeyondTheRangeLoadAsItsEnd) {
  const auto cd = [](int32_t color_detect_settings::*f) {
    return [f] { return colour_detection([f](const color_detect_settings& s) { return std::vector<double>{double(s.*f)}; }); };
  };
  const auto cd_thresholds = [] {
    return colour_detection(
        [](const color_detect_settings& s) { return std::vector<double>{s.large_threshold, s.small_threshold}; });
  };
  const auto holes = [](int32_t punch_hole_settings::*f) { return [f] { return hole_detection(f); }; };
  const auto detect = [](int32_t page_detect_settings::*f) { return [f] { return page_detection(f); }; };
  const Case cases[] = {
      {"CColrDet.Max_Color_Clusters.Int", "1000000", "32768", cd(&color_detect_settings::cluster_limit)},
      {"CColrDet.Max_Color_Clusters.Int", "-2147483648", "2", cd(&color_detect_settings::cluster_limit)},
      {"CColrDet.score_multiplier.Int", "2147483647", "10000", cd(&color_detect_settings::score_multiplier)},
      {"CColrDet.Step_Inside.Int", "2147483647", "10000", cd(&color_detect_settings::step_inside)},
      {"CColrDet.Min_Class_Count.Int", "-2147483648", "-10000", cd(&color_detect_settings::class_count)},
      {"CColrDet.min_edge_strength.Int", "2147483647", "1024", cd(&color_detect_settings::edge_strength)},
      {"ColorDetect.ContentAggressiveness", "-2147483648", "0", cd_thresholds},
      {"ColorDetect.SmallObjAggressiveness", "2147483647", "255", cd_thresholds},
      {"CColrDet.Large_Color_Threshold.Double", "nan", "25", cd_thresholds},
      {"CColrDet.Pos_Small_Color_Threshold_Scaler.Double", "-inf", "-0.04330708661417323", cd_thresholds},
      {"CHoleDet.Max_Hole_Diameter.Int", "2147483647", "10000", holes(&punch_hole_settings::Max_Hole_Diameter)},
      {"CHoleDet.Step_In.Int", "-2147483648", "-10000", holes(&punch_hole_settings::Step_In)},
      {"CHoleDet.Fine_Step.Int", "0", "1", holes(&punch_hole_settings::Fine_Step)},
      {"CHoleDet.Mask_Width_Hole_Detect.Int", "2147483647", "10000", holes(&punch_hole_settings::Mask_Width_Hole_Detect)},
      {"Nivra.Blank.Page.Content.Sensitivity", "-2147483648", "0", blank_scaled_limits},
      {"Nivra.Blank.Page.Content.Sensitivity", "2147483647", "255", blank_scaled_limits},
      {"Color.BackgroundBleach.Aggressiveness", "-2147483648", "0", bleach_values},
      {"Color.BackgroundBleach.Aggressiveness", "2147483647", "255", bleach_values},
      {"CBleach.Color_Cluster_Dist.Int", "2147483647", "1024", bleach_values},
      {"CBleach.Color_Max_Channel_Diff_Scaler.Double", "nan", "0.15748031496062992", bleach_values},
      {"CBleach.Color_Min_Background_Perc_Scaler.Double", "-inf", "-0.07874015748031496", bleach_values},
      {"CSkewDetect.Shadow_Diff", "2147483647", "255", detect(&page_detect_settings::Shadow_Diff)},
      {"CSkewDetect.Shadow_Step", "-2147483648", "1", detect(&page_detect_settings::Shadow_Step)},
      {"CSkewDetect.Shadow_Dist", "2147483647", "10000", detect(&page_detect_settings::Shadow_Dist)},
      {"CSkewDetect.num_lines_check_streaks", "2147483647", "10000",
       detect(&page_detect_settings::num_lines_check_streaks)},
      {"CSkewDetect.max_streak_width", "-2147483648", "0", detect(&page_detect_settings::max_streak_width)},
  };
  for (const Case& c : cases) {
    clear_attribute_store();
    put_text_value(c.key, c.equivalent);
    const std::vector<double> expected = c.loaded();
    clear_attribute_store();
    put_text_value(c.key, c.extreme);
    const std::vector<double> got = c.loaded();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << c.key << " = " << c.extreme << " [" << i << "]";
  }
}

// The one helper: a value held to lo..hi, a NaN to lo.
TEST(SettingWithin, HoldsToTheRangeAndNanToItsLowEnd) {
  EXPECT_EQ(pageprep::setting_within(5, 1, 4), 4);
  EXPECT_EQ(pageprep::setting_within(INT_MIN, 1, 4), 1);
  EXPECT_EQ(pageprep::setting_within(3, 1, 4), 3);
  EXPECT_EQ(pageprep::setting_within(std::nan(""), -2.0, 2.0), -2.0);
  EXPECT_EQ(pageprep::setting_within(-std::numeric_limits<double>::infinity(), -2.0, 2.0), -2.0);
}

// Which keys exist: every key any of the tables names is found, ignoring
// letter case and the type suffix as the store does; a misspelt one is not.
TEST(KnownSettings, AnswersWhichKeysExistAndTheirType) {
  const auto& known = pageprep::known_settings();
  ASSERT_FALSE(known.empty());
  for (const pageprep::SettingInfo& info : known) {
    const pageprep::SettingInfo* found = pageprep::find_setting(info.key);
    ASSERT_NE(found, nullptr) << info.key;
    EXPECT_EQ(found, &info) << info.key << " is listed twice";
  }
  const struct {
    const char* key;
    bool exists;
    pageprep::SettingType type;
  } cases[] = {
      {"CColrDet.Max_Color_Clusters.Int", true, pageprep::SettingType::kInt},
      {"ccolrdet.max_color_clusters", true, pageprep::SettingType::kInt},
      {"CColrDet.Max_Colour_Clusters.Int", false, pageprep::SettingType::kInt},
      {"CHoleDet.Scanner_Bkg_Thr1.Byte", true, pageprep::SettingType::kByte},
      {"CColrDet.Large_Color_Threshold.Double", true, pageprep::SettingType::kDouble},
      {"CSkwDet.PageTLX.Double", true, pageprep::SettingType::kDouble},
      {"CSkwDet.PageDetection.Bool", true, pageprep::SettingType::kBool},
      {"CSkwDet.PageTLZ.Double", false, pageprep::SettingType::kDouble},
  };
  for (const auto& c : cases) {
    const pageprep::SettingInfo* found = pageprep::find_setting(c.key);
    EXPECT_EQ(found != nullptr, c.exists) << c.key;
    if (found != nullptr && c.exists) {
      EXPECT_EQ(found->type, c.type) << c.key;
    }
  }
}

}  // namespace
