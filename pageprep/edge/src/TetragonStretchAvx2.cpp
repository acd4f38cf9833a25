// AVX2 row kernels of the tetragon stretch; see internal/StretchKernels.h.
// Four positions a step in double lanes: the position s = scale t +
// offset, its truncation, the fraction, then a (1 - f) + b f + 0.5
// truncated, each as a separate multiply or add in the plain loop's order
// (the functions are compiled for AVX2 without FMA, so nothing is fused),
// and the low byte of the result stored.
#include <cstring>

#include "internal/StretchKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PAGEPREP_STRETCH_X86 1
#endif

namespace pageprep::detail {

#if PAGEPREP_STRETCH_X86

namespace {

inline int32_t load_u32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

inline void store_u32(uint8_t* p, int32_t v) { std::memcpy(p, &v, sizeof(v)); }

// a (1 - f) + b f + 0.5 truncated toward zero, four lanes.
__attribute__((target("avx2"))) inline __m128i blend4(__m128i a, __m128i b, __m256d f) {
  const __m256d g = _mm256_sub_pd(_mm256_set1_pd(1.0), f);
  const __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(a), g), _mm256_mul_pd(_mm256_cvtepi32_pd(b), f));
  return _mm256_cvttpd_epi32(_mm256_add_pd(v, _mm256_set1_pd(0.5)));
}

// The low bytes of four 32-bit lanes as one 32-bit word.
__attribute__((target("avx2"))) inline int32_t low_bytes(__m128i v) {
  return _mm_cvtsi128_si32(_mm_shuffle_epi8(v, _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)));
}

}  // namespace

bool stretch_vector_available() { return __builtin_cpu_supports("avx2"); }

__attribute__((target("avx2"))) int32_t stretch_row_avx2(const uint8_t* src, uint8_t* out, int32_t spp,
                                                         int32_t first, int32_t last, int32_t width, double scale,
                                                         double offset) {
  if (spp != 1 && spp != 3) return first;
  const __m256d vs = _mm256_set1_pd(scale), vo = _mm256_set1_pd(offset);
  const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3), byte = _mm_set1_epi32(0xFF);
  // For one byte a pixel the four bytes from src + i are read at once: i
  // must stay at most width - 4.
  const __m128i most = _mm_set1_epi32(width - 4);
  const int* base = reinterpret_cast<const int*>(src);
  int32_t x = first;
  for (; x + 3 <= last; x += 4) {
    const __m256d t = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x), lanes));
    const __m256d s = _mm256_add_pd(_mm256_mul_pd(vs, t), vo);
    const __m128i i = _mm256_cvttpd_epi32(s);
    const __m256d f = _mm256_sub_pd(s, _mm256_cvtepi32_pd(i));
    if (spp == 1) {
      if (_mm_movemask_epi8(_mm_cmpgt_epi32(i, most)) != 0) break;
      const __m128i w = _mm_i32gather_epi32(base, i, 1);
      const __m128i r = blend4(_mm_and_si128(w, byte), _mm_and_si128(_mm_srli_epi32(w, 8), byte), f);
      store_u32(out + x, low_bytes(r));
      continue;
    }
    // Three bytes a pixel: the word at 3 i + k holds byte k of pixel i and
    // (its top byte) of pixel i + 1; 3 i + k + 3 <= 3 width - 1 as i <=
    // width - 2.
    const __m128i at = _mm_add_epi32(i, _mm_add_epi32(i, i));
    __m128i packed = _mm_setzero_si128();
    for (int32_t k = 0; k < 3; ++k) {
      const __m128i w = _mm_i32gather_epi32(reinterpret_cast<const int*>(src + k), at, 1);
      const __m128i r = blend4(_mm_and_si128(w, byte), _mm_srli_epi32(w, 24), f);
      packed = _mm_or_si128(packed, _mm_slli_epi32(_mm_and_si128(r, byte), 8 * k));
    }
    const __m128i twelve = _mm_shuffle_epi8(packed, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    uint8_t* o = out + static_cast<size_t>(x) * 3;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), twelve);
    store_u32(o + 8, _mm_extract_epi32(twelve, 2));
  }
  return x;
}

__attribute__((target("avx2"))) int32_t stretch_column_row_avx2(const stretch_columns& c, int32_t y, uint8_t* out) {
  const int32_t count = c.count - c.count % 4;
  const __m256d vy = _mm256_set1_pd(static_cast<double>(y));
  const __m128i ry = _mm_set1_epi32(y);
  for (int32_t b = 0; b < count; b += 4) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.first + b));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.last + b));
    const __m256d s = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(c.scale + b), vy), _mm256_loadu_pd(c.offset + b));
    const __m128i j = _mm256_cvttpd_epi32(s);
    const int32_t j0 = _mm_cvtsi128_si32(j);
    // Every byte used and all four from the same two rows: one load each.
    const __m128i off = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(first, ry), _mm_cmpgt_epi32(ry, last)),
                                     _mm_xor_si128(_mm_cmpeq_epi32(j, _mm_set1_epi32(j0)), _mm_set1_epi32(-1)));
    if (_mm_movemask_epi8(off) == 0) {
      const __m128i a = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(load_u32(c.rows[j0] + b)));
      const __m128i n = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(load_u32(c.rows[j0 + 1] + b)));
      store_u32(out + b, low_bytes(blend4(a, n, _mm256_sub_pd(s, _mm256_cvtepi32_pd(j)))));
      continue;
    }
    for (int32_t k = b; k < b + 4; ++k) {
      if (y < c.first[k] || y > c.last[k]) continue;
      const double sk = c.scale[k] * y + c.offset[k];
      const int32_t jk = static_cast<int32_t>(sk);
      out[k] = stretch_blend(c.rows[jk][k], c.rows[jk + 1][k], sk - jk);
    }
  }
  return count;
}

#else

bool stretch_vector_available() { return false; }
int32_t stretch_row_avx2(const uint8_t*, uint8_t*, int32_t, int32_t first, int32_t, int32_t, double, double) {
  return first;
}
int32_t stretch_column_row_avx2(const stretch_columns&, int32_t, uint8_t*) { return 0; }

#endif

}  // namespace pageprep::detail
