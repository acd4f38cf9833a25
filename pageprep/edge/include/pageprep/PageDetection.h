// The detection driver that the page detection module CSkwDet runs once per
// sheet, for one side or for both sides together, and the module entry.
//
// Per side the page is searched on the scan itself: a 1-bit scan by the
// bitonal side search, a gray or colour scan by the gray/colour side search
// against the background model of its corners ("CSkewDetect.use_image" 0,
// the default), on its neighbour-difference image (1) or on its bitonal
// form (2). With "auto_deskew_content" the page content gives the angle
// where the edges gave none. A duplex sheet is detected in one call and
// its two findings reconciled. The final rotation is the detected angle
// (with auto_deskew) plus the requested rotation; sides found with too
// little confidence, or all of them when auto_crop is off, are cut at the
// image border instead. Last come the scanner background around the page
// and the paper colour.
//
// A 1-bit working image has its streak columns (thin dark lines through the
// whole page on a white background) masked before the search.
//
// The gray and colour search stretches the scan itself only when it is to
// be deskewed or cropped; its diagnostics pictures follow the image bag's
// "CSkewDetect.write_edge_diagnostics.Bool" (EdgeDiagnostics.h).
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
