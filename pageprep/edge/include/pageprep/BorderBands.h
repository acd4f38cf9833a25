// The border bands of the 1-bit image that the side search works on when a
// gray or colour page is searched through its binarized form.
//
// paint_offset_margins paints the offset margins (pixels) of a 1-bit image:
// the first offsets.top and last offsets.bottom rows byte-wise with `value`,
// then the first offsets.left and last offsets.right pixels of every row
// black when value < 128, else white.
//
// mark_border_band_content marks black, in the 1-bit image, every pixel of
// the quarter-inch bands along the four sides (inside the offsets) whose
// source pixel is not scanner background by the original background
// thresholds: page content that runs into the border then reads as page to
// the side search. 8-bit sources test the first threshold byte, 24-bit
// sources blue, green and red each; other depths are left alone.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"
#include "pageprep/page_detect_settings.h"

void paint_offset_margins(image_record* bitonal, const page_detect_settings& settings, uint8_t value);
void mark_border_band_content(const page_detect_settings& settings, const image_record& source,
                              image_record* bitonal);
