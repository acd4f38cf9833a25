// Row kernels of the two-pass 3 x 3 smoothing, in the plain and the SSE2
// form with identical results (SmoothingSse2.cpp).
#pragma once

#include <cstdint>

namespace pageprep::detail {

// v[x] = (up[x] + 2 mid[x] + down[x]) >> 2 for x < n.
void smooth_vertical_plain(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* v, int32_t n);
void smooth_vertical_sse2(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* v, int32_t n);
// out[x] = (v[x - 1] + 2 v[x] + v[x + 1]) >> 2 for 1 <= x <= n - 2; out[0]
// and out[n - 1] = v.
void smooth_horizontal_plain(const uint8_t* v, uint8_t* out, int32_t n);
void smooth_horizontal_sse2(const uint8_t* v, uint8_t* out, int32_t n);

// The two-pass form of the whole image with the chosen kernels.
int32_t smooth_two_pass_with(bool vector_form, const uint8_t* const* rows, uint8_t* const* out_rows, int32_t w,
                             int32_t h, int32_t bytes_per_row);

// One row of the one-pass form: pixels 2 .. w - 3 of row `row`, pixels
// `step` bytes apart (1, 3 or 4; with 4 the 4th byte is left as it is by
// the plain form and computed by the vector form, its value is open).
// sums holds at least w x step + 16 entries.
void smooth_one_pass_row_plain(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int32_t w,
                               int32_t step);
void smooth_one_pass_row_sse2(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int32_t w,
                              int32_t step, uint16_t* sums);
// The one-pass form of the whole image; the outer two rows and columns are
// copied from the source.
int32_t smooth_one_pass_with(bool vector_form, const uint8_t* const* rows, uint8_t* const* out_rows, int32_t w,
                             int32_t h, int32_t step);

}  // namespace pageprep::detail
