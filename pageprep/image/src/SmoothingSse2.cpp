// SSE2 kernels of the two-pass smoothing; see SmoothingRows.h.
#include <emmintrin.h>

#include "internal/SmoothingRows.h"

namespace pageprep::detail {

namespace {

// Smooths rows of bytes with 1 2 1 weights, 16 bytes at a time, and finishes each row with scalar
// code that gives the same numbers. In the two-pass form the vertical kernel fills a row v that
// the horizontal kernel reads, and each drops its fraction through weigh. The one-pass kernel
// keeps the full column sums in the caller's buffer and shifts once at the end, so the two forms
// can differ by rounding.
inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// (a + 2b + c) >> 2 of 16 bytes, in two halves of 16-bit lanes.
inline __m128i weigh(__m128i a, __m128i b, __m128i c) {
  const __m128i z = _mm_setzero_si128();
  auto half = [&](__m128i x, __m128i y, __m128i w) {
    // The largest sum is 4 x 255 = 1,020, too big for a byte but far below the lane limit; after
    // the shift it is at most 255, so the pack never clips.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, w), _mm_slli_epi16(y, 1)), 2);
  };
  const __m128i lo = half(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z), _mm_unpacklo_epi8(c, z));
  const __m128i hi = half(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z), _mm_unpackhi_epi8(c, z));
  return _mm_packus_epi16(lo, hi);
}

}  // namespace

void smooth_vertical_sse2(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* v, int32_t n) {
  int32_t x = 0;
  for (; x + 16 <= n; x += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x), weigh(load(up + x), load(mid + x), load(down + x)));
  // The plain form gets the last 0 to 15 bytes through shifted pointers, so no load passes the end
  // of a row.
  smooth_vertical_plain(up + x, mid + x, down + x, v + x, n - x);
}

void smooth_horizontal_sse2(const uint8_t* v, uint8_t* out, int32_t n) {
  // One block starts at x = 1 and also reads v[x + 16], so 18 bytes are the least that can hold
  // it.
  if (n < 18) return smooth_horizontal_plain(v, out, n);
  int32_t x = 1;
  for (; x + 16 <= n - 1; x += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), weigh(load(v + x - 1), load(v + x), load(v + x + 1)));
  // v and out must be different rows: both loops read v[x - 1] after out[x - 1] has been written.
  for (; x <= n - 2; ++x) out[x] = static_cast<uint8_t>((v[x - 1] + 2 * v[x] + v[x + 1]) >> 2);
  out[0] = v[0];
  out[n - 1] = v[n - 1];
}

void smooth_one_pass_row_sse2(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int32_t w,
                              int32_t step, uint16_t* sums) {
  // The 1 2 1 / 2 4 2 / 1 2 1 sum is the horizontal 1 2 1 sum of the
  // vertical 1 2 1 sums V, which stay below 1,024: V in 16-bit lanes for
  // every byte, then (V(i - step) + 2 V(i) + V(i + step)) >> 4.
  const int32_t n = w * step;
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = load(up + i), b = load(row + i), c = load(down + i);
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(c, zero)),
                                     _mm_slli_epi16(_mm_unpacklo_epi8(b, zero), 1));
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(c, zero)),
                                     _mm_slli_epi16(_mm_unpackhi_epi8(b, zero), 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 8), hi);
  }
  // Every byte needs its sum, the outer pixels too, because the second loop reads one pixel to
  // each side of its range.
  for (; i < n; ++i) sums[i] = static_cast<uint16_t>(up[i] + 2 * row[i] + down[i]);
  // A width of 4 or less leaves this range empty, and nothing is written to out.
  const int32_t first = 2 * step, end = (w - 2) * step;  // bytes [first, end)
  int32_t k = first;
  for (; k + 8 <= end; k += 8) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k - step));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k + step));
    // Column sums 3, 7, 7 give 24 >> 4 = 1; shifting each by 2 first would give 0, 1, 1 and then
    // 0.
    const __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(l, r), _mm_slli_epi16(m, 1)), 4);
    // Only the low 8 bytes are stored, so the write stays inside [k, k + 8) and before end.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(v, v));
  }
  for (; k < end; ++k) out[k] = static_cast<uint8_t>((sums[k - step] + 2 * sums[k] + sums[k + step]) >> 4);
}

}  // namespace pageprep::detail
