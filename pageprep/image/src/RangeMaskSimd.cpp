// Sixteen gray samples per step for the colour-range mask; see
// internal/RangeMaskKernels.h. SSE2 is part of every x86-64 processor, so no
// run-time check is needed; other targets leave the work to the caller.
#include "internal/RangeMaskKernels.h"

#include "internal/BitTables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pageprep::detail {

#if defined(__SSE2__)
int32_t mark_gray_range_bytes(const uint8_t* samples, int32_t bytes, uint8_t low, uint8_t high, uint8_t* out) {
  const __m128i lo = _mm_set1_epi8(static_cast<char>(low));
  const __m128i hi = _mm_set1_epi8(static_cast<char>(high));
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 2 <= bytes; i += 2) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + static_cast<size_t>(i) * 8));
    const __m128i above = _mm_cmpeq_epi8(_mm_max_epu8(v, lo), v);
    const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(v, hi), v);
    const __m128i in = _mm_or_si128(_mm_and_si128(above, below), _mm_cmpeq_epi8(v, zero));
    // The compare mask has the first pixel in bit 0, the mask row in bit 7.
    const int bits = _mm_movemask_epi8(in);
    out[i] = kByteTables.reversed[bits & 0xFF];
    out[i + 1] = kByteTables.reversed[(bits >> 8) & 0xFF];
  }
  return i;
}

#else

int32_t mark_gray_range_bytes(const uint8_t*, int32_t, uint8_t, uint8_t, uint8_t*) { return 0; }

#endif

}  // namespace pageprep::detail
