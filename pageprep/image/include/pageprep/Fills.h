// Fills of rectangles and discs in any format, plainly or with random noise
// (for example when a punch hole or a blank page is filled with paper
// colour), and the comparison of two pixels.
//
// Colour bytes are in pixel byte order blue, green, red; gray images take
// one byte, 1-bit images white or black by the rule given with each fill.
// A noisy value for a base c and amplitude n is c + d clamped to 0 .. 255,
// with d one draw of the C library's generator, uniform in the range given
// with each fill.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// The rectangle clipped to the image: 1-bit white when red > 128, gray
// every byte red, colour blue, green, red.
void fill_rectangle(image_record* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t red,
                    uint8_t green, uint8_t blue);
// The same rectangle with noise; d uniform in -noise[k] .. noise[k]. On a
// colour image any zero noise value makes the fill plain and zeroes all
// three noise values in the caller's array.
void fill_rectangle_with_noise(image_record* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                               const uint8_t* colour, uint8_t* noise);
// The disc of radius diameter / 2 about (cx, cy), clipped; noise n > 0 draws
// d uniform in -n .. n - 1. 1-bit images: white when red is non-zero.
void fill_disc_with_noise(image_record* image, int32_t cx, int32_t cy, int32_t diameter, uint8_t red,
                          uint8_t green, uint8_t blue, uint8_t red_noise, uint8_t green_noise, uint8_t blue_noise);
// 1 equal, 2 every byte differs by less than the tolerance, 3 otherwise;
// samples 1 or 3, any other -1.
int32_t compare_pixels(int32_t samples, const uint8_t* a, const uint8_t* b, uint8_t tolerance);
