// Quarter turns of 1-bit rasters; see QuarterTurnBits.h.
#include "internal/QuarterTurnBits.h"

#include <cstddef>

namespace Tarn::detail {
namespace {

// Byte k of the word (k = 0 the highest) is row k, its highest bit column
// 0; afterwards byte c is column c, its highest bit row 0.
uint64_t Transpose8(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x = x ^ t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x = x ^ t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  return x ^ t ^ (t << 28);
}

bool Bit(const unsigned char* row, uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
void SetBit(unsigned char* row, uint32_t x) {
  row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80u >> (x & 7)));
}

}  // namespace

void TurnBitsQuarter(const unsigned char* source, uint32_t sourceStride, uint32_t width, uint32_t height,
                     unsigned char* destination, uint32_t destinationStride, bool clockwise) {
  auto put = [&](uint32_t sx, uint32_t sy) {
    if (clockwise) SetBit(destination + size_t(sx) * destinationStride, height - 1 - sy);
    else SetBit(destination + size_t(width - 1 - sx) * destinationStride, sy);
  };
  const uint32_t wholeBytes = width / 8;
  // Blocks of eight source rows that land on whole destination bytes:
  // clockwise, row y goes to column height - 1 - y, so the blocks start at
  // height % 8; counter-clockwise they start at row 0.
  const uint32_t first = clockwise ? height % 8 : 0;
  const uint32_t blocks = (height - first) / 8;
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint32_t sy = first + 8 * b;
    // Clockwise the destination byte's highest bit is the block's last row.
    const uint32_t byte = clockwise ? (height - 1 - sy - 7) / 8 : sy / 8;
    for (uint32_t bx = 0; bx < wholeBytes; ++bx) {
      uint64_t word = 0;
      for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t row = clockwise ? sy + 7 - k : sy + k;
        word = word << 8 | source[size_t(row) * sourceStride + bx];
      }
      if (word == 0) continue;  // white stays white
      word = Transpose8(word);
      for (uint32_t c = 0; c < 8; ++c) {
        const uint32_t sx = 8 * bx + c;
        const uint32_t y = clockwise ? sx : width - 1 - sx;
        destination[size_t(y) * destinationStride + byte] = static_cast<unsigned char>(word >> (8 * (7 - c)));
      }
    }
  }
  // The rest one pixel at a time: the partial last byte of every row, and
  // the rows outside the blocks.
  const uint32_t blockEnd = first + 8 * blocks;
  for (uint32_t sy = 0; sy < height; ++sy) {
    const unsigned char* row = source + size_t(sy) * sourceStride;
    const bool inBlock = sy >= first && sy < blockEnd;
    for (uint32_t sx = inBlock ? wholeBytes * 8 : 0; sx < width; ++sx)
      if (Bit(row, sx)) put(sx, sy);
  }
}

}  // namespace Tarn::detail
