// Pixel-level refinement of the picture mask. The mask is painted in whole
// blocks, so its edges are off by up to a block size B; every left, right,
// upper and lower edge of a black area is moved onto the page's boundary
// between background colours and other colours, within B pixels:
//  - at a run's start: when the page pixel there is a background colour,
//    the run's pixels are whitened forwards while they stay background (at
//    most B pixels); otherwise the pixels before the run are blackened
//    backwards while they are not background (at most B - 1 pixels; the
//    pixel B before the run, and pixel 0, are never reached);
//  - at a run's end likewise, mirrored.
// Rows are walked first; the columns are walked as the rows of the mask
// turned a quarter (turned row r, column c is page pixel (width - 1 - r,
// c)), which is then turned back. Background is looked up per colour cell.
//
// Cost: one run walk of every mask row in both directions plus two
// quarter turns of the 1-bit mask; page pixels are read near edges only.
#pragma once

#include <cstdint>

#include "pictures/PictureTypes.h"

namespace pageprep::pictures {

// 0, or the negative code of a quarter turn (the mask is then left as the
// row pass made it, or freed when the turn back failed).
int32_t refine_picture_mask_edges(image_record page, const int32_t* labels, image_record* mask, int32_t block,
                                  const int32_t* background, int32_t count);

}  // namespace pageprep::pictures
