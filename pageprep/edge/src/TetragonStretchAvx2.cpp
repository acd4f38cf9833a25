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

// The positions, truncations and fractions of four pixels at t (the
// pixels' indices as doubles): the fraction is s less its truncation, as
// a double, which is what s less the integer truncation gives.
struct row_block {
  __m128i i;
  __m256d f;
};

__attribute__((target("avx2"))) inline row_block positions(__m256d vs, __m256d vo, __m256d t) {
  const __m256d s = _mm256_add_pd(_mm256_mul_pd(vs, t), vo);
  return {_mm256_cvttpd_epi32(s), _mm256_sub_pd(s, _mm256_round_pd(s, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC))};
}

__attribute__((target("avx2"))) inline __m256d indices(int32_t x) {
  return _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3)));
}

// Whether every lane of v lies in [0, most].
__attribute__((target("avx2"))) inline bool within(__m128i v, int32_t most) {
  const __m128i out = _mm_or_si128(_mm_cmpgt_epi32(v, _mm_set1_epi32(most)), _mm_cmpgt_epi32(_mm_setzero_si128(), v));
  return _mm_movemask_epi8(out) == 0;
}

// Bytes idx (each below 32) of the 32 bytes lo:hi.
__attribute__((target("avx2"))) inline __m128i pick32(__m128i lo, __m128i hi, __m128i idx) {
  return _mm_or_si128(_mm_shuffle_epi8(lo, _mm_adds_epu8(idx, _mm_set1_epi8(0x70))),
                      _mm_shuffle_epi8(hi, _mm_sub_epi8(idx, _mm_set1_epi8(16))));
}

// One byte a pixel: eight pixels a step. Where the eight truncations lie
// within 14 of the first, the two neighbours of each come from one 16-byte
// load by byte shuffles; elsewhere they are gathered as words from src +
// i, which needs i <= width - 4.
__attribute__((target("avx2"))) int32_t row_gray(const uint8_t* src, uint8_t* out, int32_t first, int32_t last,
                                                 int32_t width, double scale, double offset) {
  const __m256d vs = _mm256_set1_pd(scale), vo = _mm256_set1_pd(offset);
  const __m128i byte = _mm_set1_epi32(0xFF), spread = _mm_set1_epi32(static_cast<int32_t>(0x80808000u));
  const int* base = reinterpret_cast<const int*>(src);
  const __m256d four = _mm256_set1_pd(4.0), eight = _mm256_set1_pd(8.0);
  __m256d t = indices(first);
  int32_t x = first;
  for (; x + 7 <= last; x += 8, t = _mm256_add_pd(t, eight)) {
    const row_block lo = positions(vs, vo, t), hi = positions(vs, vo, _mm256_add_pd(t, four));
    const int32_t i0 = _mm_cvtsi128_si32(lo.i);
    const __m128i d_lo = _mm_sub_epi32(lo.i, _mm_set1_epi32(i0)), d_hi = _mm_sub_epi32(hi.i, _mm_set1_epi32(i0));
    __m128i r_lo, r_hi;
    if (i0 <= width - 16 && within(d_lo, 14) && within(d_hi, 14)) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i0));
      // Each lane's byte d into the low byte of its word, the rest cleared.
      const __m128i c_lo = _mm_or_si128(d_lo, spread), c_hi = _mm_or_si128(d_hi, spread);
      const __m128i one = _mm_set1_epi32(1);
      r_lo = blend4(_mm_shuffle_epi8(v, c_lo), _mm_shuffle_epi8(v, _mm_add_epi32(c_lo, one)), lo.f);
      r_hi = blend4(_mm_shuffle_epi8(v, c_hi), _mm_shuffle_epi8(v, _mm_add_epi32(c_hi, one)), hi.f);
    } else {
      if (!within(lo.i, width - 4) || !within(hi.i, width - 4)) break;
      const __m128i w_lo = _mm_i32gather_epi32(base, lo.i, 1), w_hi = _mm_i32gather_epi32(base, hi.i, 1);
      r_lo = blend4(_mm_and_si128(w_lo, byte), _mm_and_si128(_mm_srli_epi32(w_lo, 8), byte), lo.f);
      r_hi = blend4(_mm_and_si128(w_hi, byte), _mm_and_si128(_mm_srli_epi32(w_hi, 8), byte), hi.f);
    }
    store_u32(out + x, low_bytes(r_lo));
    store_u32(out + x + 4, low_bytes(r_hi));
  }
  return x;
}

