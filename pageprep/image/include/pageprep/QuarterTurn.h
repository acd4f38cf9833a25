// Exact rotations of an image record by multiples of 90 degrees.
//
// Turns are counted counter-clockwise as seen on screen. With source width W
// and height H and D(x, y) the destination pixel:
//   1 quarter turn:  D(x, y) = S(W - 1 - y, x), size H x W
//   2 quarter turns: D(x, y) = S(W - 1 - x, H - 1 - y)
//   3 quarter turns: D(x, y) = S(y, H - 1 - x), size H x W
// The destination must be empty (no pixel block, no row array) and is
// created here; width, height and the resolutions are exchanged for odd
// counts. Formats: 1 bit (set bit white, most significant bit leftmost),
// 8 bits, and colour with 3 or 4 bytes a pixel (a 4th byte is carried along).
//
// How: gray turns move 16 x 16 blocks transposed in SSE2 registers, filling
// strips of 16 destination rows while sweeping the source rows; colour
// turns fill strips of 4 destination rows by 4 x 4 pixel blocks the same
// way. The source lines a strip reads stay in the second-level cache for
// the next strips, and each strip is written as sequential streams.
// Bitonal quarter turns transpose 8 x 8 bit blocks in a 64-bit register
// (three mask-and-shift steps) and skip blocks that are all white, since the
// destination starts white; the half turn reverses each row's bytes through
// a bit-reversal table and realigns the row. Cost: one read and one write of
// every pixel (bitonal: of every byte).
//
// Results: 0, -9 for a wrong format, count or a destination that is not
// empty, -1 when memory runs out.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

int32_t rotate_image_quarter_turns(image_record source, image_record* destination, int32_t count);
int32_t rotate_image_90(image_record source, image_record* destination);
int32_t rotate_image_180(image_record source, image_record* destination);
int32_t rotate_image_270(image_record source, image_record* destination);

// Bit workers of the three turns for 1-bit sources; same contract.
int32_t rotate_pixels_one_quarter(image_record source, image_record* destination);
int32_t rotate_pixels_half_turn(image_record source, image_record* destination);
int32_t rotate_pixels_three_quarters(image_record source, image_record* destination);

// Writes width and height (exchanged), both resolutions (exchanged) and
// bytes_per_row for the new width into the destination; nothing else.
void set_rotated_image_header(image_record source, image_record* destination);

// Shifts 1-bit row `row` left by n bits (1 to 7); the last pixel byte takes
// its right-hand bits from the next byte when the row has padding, else
// zeros. n = 0 does nothing; n > 7 (or negative) returns -2.
int32_t shift_bitonal_row_left(image_record* record, int32_t row, int32_t n);

// One 1-bit row to one byte a pixel: black 255, white 0.
void expand_bitonal_row(uint8_t* destination, const uint8_t* source_row, int32_t pixel_count);
