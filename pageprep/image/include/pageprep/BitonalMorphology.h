// 3 x 3 dilation and erosion of black in 1-bit images, a byte at a time:
// a row's black mask spread one pixel left and right (shifts across byte
// boundaries) is cleared into the three rows around it, or a row's white
// neighbourhood mask is set into it.
//
// With no destination, or the destination equal to the source, the result
// replaces the source. With a separate destination its current content is
// changed in place (dilation adds black, erosion adds white), so the caller
// fills it first. Results: 0, -1 when a work image cannot be allocated, -9
// for records that are not 1-bit.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// Every black pixel in rows 1 .. H - 2 blackens its 3 x 3 neighbourhood;
// black pixels in rows 0 and H - 1 spread nothing (and vanish when the
// result replaces the source). Bits beyond the width of each source row are
// set white first.
int32_t dilate_black_3x3(image_record* source, image_record* destination);
// In rows 1 .. H - 2 a black pixel with a white neighbour turns white;
// missing left neighbours of column 0 count as black, the right neighbour
// of the last pixel is the row's first padding bit (white past the last
// byte). Rows 0 and H - 1 are not changed.
int32_t erode_black_3x3(image_record* source, image_record* destination);
