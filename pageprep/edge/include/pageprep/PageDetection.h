// The detection driver that the page detection module CSkwDet runs once per
// sheet, for one side or for both sides together, and the module entry.
//
// Per side: the working image is the scan itself when it is 1-bit, or its
// bitonal form when "CSkewDetect.use_image" is 2; on it the bitonal side
// search finds the page rectangle and its angle. The final rotation is the
// detected angle (with auto_deskew) plus the requested rotation; the box
// that deskew and crop use holds the page's edge points when auto_crop is
// set, else the whole image. The search on the gray or colour page itself
// is not here yet: such a side reports no page (found 0, angle 0,
// confidence 0), so that it is only turned by a requested rotation.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"
#include "pageprep/page_detect_settings.h"

// Image checks before anything is touched: 0 dpi -3, a size of 0 or less -4,
// a row size too small for the width -5.
inline constexpr int32_t kDetectNoResolution = -3;
inline constexpr int32_t kDetectBadSize = -4;
inline constexpr int32_t kDetectShortRows = -5;

int32_t check_detection_image(const image_record& image);

// Detects one side (two_sided 0) or both (1; side 1 is the front). Returns 0
// or the first negative result.
int32_t run_page_detection(int32_t two_sided, page_detect_settings settings_1, image_record* image_1,
                           page_detect_results* results_1, page_detect_settings settings_2, image_record* image_2,
                           page_detect_results* results_2);

// Crop confidences of the four sides from the fitted rectangle's side
// percentages; a window of less than one step gives 0.
int32_t crop_confidence_from_extent(int32_t supporting, int32_t extent, int32_t step);

namespace CSkwDet {
int32_t Rql_ProcessProc(int32_t bag);
}  // namespace CSkwDet
