// The vector form of the colour to gray conversion of packed 3-byte pixels
// (GrayConversion.cpp keeps the rule and the portable loop).
#pragma once

#include <cstdint>

namespace pageprep::detail {

// Whether the processor runs gray_row_vector (SSSE3).
bool gray_row_vector_available();

// dst[x] = (wb b + wg g + wr r) / (wb + wg + wr) for pixels (b, g, r) of
// src, eight a step from the row's start while eight remain; answers the
// pixels done. Only for weights whose sum is 1, 10 or 16 and each at most
// 16 (the conversion's presets), else it does nothing and answers 0.
int32_t gray_row_vector(const uint8_t* src, uint8_t* dst, int32_t width, int32_t wb, int32_t wg, int32_t wr);

}  // namespace pageprep::detail
