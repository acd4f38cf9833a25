// Row kernel of the colour-range mask for gray pages.
#pragma once

#include <cstdint>

namespace pageprep::detail {

// Writes `bytes` mask bytes from 8 x bytes gray samples: a bit (most
// significant first) is set where low <= sample <= high or sample == 0.
// Returns how many bytes it wrote (a multiple of 2; the caller does the rest).
int32_t mark_gray_range_bytes(const uint8_t* samples, int32_t bytes, uint8_t low, uint8_t high, uint8_t* out);

}  // namespace pageprep::detail
