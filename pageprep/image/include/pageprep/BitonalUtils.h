// Small operations on 1-bit images: run measurement, black counts and
// painting spans of rows.
//
// Runs are measured through per-byte tables (the run of set or clear bits
// of a byte from a bit position), whole white or black bytes at a time.
// In 1-bit rows the most significant bit is the leftmost pixel and a set
// bit is white.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// The number of consecutive pixels of the colour of pixel (x, y), from x up
// to min(limit, width) (exclusive); *colour receives the pixel's bit masked
// in place (0 black, non-zero white). 0 when x >= width.
int32_t measure_bitonal_run(image_record image, int32_t y, int32_t x, int32_t limit, uint8_t* colour);
// The same for gray images (dark below the threshold: colour 0, else 255)
// and colour images (on the green byte); 1-bit images as above; images of
// 2 to 7 bits per pixel give 1.
int32_t measure_run(image_record image, int32_t y, int32_t x, int32_t limit, uint8_t* colour, uint8_t threshold);

// table[v] = the number of clear (black) bits of v.
void build_black_count_table(uint8_t* table);
// Clear bits in the whole bytes of rows first_row .. last_row and byte
// columns first_byte .. last_byte (inclusive); 0 when first_row > last_row.
int32_t count_black_pixels_in_rect(image_record image, int32_t first_row, int32_t first_byte, int32_t last_row,
                                   int32_t last_byte);

// Pixels x0 .. x1 (inclusive) of row y become white.
void set_row_bits(image_record* image, int32_t y, int32_t x0, int32_t x1);
// The rectangle, each coordinate clamped into the image, becomes white
// (flag non-zero) or black.
void fill_bitonal_rect(image_record* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t white);
