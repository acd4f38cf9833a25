// AVX2 half-block sums of the content skew estimate; see
// internal/ContentSkewKernels.h. Thirty-two pixels (four blocks) a step:
// per row one SAD against zero gives each block's eight-byte total and one
// SAD of the row with the right halves masked off gives its left half; the
// right half is the total less the left. The four rows' lanes are added and
// each block's left and right packed into one 64-bit lane, which is the
// layout of two consecutive 32-bit entries.
#include "internal/ContentSkewKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PAGEPREP_CONTENT_X86 1
#endif

namespace pageprep::detail {

#if PAGEPREP_CONTENT_X86

bool content_vector_available() { return __builtin_cpu_supports("avx2"); }

__attribute__((target("avx2"))) int32_t gray_half_sums_avx2(const uint8_t* const rows[4], int32_t first_block,
                                                            int32_t last_block, int32_t* halves) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i left_bytes = _mm256_set1_epi64x(0x00000000FFFFFFFFLL);
  int32_t b = first_block;
  for (; b + 3 <= last_block; b += 4) {
    __m256i total = zero, left = zero;
    for (int32_t r = 0; r < 4; ++r) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + static_cast<size_t>(8) * b));
      total = _mm256_add_epi64(total, _mm256_sad_epu8(v, zero));
      left = _mm256_add_epi64(left, _mm256_sad_epu8(_mm256_and_si256(v, left_bytes), zero));
    }
    const __m256i right = _mm256_sub_epi64(total, left);
    const __m256i packed = _mm256_or_si256(left, _mm256_slli_epi64(right, 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(halves + 2 * (b - first_block)), packed);
  }
  return b;
}

#else

bool content_vector_available() { return false; }
int32_t gray_half_sums_avx2(const uint8_t* const*, int32_t first_block, int32_t, int32_t*) { return first_block; }

#endif

}  // namespace pageprep::detail
