// Fuzzes load_page_detect_settings and load_page_detect_delta_settings over
// a store filled through settings items made from fuzz bytes: each item
// picks a setting name, a side/colour form of it, a bag and an integer or
// double value. The loaded threshold groups must come out ordered.
// Input: depth byte, side byte, then any number of (name byte, form byte,
// bag byte, 4 value bytes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pageprep/AttributeStore.h"
#include "pageprep/PageDetectSettings.h"

namespace {

constexpr size_t kMaxInput = 16384;

// These names go into one of the kForms patterns, unlike those in kPlain, which are stored exactly
// as written.
const char* const kNames[] = {
    "use_image", "use_binarized_image", "white_bkg_threshold", "org_dark_gray_bkg_threshold",
    "org_bright_gray_bkg_threshold", "org_dark_red_bkg_threshold", "org_bright_blue_bkg_threshold",
    "white_bkg_threshold_diff_image", "dark_gray_bkg_threshold", "bright_green_bkg_threshold",
    "min_ok_crop_confidence", "min_ok_crop_confidence_top", "Remove_Shadows", "Remove_Shadows_Left.Int",
    "thr_streak_color_edge", "thr_streak_gray_edge", "page_already_deskewed_and_cropped", "offsets.left",
    "lms_outside_margin.double", "penalty_below_bot.double", "bright_window", "max_bkg_gray_diff",
    "thr_streak_color_edge_delta", "bright_window_delta", "trust_back_side", "shear_angle.double"};
const char* const kPlain[] = {"auto_deskew", "auto_crop", "auto_deskew_content", "rotate_angle",
                              "polar_rotate_angle", "QvxScsi.PolarRotation.Complete",
                              "SystemConfig.NivraHardwareAvailable", "QvxScsi.Deskew.Complete",
                              "QvxScsi.AutoCrop.Complete", "Qvxscsi.DocSetup.VeryLongDoc.Enable",
                              "Deskew.ResampleMethod.AngleThreshold.Passthrough"};
const char* const kForms[] = {"CSkewDetect.%s", "CSkewDetect.front.%s", "CSkewDetect.back.color.%s",
                              "CSkewDetect.gray.%s", "CSkewDetect.front.gray.%s", "CSkewDetect.color.%s"};

// Takes seven consecutive bytes: group[0] is not compared, group[1..3] are the dark limits and
// group[4..6] the bright ones. Each dark limit may equal its bright partner but not exceed it. The
// callers pass the address of the first field, so this depends on the settings struct keeping the
// seven together.
void check_group(const uint8_t* group) {
  for (int k = 0; k < 3; ++k) {
    if (group[1 + k] > group[4 + k]) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMaxInput) return 0;
  // The store outlives a call, so it is emptied here and at the end to keep one input's items out
  // of the next run.
  clear_attribute_store();
  const int32_t depths[3] = {1, 8, 24};
  const int32_t bits = depths[data[0] % 3];
  const int32_t side = data[1] & 1;
  // Taken from bit 1, independently of the side in bit 0, so the two may disagree.
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, (data[1] >> 1) & 1);
  // A tail shorter than seven bytes is ignored; with no whole item the loaders still run.
  for (size_t i = 2; i + 7 <= size; i += 7) {
    const uint8_t name = data[i], form = data[i + 1], bag = data[i + 2] % kBagCount;
    int32_t value = 0;
    std::memcpy(&value, data + i + 3, sizeof value);
    char key[128];
    const size_t plain = sizeof kPlain / sizeof kPlain[0], named = sizeof kNames / sizeof kNames[0];
    // The 11 plain and 26 patterned names share one index range: name byte 50 gives 50 % 37 = 13,
    // which is kNames[2], and form byte 3 makes it "CSkewDetect.gray.white_bkg_threshold".
    if (name % (plain + named) < plain) {
      std::snprintf(key, sizeof key, "%s", kPlain[name % (plain + named)]);
    } else {
      std::snprintf(key, sizeof key, kForms[form % 6], kNames[name % (plain + named) - plain]);
    }
    // Dividing by 7.0 gives fractional but always finite doubles.
    if (form & 0x80) {
      put_attribute_double(bag, key, kAttributeValue, value / 7.0);
    } else {
      // Bit 0x40 keeps the low byte, so -1 is stored as 255; otherwise negative and huge values go
      // in unchanged.
      put_attribute_int(bag, key, kAttributeValue, (form & 0x40) ? (value & 0xFF) : value);
    }
  }
  page_detect_settings settings;
  std::memset(&settings, 0, sizeof settings);
  if (load_page_detect_settings(kJobBag, bits, side, &settings) == 0) {
    // The ordering is not demanded of 1-bit pages.
    if (bits != 1) check_group(&settings.white_bkg_threshold);
    if (settings.use_image == 1) check_group(&settings.white_bkg_threshold_diff_image);
    // Whatever the items ask for, a successful 1-bit load must end with use_image 2.
    if (bits == 1 && settings.use_image != 2) std::abort();
  }
  page_detect_delta_settings delta;
  // Nothing is asserted about the deltas; this call only has to run without crashing.
  load_page_detect_delta_settings(kJobBag, bits == 24, &delta);
  clear_attribute_store();
  return 0;
}
