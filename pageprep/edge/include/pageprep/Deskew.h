// The deskew module CSkwCorr and its three methods: it applies the page
// detection stored for the current side, cutting the page out of the scan
// and turning it upright into an image of rot_width x rot_height pixels.
//
// Methods, by the detection's deskew_type: 2 rotation with interpolation
// (gray and colour plane by plane with rotate_image_by_angle, bitonal
// through an 8-bit copy thresholded at 128), 1 a two-pass shear of whole
// pixels, anything else the cut (a translation). A rotation at an angle of
// exactly 0 with no shift is done by the cut, which copies the page as it
// is. In the fast colour mode (the default) the first and third colour
// planes are rotated at half resolution, and one plane is extracted at a
// time, so that a colour deskew holds the source, the result and at most two
// full-size planes at once.
//
// The fill outside the source is the scanner background's median, mapped
// once through the tone table when one is given; bitonal pages fill white.
// Results: 0, -1 lack of memory, -9 a format the primitives refuse.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/SettingsTable.h"
#include "pageprep/page_detect_results.h"

inline constexpr int32_t kDeskewCut = 0;
inline constexpr int32_t kDeskewShear = 1;
inline constexpr int32_t kDeskewRotation = 2;

struct deskew_settings {
  int32_t resample_method;  // 3 bicubic, anything else bilinear
  uint8_t tone_table[256];
  const uint8_t* tone_table_in_use;  // tone_table, or null
  int32_t fast_rotation;             // 1: planes 0 and 2 at half resolution
};

namespace CSkwCorr {
int32_t Rql_ProcessProc(int32_t bag);
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
// Reads the settings from the image bag for a page skewed by `angle`
// degrees; the angle thresholds choose the resample method.
int32_t Rql_LoadSettings(int32_t image_bag, double angle, deskew_settings* settings);
// Every key the deskew reads, for the list of known settings.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);
}  // namespace CSkwCorr

int32_t deskew_page(const deskew_settings& settings, image_record image, image_record* result,
                    page_skew_result skew, page_quad use_page, page_quad page, const uint8_t* background);
int32_t deskew_gray_or_color(const deskew_settings& settings, int32_t deskew_type, const uint8_t* fill,
                             image_record image, image_record* result, page_skew_result skew, page_quad use_page);
int32_t deskew_bitonal(const deskew_settings& settings, int32_t deskew_type, image_record image,
                       image_record* result, page_skew_result skew, page_quad use_page);
int32_t rotate_page_planes(const deskew_settings& settings, image_record image, image_record* result,
                           page_skew_result skew, page_quad use_page, const uint8_t* fill);

// The cut and the shear (DeskewCutShear.cpp). The gray and colour forms
// allocate the result; the bitonal forms fill the caller's result.
int32_t cut_gray_or_color(const deskew_settings& settings, const uint8_t* fill, image_record image,
                          image_record* result, page_skew_result skew);
int32_t cut_bitonal(image_record image, image_record* result, page_skew_result skew);
int32_t shear_gray_or_color(image_record image, image_record* result, page_skew_result skew, page_quad use_page);
int32_t shear_bitonal(image_record image, image_record* result, page_skew_result skew, page_quad use_page);
