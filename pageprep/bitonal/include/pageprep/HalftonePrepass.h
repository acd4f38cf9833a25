// The halftone smoothing pre-pass of the bitonal conversion: printed
// halftones (screened pictures, shaded boxes) would turn into noisy dot
// patterns when thresholded, so the blocks of 8 x 8 pixels that carry a
// dense dot texture are found, grown into coherent areas, and a copy of the
// page is smoothed there with the 3 x 3 binomial filter before the main
// path sees it.
//
// Texture: a block counts its rising transitions across its own middle
// level (horizontal and vertical neighbour pairs whose second value is
// above the middle, the first at or below it, and more than 12 levels
// apart); 25 or more make it a strong block, 15 or more a weak one. Areas:
// the weak components that touch a strong component more than 3 blocks
// wide or high become the halftone mask, which is grown twice and shrunk
// once by a block, cleaned of areas and filled of holes smaller than about
// half an inch. The masks hold one pixel per block (one eighth of the page
// in each direction), so the morphology and the components cost little.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// Smooths *copy (the page's format) inside the halftone areas of `page`.
// Returns 0 or the negative code of a failed mask allocation (the copy is
// then unchanged); failures of the two steps do not stop it.
int32_t smooth_halftone_areas(image_record page, image_record* copy);
// Both masks ((W + 7) / 8 x (H + 7) / 8, 1-bit) filled white, then black at
// the strong and at the weak blocks.
void detect_halftone_blocks(image_record page, image_record* strong, image_record* weak);
// Turns the strong mask into the final halftone mask; 0 or the first
// negative code of the component and morphology steps.
int32_t refine_halftone_mask(image_record* strong, image_record weak);
