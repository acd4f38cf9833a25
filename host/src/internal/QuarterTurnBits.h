// A quarter turn of a 1-bit raster (pixel x of a row in byte x / 8 under
// 0x80 >> (x % 8)), eight by eight pixels at a time: eight source rows'
// bytes at one column are one 64-bit word, transposed with three rounds of
// masked shifts (Hacker's Delight 7-3) into eight destination bytes. The
// pixels that no whole block holds (a partial last byte, the rows left over
// at one edge) are moved one at a time. Cost: about a dozen word operations
// per 64 pixels, against a test and a bit write per black pixel.
#pragma once

#include <cstdint>

namespace Tarn::detail {

// Turns the width x height source into the height x width destination
// (which must start white, its rows destinationStride bytes apart):
// clockwise (a source pixel (x, y) lands at (height - 1 - y, x)) or
// counter-clockwise (at (y, width - 1 - x)).
void TurnBitsQuarter(const unsigned char* source, uint32_t sourceStride, uint32_t width, uint32_t height,
                     unsigned char* destination, uint32_t destinationStride, bool clockwise);

}  // namespace Tarn::detail
