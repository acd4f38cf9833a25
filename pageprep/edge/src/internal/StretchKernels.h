// Row kernels of the tetragon stretch (TetragonStretch.cpp): the plain
// loops, and AVX2 forms (TetragonStretchAvx2.cpp) used where the processor
// has AVX2. The AVX2 forms run the plain loops' double arithmetic lane by
// lane in the same order (multiplies and adds, never fused; truncation
// toward zero; the low byte of the truncated value), so both give the same
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pageprep::detail {

// The interpolated byte between a (at 0) and b (at 1) at fraction f, as
// the stretch computes it.
inline uint8_t stretch_blend(int32_t a, int32_t b, double f) {
  return static_cast<uint8_t>(static_cast<int32_t>(a * (1.0 - f) + b * f + 0.5));
}

// One row of the horizontal pass: for x in [first, last], out pixel x from
// src at s = scale x + offset (spp bytes a pixel), every s inside
// (-1, width - 1).
void stretch_row(const uint8_t* src, uint8_t* out, int32_t spp, int32_t first, int32_t last, int32_t width,
                 double scale, double offset);
// The same from x = first in blocks of four pixels for spp 1 and 3, as far
// as it can; returns the first x it did not do.
int32_t stretch_row_avx2(const uint8_t* src, uint8_t* out, int32_t spp, int32_t first, int32_t last, int32_t width,
                         double scale, double offset);

// The vertical pass over the bytes of an output row: byte b of row y from
// rows[j][b] and rows[j + 1][b], j the truncation of s = scale[b] y +
// offset[b], where first[b] <= y <= last[b]; other bytes are left alone.
struct stretch_columns {
  const double* scale;
  const double* offset;
  const int32_t* first;
  const int32_t* last;
  uint8_t* const* rows;
  int32_t count;  // bytes of a row
  // Rows all_first .. all_last have every byte inside its interval.
  int32_t all_first, all_last;
};
// Bytes from `begin` on.
void stretch_column_row(const stretch_columns& c, int32_t y, uint8_t* out, int32_t begin);
// The same for the first bytes, in blocks of four or eight; returns how many
// it did.
int32_t stretch_column_row_avx2(const stretch_columns& c, int32_t y, uint8_t* out);

bool stretch_vector_available();
// Whether the stretch uses the AVX2 kernels where available (on by
// default); the tests switch it off to compare both forms.
void set_stretch_vector_enabled(bool enabled);

}  // namespace pageprep::detail
