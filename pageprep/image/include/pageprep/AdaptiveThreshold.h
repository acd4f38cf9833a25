// The adaptive binarization filter: a gray page to a 1-bit page, deciding
// pixel by pixel between a fixed threshold (flat areas) and one drawn from
// the local darkest and brightest values (areas with edges, such as text).
//
// How: the gradient G = (|Sh| + |Sv|) >> 1 of 3 x 3 Sobel sums over pixel
// values with the lowest bit cleared; the activity S = the sum of G over the
// 5 x 5 window, kept as running sums (each row adds the entering gradient
// row to the column sums and subtracts the leaving one). A pixel in rows
// 3 .. H - 4 and columns 3 .. W - 4 is active when S > 2A; an active pixel
// with the 7 x 7 minimum mn and maximum mx is white when
// p > mn + ((mn - mn K / 128 + K) (mx - mn)) / 256, any other pixel when
// p > F. The three top and bottom rows always use F.
//
// Forms: the plain form does one pixel at a time; the vector form (SSE2,
// AdaptiveThresholdSse2.cpp) does the gradient, the column sums and the
// activity 8 pixels at a time and the decisions 16 at a time, with the same
// arithmetic in 16-bit lanes, so both give the same bits. The vector form
// runs when the processor flags (set at the start of every call) report
// the extended or plain multimedia instructions. Cost: a fixed number of
// operations a pixel; the 7 x 7 extremes are computed as a vertical then a
// horizontal pass per 16-pixel group that holds an active pixel.
//
// A 3-sample colour source uses the window rule on whole pixels instead
// (into a 3-sample destination): an active pixel becomes the pixel of the
// smallest first byte in its 7 x 7 window when its first byte is below
// (mn + mx) / 2, else the pixel of the largest (first in row order on
// ties); inactive pixels and the border rows are copied.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// Writes min(source width, destination width) pixels of each row of the
// existing destination. With an activity image (8-bit, the source's size)
// rows 3 .. H - 4 receive the activity map (255 active, 0 inactive).
// Returns 0, or -9 for unsuitable records or when a work row cannot be had.
int32_t dither_threshold_to_bitonal(image_record source, image_record* destination, image_record* activity,
                                    int32_t activity_threshold, int32_t fixed_threshold, int32_t strength);
