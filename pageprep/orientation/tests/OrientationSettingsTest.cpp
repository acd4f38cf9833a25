// The orientation module's enable rule and settings load: defaults, keys,
// the user model paths and the threshold adjustment.
#include "pageprep/OrientationSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "pageprep/AttributeStore.h"

namespace {

// Each test fills the attribute store, loads the settings through the module and checks the
// resulting fields. The store is shared by all tests here, so it is emptied on both sides of each
// test, or keys set by one would change the defaults another expects.
class OrientationSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_attribute_store();
    // 1 makes the front the current side, matching the front image bag that load() passes;
    // EnableRule sets 0 to make the back current.
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  }
  void TearDown() override { clear_attribute_store(); }

  // The prefix goes in front of the user model file names. A non-zero result is recorded as a
  // failure, but the record is still returned.
  orientation_settings load(const char* prefix = "") {
    orientation_settings s{};
    EXPECT_EQ(0, CAOrient::Rql_LoadSettings(kFrontImageBag, &s, prefix));
    return s;
  }
};

TEST_F(OrientationSettingsTest, DefaultsOfEveryField) {
  const orientation_settings s = load();
  EXPECT_EQ(s.Speed_Accuracy, 40);
  EXPECT_EQ(s.Num_Act_To_Avg, 2);
  EXPECT_EQ(s.Min_Comp_Count, 30);
  EXPECT_EQ(s.Min_Acceptance_Count, 8);
  EXPECT_EQ(s.Max_Transitions_Complex, 6);
  EXPECT_EQ(s.Max_Transitions_Simple, 3);
  EXPECT_EQ(s.Min_Width_Height, 10);
  EXPECT_EQ(s.Max_Blackness_Perc, 75);
  EXPECT_EQ(s.Min_Blackness_Perc, 4);
  EXPECT_EQ(s.Max_Comp_Page_Ratio, 4);
  EXPECT_EQ(s.Min_Pixels, 20);
  EXPECT_EQ(s.Thr_Angle_Dev_45, 25);
  EXPECT_DOUBLE_EQ(s.Max_WH_HW_Ratio, 3.0);
  EXPECT_DOUBLE_EQ(s.Aspect_Ratio_Allow, 0.2);
  EXPECT_DOUBLE_EQ(s.Aspect_Ratio_Kill, 0.05);
  EXPECT_EQ(s.Try_Other_Polarity, 1);
  EXPECT_EQ(s.Always_Try_Both_Polarities, 0);
  EXPECT_EQ(s.Invert_Image, 0);
  EXPECT_EQ(s.Force_Orientation_Decision, 1);
  EXPECT_EQ(s.If_Not_Confident_Use_Other_Side, 1);
  // Bit n stands for slot n + 1, so 0x3F covers slots 1 to 6.
  EXPECT_EQ(s.enabled_models, 0x3Fu);  // the six script models
  // Expected thresholds of one slot: 0 holds the general values, 1 to 6 the script models, and
  // user models start at 9. With the lowering by 3, slot 2 comes to 80 - 3 = 77 and slot 6 to 75 -
  // 3 = 72.
  struct Slot {
    int32_t slot, confidence, cross, opposite;
  };
  // Enabled script slots have their thresholds lowered by 3 (two
  // evaluations averaged); the user slots are off and keep theirs.
  const Slot slots[] = {{0, 80, 60, 80},  {1, 57, 95, 85},  {2, 77, 95, 34},  {3, 57, 70, 75},
                        {4, 57, 95, 48},  {5, 57, 70, 95},  {6, 72, 60, 80},  {9, 75, 60, 80},
                        {16, 75, 60, 80}};
  for (const Slot& c : slots) {
    EXPECT_EQ(s.Confidence_Thr[c.slot], c.confidence) << c.slot;
    EXPECT_EQ(s.Max_Cross_Perc[c.slot], c.cross) << c.slot;
    EXPECT_EQ(s.Max_Opp_Perc[c.slot], c.opposite) << c.slot;
  }
  for (int32_t n = 0; n < kUserModelCount; ++n) {
    EXPECT_STREQ(s.user_model_file[n], "NOT_USED");
    EXPECT_EQ(s.user_model_complex[n], 0);
  }
}

TEST_F(OrientationSettingsTest, AveragingCountMovesTheEnabledThresholds) {
  struct Case {
    int32_t average;
    int32_t latin;
  };
  // The expected values follow 60 - 3 * (average - 1): one evaluation leaves 60, two give 57 and
  // four give 51.
  for (const Case c : {Case{1, 60}, Case{2, 57}, Case{4, 51}}) {
    put_attribute_int(kJobBag, "CAOrient.Num_Act_To_Avg.Int", kAttributeValue, c.average);
    const orientation_settings s = load();
    EXPECT_EQ(s.Confidence_Thr[1], c.latin) << c.average;
    EXPECT_EQ(s.Confidence_Thr[9], 75) << "a disabled user model keeps its threshold";
    EXPECT_EQ(s.Confidence_Thr[0], 80) << "the general value is not adjusted";
  }
}

