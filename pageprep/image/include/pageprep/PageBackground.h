// The colour of the paper inside a detected page quadrilateral.
//
// Every step-th pixel of every step-th row inside the quadrilateral, moved
// inwards by a margin, goes into a coarse histogram (bins^3 cells for
// colour, bins cells for gray) and three 256-entry channel histograms. The
// most populated coarse cell (the darkest cell excluded) gives a first
// estimate at its centre; each channel is then refined to the median of
// its histogram within 1.5 cells of that estimate. A bitonal page is white
// unless black samples are in the majority, judged from one bit per
// sampled byte. Cost: one read per sampled pixel plus bins^3 cells.
#pragma once

#include <cstdint>

#include "pageprep/PageGeometryTypes.h"
#include "pageprep/image_record.h"

// margin_factor: the border left out, in pixels at 300 dpi; step: the
// sampling distance; bins: histogram cells per channel; colour out: blue,
// green, red (all equal for gray and bitonal pages). Returns 0, or -1 when
// the histogram cannot be allocated or the image is neither 1, 8 nor 24
// bits per pixel.
int32_t estimate_page_background_color(image_record image, page_quad quad, int32_t margin_factor, int32_t step,
                                       int32_t bins, uint8_t* colour);
