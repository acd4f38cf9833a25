// Colour to 8-bit gray by integer channel weights.
//
// Each gray pixel is (wB x b0 + wG x b1 + wR x b2) / (wB + wG + wR), integer
// division, b0..b2 the blue, green and red bytes. The weight triples that
// the callers use have fast paths that give the same values without a
// division: (1,0,0), (0,1,0), (0,0,1) copy one byte, (1,7,2) divides by the
// constant 10, (2,11,3) and (4,7,5) shift right by 4. Cost: one pass.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// The destination must exist with the source's width, height, resolutions
// and reserved word, one sample and 8 bits, else -9. A one-sample source is
// copied (its format must equal the destination's, else -9); a source with
// another sample count than 1, 3 or 4 gives 0 and writes nothing.
int32_t convert_color_to_gray(int32_t weight_blue, int32_t weight_green, int32_t weight_red,
                              image_record source, image_record* destination);
