// Scanner background inside the page: the detection module (CSBkgDet), run
// after the deskew, marks for each side the pixels that have the colour of
// the dark scanner backing that the page detection measured (torn corners,
// deskew wedges, an edge the crop left) in a 1-bit mask stored as
// "CSBkgDet.Scanner_Bkg_Fill_Mask.Image" in the side bag; the fill module
// (CSBkgFil), run after the bitonal conversion, paints the masked pixels of
// the current side with white, black, the page colour or a set colour.
//
// The mask is built by build_color_range_mask: pixels whose channels lie in
// a range around the backing's statistics, kept where they reach the image
// frame, grown by the fill distance. A side is left without a mask when its
// backing is light, when the first side is 1-bit, and when the page
// detection gave no background samples (nothing is known of the backing, and
// dark content at the border must not be painted over).
// Cost: that of the mask builder, a few passes over the page.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/SettingsTable.h"

#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"

inline constexpr int32_t kGammaTableSize = 256;

struct scanner_bkg_detect_settings {
  int32_t Protect_Pictures = 0;
  int32_t Do_Contour = 1;
  int32_t Scanner_Bkg_Diff = 32;
  int32_t Scanner_Bkg_Fill_Dist = 8;
  int32_t Scanner_Bkg_Picture_Reject_Coe = 225;
  int32_t has_gamma = 0;
  uint8_t gamma[kGammaTableSize] = {};
};

struct scanner_bkg_fill_settings {
  int32_t Fill_Type = 3;
  uint8_t page_red = 255, page_green = 255, page_blue = 255, page_gray = 255;
  uint8_t fill_red = 255, fill_green = 255, fill_blue = 255, fill_gray = 255;
  int32_t has_gamma = 0;
  uint8_t gamma[kGammaTableSize] = {};
};

namespace CSBkgDet {
int32_t Rql_ProcessProc(int32_t bag);
int32_t Rql_LoadSettings(int32_t image_bag, scanner_bkg_detect_settings* settings);
// Adds the infos of every key the detection and the fill read.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);
}  // namespace CSBkgDet

namespace CSBkgFil {
int32_t Rql_ProcessProc(int32_t bag);
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
int32_t Rql_LoadSettings(int32_t image_bag, scanner_bkg_fill_settings* settings);
}  // namespace CSBkgFil

// The colour range [low, high] that the mask of a side takes, per channel of
// the image (one for gray); false when the side gets no mask (no samples or
// a light backing).
bool scanner_bkg_range(const scanner_bkg_detect_settings& settings, const image_record& image,
                       const scanner_bkg_info& info, uint8_t low[3], uint8_t high[3]);

int32_t build_scanner_bkg_masks(int32_t two_sides, scanner_bkg_detect_settings settings1, image_record* image1,
                                scanner_bkg_info info1, image_record* mask1, scanner_bkg_detect_settings settings2,
                                image_record* image2, scanner_bkg_info info2, image_record* mask2);

// 0, -3 resolution of 0 or less, -4 empty image, -5 rows shorter than the width.
int32_t fill_scanner_background(scanner_bkg_fill_settings settings, image_record mask, image_record* image);
