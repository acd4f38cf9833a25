// Square pixels for pages scanned with different horizontal and vertical
// resolutions, and the colour planes of the deskew driver.
//
// square_image_dpi stretches along the axis of the lower resolution until
// both equal the higher one, interpolating each output row (or column)
// linearly between the two source rows it falls between, with integer
// weights that add up to the lower resolution. 1-bit pages repeat rows
// instead (columns through a three-quarter turn and back).
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// 3 when the resolutions are equal (nothing done, out untouched); else 0
// with the new image in out, or a negative code (-1 out of memory, -9 a
// format or resolution that cannot be squared).
int32_t square_image_dpi(image_record image, image_record* out);
// Output row j = source row (j x Y) / X of a 1-bit image; -6 unless 1-bit,
// -3 unless the y resolution is below the x resolution.
int32_t replicate_rows_1bit(image_record image, image_record* out);

// Plane k (an existing 8-bit image of the same size) receives sample k.
// Returns 0, or -9 for planes that do not fit.
int32_t split_color_planes(image_record image, image_record* plane0, image_record* plane1, image_record* plane2);
// The three planes' values become the destination's first three samples.
int32_t interleave_planes(image_record plane0, image_record plane1, image_record plane2, image_record* destination);
// The same from half-size first and third planes (read at x / 2, y / 2,
// clamped to the half planes) and a full-size second plane.
int32_t interleave_planes_half(image_record half0, image_record plane1, image_record half2,
                               image_record* destination);
