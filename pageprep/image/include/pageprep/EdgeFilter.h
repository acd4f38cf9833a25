// The edge (difference) image of gray and colour pages.
//
// For rows 1 .. H - 2 and, in each, the bytes of the second to the
// second-last pixel, with c the byte and L, R, U, D the same byte of the
// left, right, upper and lower pixel: d = max(|c - L|, |c - R|, |c - U|,
// |c - D|, c - high[k], low[k] - c) (negative terms count as 0) for channel
// k, and the result byte is 255 - d. A 4th byte of 4-byte pixels is
// skipped. Row 0, row H - 1 and the first and last pixel of each row are
// not computed (their content is open). Cost: one pass, a few operations a
// byte; the loops are written per pixel size so that the compiler can keep
// them branch-free.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// Creates the destination in the source's format (what it held is freed).
// low and high hold one byte per channel (bits per pixel / 8 entries).
// Returns 0, -6 for a 1-bit source, -9 for another unusable record, -1
// when the destination cannot be allocated.
int32_t neighbour_difference_filter(image_record source, const uint8_t* low, const uint8_t* high,
                                    image_record* destination);
