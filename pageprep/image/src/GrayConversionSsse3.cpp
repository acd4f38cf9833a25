// SSSE3 form of the colour to gray conversion: eight packed 3-byte pixels
// (24 bytes, read as two overlapping 16-byte loads) spread by byte shuffles
// into 16-bit lanes per sample, weighted and summed in 16 bits, divided by a
// shift (sum 16), a multiply-high by 6554 (sum 10: exact for every sum up
// to 2550, the largest there is) or not at all (one sample), and packed back.
// It runs only where the processor reports SSSE3; the plain loop does the
// rest and gives the same bytes.
#include <immintrin.h>

#include "internal/GrayConversionKernels.h"

namespace pageprep::detail {

bool gray_row_vector_available() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

__attribute__((target("ssse3"))) int32_t gray_row_vector(const uint8_t* src, uint8_t* dst, int32_t width,
                                                         int32_t wb, int32_t wg, int32_t wr) {
  const int32_t sum = wb + wg + wr;
  if (wb < 0 || wg < 0 || wr < 0 || wb > 16 || wg > 16 || wr > 16 || (sum != 1 && sum != 10 && sum != 16)) return 0;
  // Sample s of pixels 0..3 from the first load, of pixels 4..7 from the
  // second (which starts 8 bytes on), one per 16-bit lane.
  const __m128i lo0 = _mm_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i hi0 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 4, -1, 7, -1, 10, -1, 13, -1);
  const __m128i lo1 = _mm_setr_epi8(1, -1, 4, -1, 7, -1, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i hi1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 5, -1, 8, -1, 11, -1, 14, -1);
  const __m128i lo2 = _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i hi2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 6, -1, 9, -1, 12, -1, 15, -1);
  const __m128i w0 = _mm_set1_epi16(static_cast<short>(wb)), w1 = _mm_set1_epi16(static_cast<short>(wg)),
                w2 = _mm_set1_epi16(static_cast<short>(wr));
  const __m128i tenth = _mm_set1_epi16(6554);
  int32_t x = 0;
  for (; x + 8 <= width; x += 8, src += 24) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8));
    const __m128i c0 = _mm_or_si128(_mm_shuffle_epi8(a, lo0), _mm_shuffle_epi8(b, hi0));
    const __m128i c1 = _mm_or_si128(_mm_shuffle_epi8(a, lo1), _mm_shuffle_epi8(b, hi1));
    const __m128i c2 = _mm_or_si128(_mm_shuffle_epi8(a, lo2), _mm_shuffle_epi8(b, hi2));
    __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c0, w0), _mm_mullo_epi16(c1, w1)), _mm_mullo_epi16(c2, w2));
    if (sum == 16) v = _mm_srli_epi16(v, 4);
    else if (sum == 10) v = _mm_mulhi_epu16(v, tenth);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(v, v));
  }
  return x;
}

}  // namespace pageprep::detail
