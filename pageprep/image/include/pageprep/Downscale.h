// Integer reductions of gray and colour images by block averaging, and the
// area-weighted change of the number of rows.
//
// Block averaging: each result sample is the rounded mean of an f x f block,
// (sum + f x f / 2) / (f x f). With the ceiling flag the partial blocks of
// the last column and row are averaged as well, (sum + n / 2) / n over their
// n pixels, except for f = 2, where a partial pair gives (a + b) >> 1 and the
// corner copies the last pixel; without it they are dropped. Factors 2, 3, 4
// and 6 have workers written out per factor and pixel size; the factor-2
// gray worker sums 16 result pixels per step with SSE2 (Downscale2Sse2.cpp).
// Cost: one read of every source byte.
//
// Formats: 8 bits with one sample, 24 bits with 3 samples, or 4-byte pixels
// (the 4th byte of a result pixel is not defined). The destination is
// created (what it held is freed); bits, samples and the reserved word come
// from the source, sizes and resolutions are divided by the factor.
// Results: 0, -1 out of memory, -9 a 1-bit source, a factor below 1 or
// another format.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

int32_t downscale_image(image_record source, int32_t factor, image_record* destination, int32_t ceiling);
int32_t downscale_image_by_2(image_record source, image_record* destination, int32_t ceiling);
int32_t downscale_image_by_3(image_record source, image_record* destination, int32_t ceiling);
int32_t downscale_image_by_4(image_record source, image_record* destination, int32_t ceiling);
int32_t downscale_image_by_6(image_record source, image_record* destination, int32_t ceiling);

// Result row i covers source rows i x H / N to (i + 1) x H / N in units of
// 1 / N row; each byte is (sum of weight x value + H / 2) / H. Same width
// and format; y_dpi becomes y_dpi x N / H. Meant for N <= H.
int32_t rescale_image_height(image_record source, int32_t new_height, image_record* destination);
