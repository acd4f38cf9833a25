// The adaptive binarization filter as the bitonal conversion runs it: the
// library's filter (dither_threshold_to_bitonal), or on processors with
// AVX2 a form of the same rule that works 16 and 32 pixels at a time and
// fuses the steps of a row (ThresholdAvx2.cpp).
//
// The AVX2 form keeps the filter's arithmetic exactly: the gradient, the
// running column sums and the 5 x 5 activity in 16-bit lanes (all sums stay
// below 32,768), the 7 x 7 extremes as a vertical pass over the row and a
// horizontal pass per 32-pixel group that holds an active pixel, and the
// window threshold in 16-bit lanes (every product of it stays below
// 65,536 for strengths 0-255). It writes the same bits and activity bytes;
// a test holds it against the library's filter. Sources that are not
// 8-bit grey, narrow pages (below 64 columns or 7 rows), strengths outside
// 0-255 and processors without AVX2 take the library's filter.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

namespace pageprep::bitonal {

// dither_threshold_to_bitonal, by the fastest form the processor has.
int32_t threshold_to_bitonal(image_record source, image_record* destination, image_record* activity,
                             int32_t activity_threshold, int32_t fixed_threshold, int32_t strength);

// True when the processor runs the AVX2 form.
bool avx2_threshold_available();

// The AVX2 form itself (callers check avx2_threshold_available first);
// records it does not take are handed to the library's filter.
int32_t threshold_to_bitonal_avx2(image_record source, image_record* destination, image_record* activity,
                                  int32_t activity_threshold, int32_t fixed_threshold, int32_t strength);

// The edge pass's rule (fixed threshold 0) with its class image in one
// pass, on processors with AVX2: the rule's bits into destination and per
// pixel of `classes` 0 where the pixel is not active, 0xFF where it is and
// the rule left it white, 0x80 where the rule made it black; the first and
// last three rows 0 (what the activity bytes of threshold_to_bitonal and
// the edge pass's marking make of them). Returns 0 when done, 1 when the
// processor or the records (classes of the source's size, as wide and high
// as the destination) are not for it, so that the caller takes
// threshold_to_bitonal and marks the classes itself, or a negative code.
int32_t threshold_to_classes(image_record source, image_record* destination, image_record* classes,
                             int32_t activity_threshold, int32_t strength);

}  // namespace pageprep::bitonal
