// Page-detection settings: defaults, the side/colour lookup order, the
// requested rotation and its write-back, crop minimums, shadow switches,
// threshold normalisation, the scanner-completion decision and the delta
// settings.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "pageprep/AttributeStore.h"
#include "pageprep/PageDetectSettings.h"

namespace {

// Checks how attributes in the store turn into page-detection settings. The tests write keys, have
// a record loaded through the job bag and compare its fields. The store is shared, so the fixture
// empties it before and after its tests, and a test that must drop earlier keys midway clears it
// itself. CompletionTest builds on the same fixture for the scanner's flags, while NormalizeTest
// works on plain bytes and needs no store.
class PageDetectSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  }
  void TearDown() override { clear_attribute_store(); }

  // The 0xA5 fill makes a field the loader skips show up as a wild value instead of a plausible 0.
  // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a value.
  static page_detect_settings load(int32_t bits, int32_t is_front) {
    page_detect_settings s;
    std::memset(&s, 0xA5, sizeof s);
    EXPECT_EQ(load_page_detect_settings(kJobBag, bits, is_front, &s), 0);
    return s;
  }
  static void put(int32_t bag, const char* key, int32_t value) { put_attribute_int(bag, key, kAttributeValue, value); }
};

TEST_F(PageDetectSettingsTest, EmptyStoreGivesTheDefaults) {
  const page_detect_settings s = load(24, 1);
  EXPECT_EQ(s.auto_deskew, 0);
  EXPECT_EQ(s.auto_crop, 0);
  EXPECT_EQ(s.use_image, 0);
  EXPECT_EQ(s.white_bkg_threshold, 128);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(s.org_dark_bkg_threshold[k], 0);
    EXPECT_EQ(s.org_bright_bkg_threshold[k], 255);
  }
  EXPECT_EQ(s.thr_streak_gray_edge, 16);
  EXPECT_EQ(s.penalty_below_bot, 10.0);
  EXPECT_EQ(s.penalty_below_bot_second, 5.0);
  EXPECT_EQ(s.min_ok_crop_confidence_left, -1);
  EXPECT_EQ(s.min_ok_crop_confidence_right, -1);
  EXPECT_EQ(s.min_ok_crop_confidence_top, -1);
  EXPECT_EQ(s.min_ok_crop_confidence_bottom, -1);
  EXPECT_EQ(s.requested_rotation, 0.0);
  EXPECT_EQ(s.offsets.left, 2);
  EXPECT_EQ(s.offsets.bottom, 2);
  EXPECT_EQ(s.passthrough_angle, 0.01);
  EXPECT_EQ(s.lms_outside_margin, 2.0);
  EXPECT_EQ(s.auto_deskew_edges, 1);
  EXPECT_EQ(s.preserve_page_corners_white, 1);
  EXPECT_EQ(s.fit_to_page, 5);
  EXPECT_EQ(s.Remove_Shadows, 0);
  // The loader leaves the reserved words as the caller had them.
  EXPECT_EQ(s.reserved[0], static_cast<int32_t>(0xA5A5A5A5));
}

TEST_F(PageDetectSettingsTest, SideAndColourNamesComeFirst) {
  put(kJobBag, "CSkewDetect.front.color.thr_lms_crop", 40);
  put(kJobBag, "CSkewDetect.thr_lms_crop", 25);
  // The back and gray names match different loads: 8-bit front finds only the gray one (9), 24-bit
  // back only the back one (7), and 8-bit back matches both, where the side wins (7). 24-bit front
  // matches neither and keeps the default 18.
  put(kJobBag, "CSkewDetect.back.thr_crop_crop", 7);
  put(kJobBag, "CSkewDetect.gray.thr_crop_crop", 9);
  struct Case {
    int32_t bits;
    int32_t is_front;
    int32_t lms;
    int32_t crop;
  };
  for (const Case c : {Case{24, 1, 40, 18}, Case{8, 1, 25, 9}, Case{24, 0, 25, 7}, Case{8, 0, 25, 7}}) {
    const page_detect_settings s = load(c.bits, c.is_front);
    EXPECT_EQ(s.thr_lms_crop, c.lms) << c.bits << " " << c.is_front;
    EXPECT_EQ(s.thr_crop_crop, c.crop) << c.bits << " " << c.is_front;
  }
  int32_t value = 0;
  // The bare name is not found although prefixed forms of it are stored, so the reader adds no
  // "CSkewDetect." itself; callers must pass the prefix.
  EXPECT_EQ(read_side_setting_int(kJobBag, 1, 1, "thr_lms_crop", kAttributeValue, &value), kAttributeNotFound);
}