// Three bytes a pixel: four pixels (twelve bytes) a step. Byte m of the
// step belongs to pixel m / 3 and channel m % 3; where the four
// truncations lie within 8 of the first, both neighbours of every byte come
// from one 32-byte load by byte shuffles, each byte with its pixel's
// fraction; elsewhere they are gathered as words from src + 3 i + k
// (3 i + k + 3 <= 3 width - 1 as i <= width - 2).
__attribute__((target("avx2"))) int32_t row_colour(const uint8_t* src, uint8_t* out, int32_t first, int32_t last,
                                                   int32_t width, double scale, double offset) {
  const __m256d vs = _mm256_set1_pd(scale), vo = _mm256_set1_pd(offset);
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i triple = _mm_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1);
  const __m128i channel = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0);
  const __m128i twelve = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256d four = _mm256_set1_pd(4.0);
  __m256d t = indices(first);
  int32_t x = first;
  for (; x + 3 <= last; x += 4, t = _mm256_add_pd(t, four)) {
    const row_block p = positions(vs, vo, t);
    const int32_t i0 = _mm_cvtsi128_si32(p.i);
    const __m128i d = _mm_sub_epi32(p.i, _mm_set1_epi32(i0));
    uint8_t* o = out + static_cast<size_t>(x) * 3;
    if (i0 <= width - 11 && within(d, 8)) {
      const uint8_t* at = src + static_cast<size_t>(i0) * 3;
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
      // Byte m's offset from the load: 3 d of its pixel plus its channel.
      const __m128i idx = _mm_add_epi8(_mm_shuffle_epi8(_mm_add_epi32(d, _mm_add_epi32(d, d)), triple), channel);
      const __m128i a = pick32(lo, hi, idx), b = pick32(lo, hi, _mm_add_epi8(idx, _mm_set1_epi8(3)));
      // Fractions of bytes 0-3, 4-7 and 8-11: pixels 0001, 1122, 2333.
      const __m256d f0 = _mm256_permute4x64_pd(p.f, 0x40), f1 = _mm256_permute4x64_pd(p.f, 0xA5),
                    f2 = _mm256_permute4x64_pd(p.f, 0xFE);
      const __m128i r0 = blend4(_mm_cvtepu8_epi32(a), _mm_cvtepu8_epi32(b), f0);
      const __m128i r1 = blend4(_mm_cvtepu8_epi32(_mm_srli_si128(a, 4)), _mm_cvtepu8_epi32(_mm_srli_si128(b, 4)), f1);
      const __m128i r2 = blend4(_mm_cvtepu8_epi32(_mm_srli_si128(a, 8)), _mm_cvtepu8_epi32(_mm_srli_si128(b, 8)), f2);
      const __m128i low = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
      const __m128i bytes = _mm_or_si128(
          _mm_or_si128(_mm_shuffle_epi8(r0, low), _mm_slli_si128(_mm_shuffle_epi8(r1, low), 4)),
          _mm_slli_si128(_mm_shuffle_epi8(r2, low), 8));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), bytes);
      store_u32(o + 8, _mm_extract_epi32(bytes, 2));
      continue;
    }
    const __m128i at = _mm_add_epi32(p.i, _mm_add_epi32(p.i, p.i));
    __m128i packed = _mm_setzero_si128();
    for (int32_t k = 0; k < 3; ++k) {
      const __m128i w = _mm_i32gather_epi32(reinterpret_cast<const int*>(src + k), at, 1);
      const __m128i r = blend4(_mm_and_si128(w, byte), _mm_srli_epi32(w, 24), p.f);
      packed = _mm_or_si128(packed, _mm_slli_epi32(_mm_and_si128(r, byte), 8 * k));
    }
    const __m128i bytes = _mm_shuffle_epi8(packed, twelve);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), bytes);
    store_u32(o + 8, _mm_extract_epi32(bytes, 2));
  }
  return x;
}

}  // namespace

bool stretch_vector_available() { return __builtin_cpu_supports("avx2"); }

__attribute__((target("avx2"))) int32_t stretch_row_avx2(const uint8_t* src, uint8_t* out, int32_t spp,
                                                         int32_t first, int32_t last, int32_t width, double scale,
                                                         double offset) {
  if (spp == 1) return row_gray(src, out, first, last, width, scale, offset);
  if (spp == 3) return row_colour(src, out, first, last, width, scale, offset);
  return first;
}

// A row whose bytes are all inside their intervals, eight bytes a step:
// where all eight truncations agree, both rows are read with one load each
// (the truncation kept as a double: s less it is the fraction the plain
// loop forms from the integer).
namespace {

__attribute__((target("avx2"))) int32_t column_row_inside(const stretch_columns& c, int32_t y, uint8_t* out) {
  const int32_t count = c.count - c.count % 8;
  const __m256d vy = _mm256_set1_pd(static_cast<double>(y));
  for (int32_t b = 0; b < count; b += 8) {
    const __m256d s0 = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(c.scale + b), vy), _mm256_loadu_pd(c.offset + b));
    const __m256d s1 =
        _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(c.scale + b + 4), vy), _mm256_loadu_pd(c.offset + b + 4));
    const __m256d t0 = _mm256_round_pd(s0, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d t1 = _mm256_round_pd(s1, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d first = _mm256_permute4x64_pd(t0, 0);
    const int same = _mm256_movemask_pd(_mm256_cmp_pd(t0, first, _CMP_EQ_OQ)) &
                     _mm256_movemask_pd(_mm256_cmp_pd(t1, first, _CMP_EQ_OQ));
    if (same == 0xF) {
      const int32_t j = static_cast<int32_t>(_mm256_cvtsd_f64(t0));
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c.rows[j] + b));
      const __m128i n = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c.rows[j + 1] + b));
      const __m128i r0 = blend4(_mm_cvtepu8_epi32(a), _mm_cvtepu8_epi32(n), _mm256_sub_pd(s0, t0));
      const __m128i r1 = blend4(_mm_cvtepu8_epi32(_mm_srli_si128(a, 4)), _mm_cvtepu8_epi32(_mm_srli_si128(n, 4)),
                                _mm256_sub_pd(s1, t1));
      store_u32(out + b, low_bytes(r0));
      store_u32(out + b + 4, low_bytes(r1));
      continue;
    }
    for (int32_t k = b; k < b + 8; ++k) {
      const double sk = c.scale[k] * y + c.offset[k];
      const int32_t jk = static_cast<int32_t>(sk);
      out[k] = stretch_blend(c.rows[jk][k], c.rows[jk + 1][k], sk - jk);
    }
  }
  return count;
}

}  // namespace

__attribute__((target("avx2"))) int32_t stretch_column_row_avx2(const stretch_columns& c, int32_t y, uint8_t* out) {
  if (y >= c.all_first && y <= c.all_last) return column_row_inside(c, y, out);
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
