// Reductions and enlargements of 1-bit images by 2 and 4.
//
// All work a byte at a time through 256-entry tables (even-pixel selection,
// pixel doubling and quadrupling) and, for the 2 x 2 majority reduction, a
// 65,536-entry table indexed by the two source bytes of a row pair that
// yields 4 result pixels. Enlarged rows are built once and copied into the
// rows below. Tables are built on first use.
//
// Results: 0, -1 out of memory, -9 a source that is not 1-bit (except for
// reduce_bitonal_by_2, which does not check) or an unsuitable destination.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// W / 2 x H / 2, resolutions halved: result (x, y) = source (2x, 2y).
int32_t subsample_bitonal_by_2(image_record source, image_record* destination);
// W / 2 x H / 2: black when at least 2 of the 4 source pixels are black.
int32_t reduce_bitonal_by_2(image_record source, image_record* destination);
// 2W x 2H, resolutions doubled. A destination that already holds pixels is
// filled in place when it is 1-bit, at least 2W x 2H, with resolutions at
// least twice the source's and the same reserved word; otherwise -9.
int32_t upscale_bitonal_by_2(image_record source, image_record* destination);
// 4W x 4H, resolutions times 4; always creates the destination.
int32_t upscale_bitonal_by_4(image_record source, image_record* destination);
