// Vector kernel of the gray quarter turns, kept apart from the pixel loops
// of QuarterTurn.cpp (QuarterTurnSse2.cpp).
#pragma once

#include <cstdint>

namespace pageprep::detail {

// dst[i][dst_col + j] = src[j][src_col + i] for i, j < 16: a 16 x 16 byte
// block transposed in registers (four rounds of interleaving).
void transpose_16x16_sse2(const uint8_t* const* src, int32_t src_col, uint8_t* const* dst, int32_t dst_col);

}  // namespace pageprep::detail
