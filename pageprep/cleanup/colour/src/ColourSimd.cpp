// AVX2 forms of the colour hot loops; see ColourSimd.h. Chosen at run time,
// so the library still runs on processors without AVX2.
#include "ColourSimd.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace {

bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

// Eight pixels per step: each pixel spread to a 32-bit lane, its table
// offset computed, the entries gathered as words and packed back to three
// bytes each. Reads 28 bytes per step, so it stops ten pixels before the end.
__attribute__((target("avx2"))) int32_t table_row_avx2(uint8_t* p, int32_t width, const uint8_t* table) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i m0 = _mm256_set1_epi32(0xFE), m1 = _mm256_set1_epi32(0xFE00), m2 = _mm256_set1_epi32(0xFE0000);
  const int* base = reinterpret_cast<const int*>(table);
  int32_t x = 0;
  for (; x + 10 <= width; x += 8, p += 24) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    const __m256i v = _mm256_shuffle_epi8(_mm256_set_m128i(hi, lo), spread);
    // ((c0 >> 1) << 14) | ((c1 >> 1) << 7) | (c2 >> 1), times three.
    const __m256i index = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(v, m0), 13), _mm256_srli_epi32(_mm256_and_si256(v, m1), 2)),
        _mm256_srli_epi32(_mm256_and_si256(v, m2), 17));
    const __m256i offset = _mm256_add_epi32(index, _mm256_add_epi32(index, index));
    const __m256i e = _mm256_shuffle_epi8(_mm256_i32gather_epi32(base, offset, 1), pack);
    const __m128i out_hi = _mm256_extracti128_si256(e, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(e));  // bytes 12-15 rewritten next
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 12), out_hi);
    const int32_t tail = _mm_extract_epi32(out_hi, 2);
    __builtin_memcpy(p + 20, &tail, 4);
  }
  return x;
}

}  // namespace

int32_t colour_table_row_vector(uint8_t* pixels, int32_t width, const uint8_t* table) {
  return has_avx2() ? table_row_avx2(pixels, width, table) : 0;
}

// SSE2 (every x86-64 has it). Sixteen bytes hold five pixels and one byte
// of the sixth, which is masked out. The lower-right load reads up to byte
// 3x + 18, so a run needs x + 7 <= width as well as x + 5 <= end.
int32_t colour_edge_free_run(const uint8_t* row, const uint8_t* next, int32_t x, int32_t end, int32_t width,
                             int32_t edge_strength) {
  if (edge_strength <= 0) return x;
  const __m128i below = _mm_set1_epi8(static_cast<char>(edge_strength > 256 ? 255 : edge_strength - 1));
  const __m128i lanes = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0);
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto gap = [](__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); };
  for (; x + 5 <= end && x + 7 <= width; x += 5) {
    const __m128i p = load(row + 3 * x);
    const __m128i g = _mm_max_epu8(_mm_max_epu8(gap(p, load(row + 3 * x - 3)), gap(p, load(next + 3 * x - 3))),
                                   _mm_max_epu8(gap(p, load(next + 3 * x)), gap(p, load(next + 3 * x + 3))));
    const __m128i over = _mm_and_si128(_mm_subs_epu8(g, below), lanes);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())) != 0xFFFF) break;
  }
  return x;
}

#else

int32_t colour_table_row_vector(uint8_t*, int32_t, const uint8_t*) { return 0; }
int32_t colour_edge_free_run(const uint8_t*, const uint8_t*, int32_t x, int32_t, int32_t, int32_t) { return x; }

#endif
