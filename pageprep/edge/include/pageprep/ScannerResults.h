// The page-detection attributes that a scanner with its own deskew and crop
// would leave (corners and document size in 1/1200 inch, the skew angle in
// hundredths of a degree), and the scanner-background statistics of a side,
// written to and read from a side bag. Used by save_page_detect_results and
// load_page_detect_results.
#pragma once

#include <cstdint>

#include "pageprep/page_detect_results.h"

namespace CSkwDet {
// -108 for bag 0; else 0 or the first negative store result.
int32_t Rql_SaveScannerResults(int32_t bag, const page_detect_results& results, int32_t x_dpi, int32_t y_dpi);
// Bitdepth, num, is_black, then min, median and max as blue, green, red.
int32_t Rql_SaveScannerBkgInfo(int32_t bag, scanner_bkg_info info);
// The same keys in the order bitdepth, num, is_black, min, median, max; a
// missing key keeps the field's current value.
int32_t Rql_LoadScannerBkgInfo(int32_t bag, scanner_bkg_info* info);
}  // namespace CSkwDet

// (integer coordinate) x 1200 / dpi: the double truncated toward zero, then
// integer division; 0 for a resolution below 1.
int32_t to_1200ths_of_inch(double coordinate, int32_t dpi);