TEST_F(PageDetectSettingsTest, RequestedRotationAndPolarWriteBack) {
  // Angles are stored in hundredths of a degree, and their sum is negated: -(150 + 50) / 100 =
  // -2.0.
  put(kJobBag, "rotate_angle", 150);
  put(kJobBag, "polar_rotate_angle", 50);
  EXPECT_EQ(load(8, 1).requested_rotation, -2.0);
  // Loading uses up the polar angle by writing 0 back to the job bag. The next load therefore
  // gives -1.5, and the order of loads matters.
  int32_t polar = -1;
  EXPECT_EQ(get_attribute_int(kJobBag, "polar_rotate_angle", kAttributeValue, &polar), kAttributeFound);
  EXPECT_EQ(polar, 0);
  EXPECT_EQ(load(8, 0).requested_rotation, -1.5);

  // The polar angle has to be stored again, since the first load zeroed it; otherwise -1.5 would
  // come out whether or not the completion flag is honoured.
  put(kJobBag, "polar_rotate_angle", 50);
  put(kFrontImageBag, "QvxScsi.PolarRotation.Complete", 1);
  EXPECT_EQ(load(8, 1).requested_rotation, -1.5);
}

TEST_F(PageDetectSettingsTest, CropMinimumsFallBackToTheGeneralValue) {
  put(kJobBag, "CSkewDetect.min_ok_crop_confidence", 60);
  page_detect_settings s = load(8, 1);
  EXPECT_EQ(s.min_ok_crop_confidence_left, 60);
  EXPECT_EQ(s.min_ok_crop_confidence_right, 60);
  EXPECT_EQ(s.min_ok_crop_confidence_top, 60);
  EXPECT_EQ(s.min_ok_crop_confidence_bottom, 60);
  // The general 60 stays in the store, so this shows a side's own value winning for that side
  // alone.
  put(kJobBag, "CSkewDetect.min_ok_crop_confidence_top", 30);
  s = load(8, 1);
  EXPECT_EQ(s.min_ok_crop_confidence_top, 30);
  EXPECT_EQ(s.min_ok_crop_confidence_bottom, 60);
}

TEST_F(PageDetectSettingsTest, OneShadowSideTurnsShadowRemovalOn) {
  put(kJobBag, "CSkewDetect.Remove_Shadows_Top.Int", 1);
  page_detect_settings s = load(8, 1);
  EXPECT_EQ(s.Remove_Shadows, 1);
  EXPECT_EQ(s.Remove_Shadows_Top, 1);
  EXPECT_EQ(s.Remove_Shadows_Left + s.Remove_Shadows_Right + s.Remove_Shadows_Bottom, 0);
  // Without this the Top switch would still be stored, and the four flags could not be credited to
  // the general switch alone.
  clear_attribute_store();
  put(kJobBag, "CSkewDetect.Remove_Shadows", 1);
  s = load(8, 1);
  EXPECT_EQ(s.Remove_Shadows_Left + s.Remove_Shadows_Right + s.Remove_Shadows_Top + s.Remove_Shadows_Bottom, 4);
}

