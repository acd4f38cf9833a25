// What the operator says of the backing the sheets were scanned on, and
// what the page detection makes of a scan that does not show it.
//
// "CSkewDetect.scan_backing" (job bag, default 0) tells the detection which
// backing to expect: 0 any (the page is searched on whatever surrounds it),
// 1 a dark backing, 2 a light one. On a light backing the whole scan is the
// page, straightened by its text, and the deskew cuts it to the sheet only
// where the sheet's edge is plain (SheetEdges.h). The page search takes whatever differs from the
// backing around it for the sheet's edge; on a scan whose surround is as
// light as its paper that is the block of print, and cutting to it cuts
// into the content. So with a dark backing expected, a grey or colour scan
// whose border shows none is kept whole: no search, the whole scan is the
// page, straightened by the angle of its text lines, and the side gets the
// warning kScanBackingWarning, which the page call returns with its
// messages.
//
// The border test looks at a band of 1/25 inch (at least 4 pixels) along
// the four edges of the scan, every fourth pixel along it, and counts the
// samples darker than the middle level (for colour, all three channels
// darker); a dark backing shows when at least a quarter of them are. A
// sheet placed on a dark backing leaves more than that of the backing
// around it even where it runs off one edge, and a light backing or a
// paper-white surround shows none. Cost: one pass over the border band.
#pragma once

#include <cstdint>

#include "pageprep/SharedSettingKeys.h"
#include "pageprep/image_record.h"
#include "pageprep/page_detect_settings.h"

inline constexpr const char* kScanBackingKey = "CSkewDetect.scan_backing";
inline constexpr int32_t kAnyBacking = 0;
inline constexpr int32_t kDarkBacking = 1;
inline constexpr int32_t kLightBacking = 2;

// The page detection's warning, left under kSideWarningKey of the side bag.
inline constexpr const char* kScanBackingWarning = "no dark backing found: page kept whole";

// Whether the border of a grey or colour scan shows a dark backing (a
// 1-bit scan, which keeps no level, always counts as showing one).
bool shows_dark_backing(const image_record& image);

// The settings of a side kept whole: no search, the whole scan is the page,
// and with a deskew asked for, its angle comes from the content alone.
void keep_scan_whole(page_detect_settings* s);
