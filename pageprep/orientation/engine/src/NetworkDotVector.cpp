// Vector dot product: eight (then four) 16-bit products at a time, pairs
// summed into 32-bit lanes (SSE2 pmaddwd), lanes added at the end, a tail of
// fewer than four in scalar form. All sums wrap modulo 2^32 like the scalar
// form, so both give the same integer (pmaddwd's one wrapping case,
// -32768 * -32768 twice, is the same value modulo 2^32).
#include "netengine/NetworkEngine.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarn::netengine {

bool vector_dot_available() {
#if defined(__SSE2__)
  return true;
#else
  return false;
#endif
}

int32_t dot_vector(const int16_t* a, const int16_t* b, int n) {
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(va, vb));
  }
  for (; k + 4 <= n; k += 4) {
    const __m128i va = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + k));
    const __m128i vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + k));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(va, vb));
  }
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0x4E));
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0xB1));
  uint32_t sum = static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
  for (; k < n; ++k)
    sum += static_cast<uint32_t>(static_cast<int32_t>(a[k]) * static_cast<int32_t>(b[k]));
  return static_cast<int32_t>(sum);
#else
  return dot_scalar(a, b, n);
#endif
}

}  // namespace tarn::netengine
