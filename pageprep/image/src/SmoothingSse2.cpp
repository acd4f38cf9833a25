// SSE2 kernels of the two-pass smoothing; see SmoothingRows.h.
#include <emmintrin.h>

#include "internal/SmoothingRows.h"

namespace pageprep::detail {

namespace {

inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// (a + 2b + c) >> 2 of 16 bytes, in two halves of 16-bit lanes.
inline __m128i weigh(__m128i a, __m128i b, __m128i c) {
  const __m128i z = _mm_setzero_si128();
  auto half = [&](__m128i x, __m128i y, __m128i w) {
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
  smooth_vertical_plain(up + x, mid + x, down + x, v + x, n - x);
}

void smooth_horizontal_sse2(const uint8_t* v, uint8_t* out, int32_t n) {
  if (n < 18) return smooth_horizontal_plain(v, out, n);
  int32_t x = 1;
  for (; x + 16 <= n - 1; x += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), weigh(load(v + x - 1), load(v + x), load(v + x + 1)));
  for (; x <= n - 2; ++x) out[x] = static_cast<uint8_t>((v[x - 1] + 2 * v[x] + v[x + 1]) >> 2);
  out[0] = v[0];
  out[n - 1] = v[n - 1];
}

}  // namespace pageprep::detail