TEST_F(PageDetectSettingsTest, ImageDepthDecidesUseImageAndThresholdKeys) {
  // The same stored 1 ends differently by depth: a 1-bit image gets 2, an 8-bit image keeps 1.
  put(kJobBag, "CSkewDetect.use_image", 1);
  EXPECT_EQ(load(1, 1).use_image, 2);
  put(kJobBag, "CSkewDetect.white_bkg_threshold_diff_image", 100);
  put(kJobBag, "CSkewDetect.dark_gray_bkg_threshold", 140);
  page_detect_settings s = load(8, 1);
  EXPECT_EQ(s.use_image, 1);
  EXPECT_EQ(s.white_bkg_threshold_diff_image, 129);
  EXPECT_EQ(s.dark_bkg_threshold[0], 140);
  EXPECT_EQ(s.bright_bkg_threshold[2], 255);

  // Drops use_image = 1, so that the 2 expected below can come only from use_binarized_image.
  clear_attribute_store();
  put(kJobBag, "CSkewDetect.use_binarized_image", 1);
  put(kJobBag, "CSkewDetect.org_dark_red_bkg_threshold", 150);
  // With the threshold at 140, above 128, a dark limit below it is lifted to it: the unset one
  // goes from 0 to 140, while red's 150 is already higher and stays.
  put(kJobBag, "CSkewDetect.white_bkg_threshold", 140);
  s = load(24, 1);
  EXPECT_EQ(s.use_image, 2);
  EXPECT_EQ(s.org_dark_bkg_threshold[2], 150);  // red is the third byte
  EXPECT_EQ(s.org_dark_bkg_threshold[0], 140);  // raised to the threshold
}

// Byte 0 is the threshold, bytes 1 to 3 are the dark limits and bytes 4 to 6 the bright limits of
// the three channels.
struct GroupCase {
  std::array<uint8_t, 7> in;
  std::array<uint8_t, 7> out;
};

class NormalizeTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(NormalizeTest, RangesFollowTheThreshold) {
  // A copy, because normalising rewrites the seven bytes in place and the parameter is const.
  std::array<uint8_t, 7> group = GetParam().in;
  normalize_bkg_thresholds(group.data());
  EXPECT_EQ(group, GetParam().out);
}

// Row 3 has dark above bright: the two are swapped to 100 and 200, then dark is lifted to the
// threshold 140. Row 4 has a threshold below 128, which pulls bright down to 100. At exactly 128
// the limits move the threshold instead: in row 5 the largest dark limit makes it 150, in row 6
// the smallest bright limit makes it 90, and the other limits on that side follow. In row 7 the
// largest dark limit meets the smallest bright one at 200, and the group returns to the defaults.
INSTANTIATE_TEST_SUITE_P(
    Groups, NormalizeTest,
    ::testing::Values(GroupCase{{128, 0, 0, 0, 255, 255, 255}, {128, 0, 0, 0, 255, 255, 255}},
                      GroupCase{{140, 150, 150, 150, 200, 200, 200}, {140, 150, 150, 150, 200, 200, 200}},
                      GroupCase{{140, 200, 200, 200, 100, 100, 100}, {140, 140, 140, 140, 200, 200, 200}},
                      GroupCase{{100, 0, 0, 0, 255, 255, 255}, {100, 0, 0, 0, 100, 100, 100}},
                      GroupCase{{128, 10, 150, 10, 200, 200, 200}, {150, 150, 150, 150, 200, 200, 200}},
                      GroupCase{{128, 10, 10, 10, 90, 90, 250}, {90, 10, 10, 10, 90, 90, 90}},
                      GroupCase{{128, 200, 100, 90, 250, 200, 255}, {128, 0, 0, 0, 255, 255, 255}}));

// The cases are filled by position: six flags to store, then the two expected answers.
struct CompletionCase {
  int32_t hardware, auto_crop, auto_deskew, crop_complete, deskew_complete, very_long;
  int32_t skip, deskew_done;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class CompletionTest : public PageDetectSettingsTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionTest, ScannerFlagsDecideSkipAndDeskewDone) {
  const CompletionCase c = GetParam();
  put(kFrontImageBag, "SystemConfig.NivraHardwareAvailable", c.hardware);
  put(kFrontImageBag, "auto_crop", c.auto_crop);
  put(kFrontImageBag, "auto_deskew", c.auto_deskew);
  put(kFrontImageBag, "QvxScsi.AutoCrop.Complete", c.crop_complete);
  put(kFrontImageBag, "QvxScsi.Deskew.Complete", c.deskew_complete);
  put(kFrontImageBag, "Qvxscsi.DocSetup.VeryLongDoc.Enable", c.very_long);
  // 7 is neither answer, so an output left unwritten fails the test. The call takes deskew_done
  // before skip, the reverse of the order in CompletionCase.
  int32_t deskew_done = 7, skip = 7;
  ASSERT_EQ(CSkwDet::GetRqlEnableFromAttributeStore(kJobBag, &deskew_done, &skip), 0);
  EXPECT_EQ(skip, c.skip);
  EXPECT_EQ(deskew_done, c.deskew_done);
}

