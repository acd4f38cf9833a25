// SSE2 forms of the factor-2 block average; see DownscaleKernels.h.
#include <emmintrin.h>

#include <cstring>

#include "internal/DownscaleKernels.h"

namespace pageprep::detail {

namespace {

// Sums of horizontal byte pairs of 16 bytes as eight 16-bit lanes.
inline __m128i pair_sums(__m128i v) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  return _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8));
}

}  // namespace

void average_pairs_8bit_sse2(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t count) {
  const __m128i two = _mm_set1_epi16(2);
  int32_t x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x + 16));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x + 16));
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(pair_sums(a0), pair_sums(b0)), two), 2);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(pair_sums(a1), pair_sums(b1)), two), 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
  for (; x < count; ++x)
    out[x] = static_cast<uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
}

void average_pairs_24bit_sse2(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t count, uint8_t* scratch) {
  // Pass 1, 8 result pixels a step from 48 bytes of each row: vertical sums
  // in 16-bit lanes, each lane plus the lane 3 further on (the same channel
  // of the neighbouring pixel), rounded and packed into the scratch row,
  // where bytes 6p .. 6p + 2 are result pixel p. Pass 2 moves the pixels
  // out with overlapping 4-byte copies; doing it after the whole row keeps
  // those loads away from the stores they read.
  const __m128i zero = _mm_setzero_si128();
  const __m128i two = _mm_set1_epi16(2);
  const int32_t groups = count > 8 ? (count - 1) / 8 : 0;  // one result pixel always follows
  for (int32_t g8 = 0; g8 < groups; ++g8) {
    const int32_t x = 8 * g8;
    __m128i v[7];
    for (int g = 0; g < 3; ++g) {
      const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 6 * x + 16 * g));
      const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 6 * x + 16 * g));
      v[2 * g] = _mm_add_epi16(_mm_unpacklo_epi8(av, zero), _mm_unpacklo_epi8(bv, zero));
      v[2 * g + 1] = _mm_add_epi16(_mm_unpackhi_epi8(av, zero), _mm_unpackhi_epi8(bv, zero));
    }
    v[6] = zero;
    __m128i r[6];
    for (int k = 0; k < 6; ++k) {
      const __m128i next = _mm_or_si128(_mm_srli_si128(v[k], 6), _mm_slli_si128(v[k + 1], 10));
      r[k] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v[k], next), two), 2);
    }
    for (int k = 0; k < 3; ++k)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch + 6 * x + 16 * k), _mm_packus_epi16(r[2 * k], r[2 * k + 1]));
  }
  const int32_t done = 8 * groups;
  for (int32_t p = 0; p < done; ++p) std::memcpy(out + 3 * p, scratch + 6 * p, 4);
  for (int32_t x = done; x < count; ++x)
    for (int c = 0; c < 3; ++c)
      out[3 * x + c] = static_cast<uint8_t>(
          (a[6 * x + c] + a[6 * x + 3 + c] + b[6 * x + c] + b[6 * x + 3 + c] + 2) >> 2);
}

}  // namespace pageprep::detail