TEST_F(OrientationSettingsTest, KeysOfSlotsAndUserModels) {
  put_attribute_int(kJobBag, "CAOrient.Greek_Enabled.Bool", kAttributeValue, 0);
  put_attribute_int(kJobBag, "CAOrient.Korean_Enabled.Bool", kAttributeValue, 2);  // only exactly 1 enables
  put_attribute_int(kJobBag, "CAOrient.User3_Enabled.Bool", kAttributeValue, 1);
  put_attribute_int(kJobBag, "CAOrient.User3_Confidence_Thr.Int", kAttributeValue, 90);
  put_attribute_int(kJobBag, "CAOrient.Arabic_Max_Opp_Perc.Int", kAttributeValue, 11);
  put_attribute_int(kJobBag, "CAOrient.User3_Complex.Bool", kAttributeValue, 1);
  put_attribute_string(kJobBag, "CAOrient.User3_Filename3.Str", kAttributeValue, "models/user3.bin");
  put_attribute_double(kJobBag, "CAOrient.Aspect_Ratio_Kill.Double", kAttributeValue, 0.5);
  const orientation_settings s = load("/opt/");
  // From the default 0x3F, bit 4 (Greek) and bit 2 (Korean) drop out, and bit 10 joins for User3,
  // which is slot 11 and index 2 of the user model arrays.
  EXPECT_EQ(s.enabled_models, (1u << 0) | (1u << 1) | (1u << 3) | (1u << 5) | (1u << 10));
  // The 90 set above, less 3 for the default averaging count of 2.
  EXPECT_EQ(s.Confidence_Thr[11], 87);
  EXPECT_EQ(s.Confidence_Thr[3], 60) << "Korean is off, so not adjusted";
  EXPECT_EQ(s.Max_Opp_Perc[6], 11);
  EXPECT_EQ(s.user_model_complex[2], 1);
  EXPECT_STREQ(s.user_model_file[2], "/opt/models/user3.bin");
  // The prefix is put before the default name too, not only before a configured path.
  EXPECT_STREQ(s.user_model_file[0], "/opt/NOT_USED");
  EXPECT_DOUBLE_EQ(s.Aspect_Ratio_Kill, 0.5);
}

TEST_F(OrientationSettingsTest, LongUserModelPathIsCutTo255Characters) {
  put_attribute_string(kJobBag, "CAOrient.User1_Filename1.Str", kAttributeValue, std::string(200, 'm').c_str());
  const orientation_settings s = load(std::string(100, 'p').c_str());
  // 100 prefix characters and 200 of the name make 300; the cut keeps the whole prefix and the
  // first 155 of the name.
  EXPECT_EQ(std::string(s.user_model_file[0]), std::string(100, 'p') + std::string(155, 'm'));
}

TEST_F(OrientationSettingsTest, EnableRule) {
  struct Case {
    int32_t enable;           // -1: not set
    int32_t hardware_done;    // -1: not set
    int32_t expected;
  };
  // Unlike the model keys, any non-zero enable value counts here (7 gives 1). A completed hardware
  // detection turns the stage off even when enabled; unset or 0 does not.
  for (const Case c : {Case{-1, -1, 0}, Case{1, -1, 1}, Case{7, 0, 1}, Case{1, 1, 0}, Case{0, 0, 0}}) {
    // Negative values mean leaving a key out, so whatever the previous case stored has to go
    // first.
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 0);
    // The back is current: its image bag (4) decides, the front's does not.
    put_attribute_int(kFrontImageBag, "DetectOrientation.Enable", kAttributeValue, 1);
    if (c.enable >= 0) put_attribute_int(kBackImageBag, "DetectOrientation.Enable", kAttributeValue, c.enable);
    if (c.hardware_done >= 0)
      put_attribute_int(kBackSideBag, "DetectOrientation.HW.Complete", kAttributeValue, c.hardware_done);
    // Neither 0 nor 1, so a call that succeeds without writing its answer fails the check.
    int32_t enabled = -5;
    EXPECT_EQ(0, CAOrient::GetRqlEnableFromAttributeStore(kJobBag, &enabled));
    EXPECT_EQ(enabled, c.expected) << c.enable << " " << c.hardware_done;
  }
}

}  // namespace
