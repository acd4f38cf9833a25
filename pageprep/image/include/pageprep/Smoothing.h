// 3 x 3 binomial smoothing (weights 1 2 1 / 2 4 2 / 1 2 1) of gray and
// colour images, in the two forms that the processor check selects.
//
// Two-pass form (8-bit images at least 16 pixels wide on processors with
// MMX, which is every processor this library runs on): with E = 8 x
// (bytes_per_row / 8), rows 0 and H - 1 are copied; in rows 1 .. H - 2 the
// vertical pass V(x) = (S(x, y - 1) + 2 S(x, y) + S(x, y + 1)) >> 2 for
// x < E, then the horizontal pass (V(x - 1) + 2 V(x) + V(x + 1)) >> 2 for
// 1 <= x <= E - 2, while x = 0 and x = E - 1 keep V. Last, pixel W - 1 (when
// bytes_per_row is a multiple of 8) or pixels E .. W - 1 are copied from
// the source. The SSE2 kernels (SmoothingSse2.cpp) do 16 pixels a step and
// give the same bytes as the plain two-pass rule, which stays the reference.
//
// One-pass form (colour images on their first three bytes, and 8-bit
// images narrower than 16 pixels): for 2 <= x <= W - 3 and 2 <= y <= H - 3
// the weighted 3 x 3 sum / 16 (truncated); the two outermost rows and
// columns on every side are copied; its SSE2 kernel sums 8 bytes a step
// (the 4th byte of 4-byte pixels, whose value is open there, is smoothed
// along). Cost: one pass of a few operations a byte for either form.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// The destination must exist with the source's format. Returns 0, -9 for a
// 1-bit source or another format, -1 when work rows cannot be allocated.
int32_t smooth_image_3x3(image_record source, image_record* destination);
