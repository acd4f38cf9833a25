// Bit-exact copies of runs of 1-bit pixels that need not start on byte
// boundaries (border crop, deskew), and the paste of a whole image into a
// larger one (front/back merge).
//
// Runs are copied a destination byte at a time: each byte is formed from
// the two source bytes it straddles (shift_byte_pair) and merged under the
// mask of the run's bits, so destination bits outside the run keep their
// values. Only source bytes that hold bits of the run are read: a run that
// ends inside a byte never reads the byte after it.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// The eight bits that start s bits into the 16-bit sequence hi, lo.
uint8_t shift_byte_pair(uint8_t hi, uint8_t lo, int32_t shift);

// Copies `count` bits that start `offset` bits into the source (from the
// most significant bit of its first byte) to offset - shift bits into the
// destination. Valid: offset < 16, 0 <= shift <= 7, shift <= offset,
// count > 0 and, with shift 0, offset <= 7; otherwise -9 and nothing is
// written. With an offset of 8 or more the first source byte is not read.
int32_t copy_bit_run(const uint8_t* source, uint8_t* destination, int32_t offset, int32_t count, int32_t shift);

// Copies every row of the source into the destination at column x, row y.
// -9 unless the destination holds the source there (x, y >= 0) and has the
// source's samples, bits, resolutions and reserved word.
int32_t paste_image(image_record source, image_record* destination, int32_t x, int32_t y);
