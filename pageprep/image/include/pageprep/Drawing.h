// Lines and markers drawn into debug pictures.
//
// 1-bit images: a red value below 128 draws black, else white. Gray images
// take the red value in their one byte a pixel. Colour images take blue,
// green, red in the first three bytes of the pixel (pixels
// samples_per_pixel bytes apart). Points outside the image are skipped.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// For x from max(x_from, 0) to min(x_to, width), both truncated, excluding
// the end: (x, a x + b truncated) when that row is inside. With the dotted
// flag 1 also every fourth x from 0 up to the start and from the end up to
// the width.
void draw_line_by_x(image_record* image, double a, double b, double x_from, double x_to, uint8_t red,
                    uint8_t green, uint8_t blue, int32_t dotted);
// The same with x and y exchanged: (a y + b, y).
void draw_line_by_y(image_record* image, double a, double b, double y_from, double y_to, uint8_t red,
                    uint8_t green, uint8_t blue, int32_t dotted);
// The square cx - half .. cx + half by cy - half .. cy + half, clipped.
void draw_square_marker(image_record* image, int32_t cx, int32_t cy, int32_t half, uint8_t red, uint8_t green,
                        uint8_t blue);
