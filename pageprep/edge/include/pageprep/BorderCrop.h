// The border crop module CBrdCrop: cuts a fixed margin off every edge of the
// current side (when deskew by the page edges, crop and edge cleanup are all
// asked for and the scanner has not cleaned the edges itself), cuts out the
// host's manual clip rectangle ("Nivra.ManualClip.*"), or both (the clip
// moved in by the margin).
//
// A clip is accepted when 0 <= left < right <= width and 0 <= top < bottom
// <= height (right and bottom exclusive); right and bottom are left + width
// and top + height computed in 64 bits, since the settings are outside
// input. Results: 0 (also when nothing is cut, the result left empty), -3
// no resolution, -4 no size, -5 rows too short for the width, -9 a clip
// outside the image, -10 a failed bit copy, -1 lack of memory.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/SettingsTable.h"

#include "pageprep/image_record.h"

struct border_crop_settings {
  int32_t auto_crop_active;
  int32_t prorate_for_dpi;
  int32_t crop_distance;
  int32_t manual_clip;
  int32_t clip_left;
  int32_t clip_right;
  int32_t clip_top;
  int32_t clip_bottom;
};

namespace CBrdCrop {
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
// 1 in *decision exactly when "auto_deskew", "auto_deskew_edges" (default
// 1), "auto_crop" and "EdgeCleanup.enable" are 1 and
// "QvxScsi.Edge.Cleanup.Complete" is 0.
int32_t GetEdgeCleanupFlags(int32_t image_bag, int32_t ui_bag, int32_t* decision);
int32_t Rql_LoadSettings(int32_t bag, border_crop_settings* settings);
// Adds the infos of every key the loader and the switch read.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);
}  // namespace CBrdCrop

int32_t crop_border(border_crop_settings settings, image_record image, image_record* result);
// 1 when the image exceeds one inch plus both margins in each direction.
int32_t border_crop_fits(border_crop_settings settings, image_record image);
// The margin in pixels: crop_distance, prorated by x dpi / 200 when asked.
int32_t border_crop_distance(border_crop_settings settings, image_record image);