// Skipping needs the hardware flag and either both corrections requested and complete (row 1) or a
// very long document (row 3, with nothing requested). If only the crop is outstanding, deskew
// counts as done (row 2). Without the hardware flag the others have no effect (row 5), and a
// completed crop without a deskew request does not skip (row 6).
INSTANTIATE_TEST_SUITE_P(Flags, CompletionTest,
                         ::testing::Values(CompletionCase{1, 1, 1, 1, 1, 0, 1, 0}, CompletionCase{1, 1, 1, 0, 1, 0, 0, 1},
                                           CompletionCase{1, 0, 0, 0, 0, 1, 1, 0}, CompletionCase{1, 1, 1, 1, 1, 1, 1, 0},
                                           CompletionCase{0, 1, 1, 1, 1, 1, 0, 0}, CompletionCase{1, 1, 0, 1, 1, 0, 0, 0}));

TEST_F(PageDetectSettingsTest, ScannerDeskewWithoutCropKeepsDeskewOnlyForContent) {
  for (int32_t content : {0, 1}) {
    // Also removes the fixture's front-side key; the scanner flags are then found in the job bag
    // itself.
    clear_attribute_store();
    for (const char* key : {"SystemConfig.NivraHardwareAvailable", "auto_deskew", "QvxScsi.Deskew.Complete"}) {
      put(kJobBag, key, 1);
    }
    put(kJobBag, "auto_deskew_content", content);
    const page_detect_settings s = load(8, 1);
    EXPECT_EQ(s.page_already_deskewed_and_cropped, 0);
    EXPECT_EQ(s.auto_deskew, content);
  }
  // Builds on what the last round left stored: with hardware, deskew request and deskew completion
  // still there, the crop pair completes the set.
  put(kJobBag, "QvxScsi.AutoCrop.Complete", 1);
  put(kJobBag, "auto_crop", 1);
  EXPECT_EQ(load(8, 1).page_already_deskewed_and_cropped, 1);
}

TEST_F(PageDetectSettingsTest, DeltaSettingsUseTheBackNames) {
  put(kJobBag, "CSkewDetect.back.color.thr_streak_color_edge_delta", 5);
  put(kJobBag, "CSkewDetect.front.max_sigma_diff_delta", 9);
  put(kJobBag, "CSkewDetect.gray.bright_window_delta", 3);
  page_detect_delta_settings d;
  // Every byte 0xFF reads as -1 in an integer, so the zeros expected below must have been written
  // by the loader.
  std::memset(&d, 0xFF, sizeof d);
  ASSERT_EQ(load_page_detect_delta_settings(kJobBag, 1, &d), 0);
  EXPECT_EQ(d.thr_streak_color_edge_delta, 5);
  // No gray edge delta is stored; it takes over the colour edge delta's 5.
  EXPECT_EQ(d.thr_streak_gray_edge_delta, 5);
  EXPECT_EQ(d.max_sigma_diff_delta, 0);
  EXPECT_EQ(d.bright_window_delta, 0);
  // The second argument now selects gray, and d is deliberately not refilled: the 5 from the
  // colour load must be replaced by 0.
  ASSERT_EQ(load_page_detect_delta_settings(kJobBag, 0, &d), 0);
  EXPECT_EQ(d.bright_window_delta, 3);
  EXPECT_EQ(d.thr_streak_gray_edge_delta, 0);
}

}  // namespace
