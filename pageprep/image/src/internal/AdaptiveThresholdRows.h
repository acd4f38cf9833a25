// Row kernels of the adaptive binarization filter, in a plain and a vector
// form with identical results; the filter picks the form by the processor
// flags, and the tests run both on the same rows.
#pragma once

#include <cstdint>

namespace pageprep::detail {

struct ThresholdRowKernels {
  // g[x] for 1 <= x <= w - 2 from the rows above, at and below; g[0] and
  // g[w - 1] are 0.
  void (*gradient_row)(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint16_t* g, int32_t w);
  // sums[x] += enter[x] - leave[x] (leave may be null: add only).
  void (*update_sums)(uint16_t* sums, const uint16_t* enter, const uint16_t* leave, int32_t w);
  // active[x] = 255 when the 5-wide sum of column sums exceeds two_a, for
  // 3 <= x <= w - 4; 0 elsewhere. two_a is clamped to -1 .. 32767.
  void (*activity_row)(const uint16_t* sums, int32_t w, int32_t two_a, uint8_t* active);
  // white[x] = 255 or 0 for every x < w: rows7 are rows y - 3 .. y + 3.
  void (*decide_row)(const uint8_t* const* rows7, const uint8_t* active, int32_t w, int32_t fixed,
                     int32_t strength, uint8_t* white);
};

const ThresholdRowKernels& plain_threshold_kernels();
const ThresholdRowKernels& sse2_threshold_kernels();

// The whole filter on a gray source with the given kernels (the public
// function passes the form the processor flags select).
int32_t threshold_gray_with(const ThresholdRowKernels& kernels, const uint8_t* const* rows, int32_t w,
                            int32_t h, uint8_t* const* out_rows, uint8_t* const* activity_rows,
                            int32_t activity_threshold, int32_t fixed_threshold, int32_t strength);

// The gradient at column x (1 <= x <= w - 2) from the rows above, at and
// below, over values with the lowest bit cleared.
inline uint16_t gradient_at(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int32_t x) {
  const int32_t a = up[x - 1] & 254, b = up[x] & 254, c = up[x + 1] & 254;
  const int32_t d = mid[x - 1] & 254, f = mid[x + 1] & 254;
  const int32_t g = down[x - 1] & 254, h = down[x] & 254, i = down[x + 1] & 254;
  const int32_t sh = (a + 2 * d + g) - (c + 2 * f + i);
  const int32_t sv = (a + 2 * b + c) - (g + 2 * h + i);
  return static_cast<uint16_t>(((sh < 0 ? -sh : sh) + (sv < 0 ? -sv : sv)) >> 1);
}

// The threshold of an active pixel; the bracket is taken as a signed
// 16-bit value.
inline int32_t window_threshold(int32_t mn, int32_t mx, int32_t strength) {
  const int16_t bracket = static_cast<int16_t>(mn - (mn * strength) / 128 + strength);
  return mn + (bracket * (mx - mn)) / 256;
}

}  // namespace pageprep::detail
