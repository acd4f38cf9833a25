// The front and back merge module CMergeFB: puts the two sides of a sheet
// side by side or one above the other on one new page, each in a frame, on
// a background of the fill colour. The merged page replaces the front's
// "Image"; the back keeps its own and is marked "Sides.Merged". Sides that
// do not fit the largest paper ("Merge.Max.Paper.Size", default 9.8 x 13.9
// inches) upright or turned are not merged.
//
// Layout (merge_type): 0 automatic (side by side exactly when that page has
// the smaller width plus height), 1 side by side front left, 2 stacked front
// on top, 3 side by side back left, 4 stacked back on top; any other value
// is refused with -9 and both images stay.
// Results: 0, -9 different formats or a bad type, -68 an unknown paper
// code, -1 lack of memory.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/SettingsTable.h"

#include "pageprep/image_record.h"

// Colours: red, green, blue, gray, bitonal.
struct merge_settings {
  int32_t merge_type;
  int32_t outer_gap;
  int32_t inner_gap;
  int32_t do_frame;
  int32_t outer_frame;
  int32_t inner_frame;
  uint8_t frame_color[5];
  uint8_t fill_color[5];
  int32_t prorate_by_dpi;
  double max_paper_width;  // inches
  double max_paper_height;
};

inline constexpr int32_t kUnknownPaperSize = -68;

namespace CMergeFB {
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
int32_t Rql_LoadSettings(int32_t bag, merge_settings* settings);
// Adds the infos of every key the loader and the switch read.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);
// Inches of a paper code; -68 for a code not in the table.
int32_t GetPaperSize(int32_t code, double* width, double* height);
}  // namespace CMergeFB

int32_t merge_sides(const merge_settings& settings, image_record front, image_record back, image_record* result);
// 1 when the image fits the paper upright or turned.
int32_t merge_side_fits(const merge_settings& settings, const image_record& image);
