// Row kernels of the edge image, in the plain and the SSE2 form with
// identical bytes (EdgeFilterSse2.cpp): one row's bytes of pixels 1 .. w - 2,
// pixels `step` bytes apart (1, 3 or 4), channel bounds per channel (a 4th
// byte of 4-byte pixels is computed with bounds 0 and 255; its value is
// open).
#pragma once

#include <cstdint>

namespace pageprep::detail {

void edge_row_plain(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int32_t w,
                    int32_t step, const uint8_t* low, const uint8_t* high);
void edge_row_sse2(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int32_t w,
                   int32_t step, const uint8_t* low, const uint8_t* high);

}  // namespace pageprep::detail
