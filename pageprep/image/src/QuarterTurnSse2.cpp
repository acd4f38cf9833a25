// SSE2 16 x 16 byte transposition; see QuarterTurnKernels.h.
#include <emmintrin.h>

#include "internal/QuarterTurnKernels.h"

namespace pageprep::detail {

namespace {

// After four rounds that interleave the low and the high halves of register
// pairs (bytes, words, double words, quad words), register k holds the
// column whose index is k with its four bits reversed.
constexpr int kColumnOfRegister[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

template <int Round>
inline void interleave(const __m128i* in, __m128i* out) {
  for (int i = 0; i < 8; ++i) {
    if constexpr (Round == 0) {
      out[i] = _mm_unpacklo_epi8(in[2 * i], in[2 * i + 1]);
      out[i + 8] = _mm_unpackhi_epi8(in[2 * i], in[2 * i + 1]);
    } else if constexpr (Round == 1) {
      out[i] = _mm_unpacklo_epi16(in[2 * i], in[2 * i + 1]);
      out[i + 8] = _mm_unpackhi_epi16(in[2 * i], in[2 * i + 1]);
    } else if constexpr (Round == 2) {
      out[i] = _mm_unpacklo_epi32(in[2 * i], in[2 * i + 1]);
      out[i + 8] = _mm_unpackhi_epi32(in[2 * i], in[2 * i + 1]);
    } else {
      out[i] = _mm_unpacklo_epi64(in[2 * i], in[2 * i + 1]);
      out[i + 8] = _mm_unpackhi_epi64(in[2 * i], in[2 * i + 1]);
    }
  }
}

}  // namespace

void transpose_16x16_sse2(const uint8_t* const* src, int32_t src_col, uint8_t* const* dst, int32_t dst_col) {
  __m128i a[16], b[16];
  for (int j = 0; j < 16; ++j) a[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[j] + src_col));
  interleave<0>(a, b);
  interleave<1>(b, a);
  interleave<2>(a, b);
  interleave<3>(b, a);
  for (int k = 0; k < 16; ++k)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[kColumnOfRegister[k]] + dst_col), a[k]);
}

}  // namespace pageprep::detail
