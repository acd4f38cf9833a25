// AVX2 and SSE4.1 forms of the colour hot loops; see ColourSimd.h. Chosen
// at run time, so the library still runs on processors without them.
#include "ColourSimd.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace {

bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

// Eight packed pixels from p, one to a 32-bit lane (three bytes and a zero);
// reads 28 bytes.
__attribute__((target("avx2"))) inline __m256i spread_pixels_avx2(const uint8_t* p) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
  return _mm256_shuffle_epi8(_mm256_set_m128i(hi, lo), spread);
}

// Eight pixels per step: each pixel spread to a 32-bit lane, its table
// offset computed, the entries gathered as words and packed back to three
// bytes each. Reads 28 bytes per step, so it stops ten pixels before the end.
__attribute__((target("avx2"))) int32_t table_row_avx2(uint8_t* p, int32_t width, const uint8_t* table) {
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i m0 = _mm256_set1_epi32(0xFE), m1 = _mm256_set1_epi32(0xFE00), m2 = _mm256_set1_epi32(0xFE0000);
  const int* base = reinterpret_cast<const int*>(table);
  int32_t x = 0;
  for (; x + 10 <= width; x += 8, p += 24) {
    const __m256i v = spread_pixels_avx2(p);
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

// The colour cells of eight packed pixels (28 bytes read):
// (c2 >> 3) x 1024 + (c1 >> 3) x 32 + (c0 >> 3).
__attribute__((target("avx2"))) inline __m256i colour_cells_avx2(const uint8_t* p) {
  const __m256i v = spread_pixels_avx2(p);
  const __m256i c0 = _mm256_srli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0xF8)), 3);
  const __m256i c1 = _mm256_srli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0xF800)), 6);
  const __m256i c2 = _mm256_srli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0xF80000)), 9);
  return _mm256_or_si256(_mm256_or_si256(c0, c1), c2);
}

// The bits of the lanes set in a 0 / -1 mask.
__attribute__((target("avx2"))) inline uint32_t lane_bits_avx2(__m256i lanes) {
  return uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)));
}

// Eight 0 / -1 lanes as eight 0 / 1 bytes.
__attribute__((target("avx2"))) inline uint64_t lane_bytes_avx2(__m256i lanes) {
  const __m256i low_byte = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                            0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i bytes = _mm256_shuffle_epi8(_mm256_and_si256(lanes, _mm256_set1_epi32(1)), low_byte);
  return uint64_t(uint32_t(_mm256_extract_epi32(bytes, 0))) | uint64_t(uint32_t(_mm256_extract_epi32(bytes, 4))) << 32;
}

// The counts of a step whose pixels are not all in the run's cluster, one
// pixel after the other.
__attribute__((target("avx2"))) inline void count_mixed_step_avx2(colour_label_counts& counts, __m256i own,
                                                                  int32_t x) {
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), own);
  for (int32_t i = 0; i < 8; ++i) count_pixel_label(counts, lanes[i], x + i);
}

// The lanes whose `kinds` have the bit.
__attribute__((target("avx2"))) inline __m256i has_kind_avx2(__m256i kinds, int32_t bit) {
  const __m256i b = _mm256_set1_epi32(bit);
  return _mm256_cmpeq_epi32(_mm256_and_si256(kinds, b), b);
}

// The centre marks and the colour span of a step, from the kinds of its
// labels.
__attribute__((target("avx2"))) inline void mark_step_avx2(uint8_t* marks, int32_t x, __m256i kinds, __m256i kept,
                                                           __m256i inside, int32_t* colour_from,
                                                           int32_t* colour_to) {
  const uint64_t centres = lane_bytes_avx2(_mm256_and_si256(inside, has_kind_avx2(kinds, kCentreKind)));
  __builtin_memcpy(marks + x, &centres, 8);
  const uint32_t colour = lane_bits_avx2(_mm256_and_si256(kept, has_kind_avx2(kinds, kColourKind)));
  if (colour != 0) {
    *colour_from = std::min(*colour_from, x + __builtin_ctz(colour));
    *colour_to = x + 32 - __builtin_clz(colour);
  }
}

// Eight pixels a step: labels (limit on edge pixels), the counts (one
// vector addition to the columns when all eight are in the run's cluster,
// as paper mostly is), the centre marks and the colour span. The row's
// counts and span are held in locals: stores through the planes could
// otherwise be the row record's fields, to be read again after each.
__attribute__((target("avx2"))) int32_t label_row_avx2(colour_label_row* r, int32_t x, int32_t end) {
  const __m256i limit = _mm256_set1_epi32(r->limit), lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i centre_after = _mm256_set1_epi32(r->centre_from - 1), centre_before = _mm256_set1_epi32(r->centre_to);
  const uint8_t* const pixels = r->pixels;
  const int32_t* const cells = r->cell_labels;
  const int32_t* const kind_of = r->kinds;
  int32_t* const labels = r->labels;
  uint8_t* const marks = r->marks;
  colour_label_counts counts = r->counts;
  int32_t colour_from = r->colour_from, colour_to = r->colour_to;
  for (; x + 8 <= end && x + 10 <= counts.width; x += 8) {
    const __m256i own = _mm256_i32gather_epi32(cells, colour_cells_avx2(pixels + 3 * x), 4);
    const __m256i edge_marks = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(marks + x)));
    const __m256i kept = _mm256_cmpeq_epi32(edge_marks, _mm256_setzero_si256());
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(labels + x), _mm256_blendv_epi8(limit, own, kept));
    const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(x), lane);
    const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(at, centre_after), _mm256_cmpgt_epi32(centre_before, at));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(own, _mm256_set1_epi32(counts.run_label))) == -1) {
      __m256i* column = reinterpret_cast<__m256i*>(counts.column_profile + size_t(counts.run_label) * counts.width + x);
      _mm256_storeu_si256(column, _mm256_sub_epi32(_mm256_loadu_si256(column), _mm256_set1_epi32(-1)));
      counts.run += 8;
      mark_step_avx2(marks, x, _mm256_set1_epi32(kind_of[counts.run_label]), kept, inside, &colour_from, &colour_to);
    } else {
      count_mixed_step_avx2(counts, own, x);
      mark_step_avx2(marks, x, _mm256_i32gather_epi32(kind_of, own, 4), kept, inside, &colour_from, &colour_to);
    }
  }
  r->counts = counts;
  r->colour_from = colour_from;
  r->colour_to = colour_to;
  return x;
}

// Eight cells a step, worked out side by side and counted one by one.
__attribute__((target("avx2"))) int32_t count_cells_avx2(const uint8_t* pixels, const uint8_t* marks, int32_t x,
                                                          int32_t end, int32_t width, int32_t* counts,
                                                          int64_t* kept) {
  const __m256i copy = _mm256_setr_epi32(0, kCellCopyStride, 2 * kCellCopyStride, 3 * kCellCopyStride, 0,
                                         kCellCopyStride, 2 * kCellCopyStride, 3 * kCellCopyStride);
  const __m256i spare = _mm256_set1_epi32(kSpareCell);
  int64_t n = 0;
  alignas(32) int32_t at[8];
  for (; x + 8 <= end && x + 10 <= width; x += 8) {
    const __m256i edge_marks = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(marks + x)));
    const __m256i kept_lanes = _mm256_cmpeq_epi32(edge_marks, _mm256_setzero_si256());
    const __m256i cells = _mm256_blendv_epi8(spare, colour_cells_avx2(pixels + 3 * x), kept_lanes);
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi32(cells, copy));
    for (const int32_t i : at) ++counts[i];
    n += __builtin_popcount(uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(kept_lanes))));
  }
  *kept += n;
  return x;
}

// Eight labels a step; steps with nothing covered are passed over.
__attribute__((target("avx2"))) int32_t reject_covered_avx2(const uint8_t* covered, const int32_t* kept,
                                                             int32_t limit, int32_t* line, int32_t width) {
  const __m256i rejected = _mm256_set1_epi32(limit), zero = _mm256_setzero_si256();
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(covered + x));
    if (_mm_cvtsi128_si64(bytes) == 0) continue;
    __m256i* at = reinterpret_cast<__m256i*>(line + x);
    const __m256i labels = _mm256_loadu_si256(at);
    const __m256i uncovered = _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(bytes), zero);
    const __m256i not_kept = _mm256_cmpeq_epi32(_mm256_i32gather_epi32(kept, labels, 4), zero);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(labels, rejected, _mm256_andnot_si256(uncovered, not_kept)));
  }
  return x;
}

bool has_sse41() {
  static const bool yes = __builtin_cpu_supports("sse4.1");
  return yes;
}

// The shuffles of the darkest-of-four step (see the SSE4.1 form below),
// alike in both 128-bit halves.
struct darkest_shuffles_avx2 {
  __m256i lo0, hi0, lo1, hi1, lo2, hi2, even_lo, even_hi, odd_lo, odd_hi, pack;
};

struct darkest_row_avx2 {
  __m256i even, odd, brightness_even, brightness_odd;
};

__attribute__((target("avx2"))) inline __m256i twice_avx2(__m128i v) { return _mm256_broadcastsi128_si256(v); }

// 24 bytes from p into the low half and 24 from p + 24 into the high half.
__attribute__((target("avx2"))) inline darkest_row_avx2 darkest_row_of_avx2(const uint8_t* p,
                                                                            const darkest_shuffles_avx2& k) {
  auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  const __m256i a = _mm256_set_m128i(load(p + 24), load(p)), b = _mm256_set_m128i(load(p + 32), load(p + 8));
  const __m256i c0 = _mm256_or_si256(_mm256_shuffle_epi8(a, k.lo0), _mm256_shuffle_epi8(b, k.hi0));
  const __m256i c1 = _mm256_or_si256(_mm256_shuffle_epi8(a, k.lo1), _mm256_shuffle_epi8(b, k.hi1));
  const __m256i c2 = _mm256_or_si256(_mm256_shuffle_epi8(a, k.lo2), _mm256_shuffle_epi8(b, k.hi2));
  const __m256i v =
      _mm256_add_epi16(_mm256_add_epi16(c0, _mm256_sub_epi16(_mm256_slli_epi16(c1, 3), c1)), _mm256_slli_epi16(c2, 1));
  return {_mm256_or_si256(_mm256_shuffle_epi8(a, k.even_lo), _mm256_shuffle_epi8(b, k.even_hi)),
          _mm256_or_si256(_mm256_shuffle_epi8(a, k.odd_lo), _mm256_shuffle_epi8(b, k.odd_hi)),
          _mm256_and_si256(v, _mm256_set1_epi32(0xFFFF)), _mm256_srli_epi32(v, 16)};
}

// Lanes where a later candidate wins: not brighter than the best so far.
__attribute__((target("avx2"))) inline __m256i later_wins_avx2(__m256i later, __m256i best) {
  return _mm256_cmpeq_epi32(_mm256_cmpgt_epi32(later, best), _mm256_setzero_si256());
}

// Twelve bytes of each half to out and out + 12.
__attribute__((target("avx2"))) inline void store_halves_avx2(uint8_t* out, __m256i packed) {
  const __m128i first = _mm256_castsi256_si128(packed), second = _mm256_extracti128_si256(packed, 1);
  const int32_t first_last = _mm_extract_epi32(first, 2), second_last = _mm_extract_epi32(second, 2);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), first);
  __builtin_memcpy(out + 8, &first_last, 4);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), second);
  __builtin_memcpy(out + 20, &second_last, 4);
}

// Eight output pixels a step from sixteen pixels of each row: each 128-bit
// half does what the SSE4.1 step below does for four, on its own 24 bytes,
// so the reads stop at byte 6x + 47, the last one the step needs.
__attribute__((target("avx2"))) int32_t darkest_of_four_avx2(const uint8_t* top, const uint8_t* bottom,
                                                              uint8_t* out, int32_t x, int32_t end) {
  const darkest_shuffles_avx2 k{
      twice_avx2(_mm_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
      twice_avx2(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 4, -1, 7, -1, 10, -1, 13, -1)),
      twice_avx2(_mm_setr_epi8(1, -1, 4, -1, 7, -1, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
      twice_avx2(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 5, -1, 8, -1, 11, -1, 14, -1)),
      twice_avx2(_mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
      twice_avx2(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 6, -1, 9, -1, 12, -1, 15, -1)),
      twice_avx2(_mm_setr_epi8(0, 1, 2, -1, 6, 7, 8, -1, 12, 13, 14, -1, -1, -1, -1, -1)),
      twice_avx2(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 11, 12, -1)),
      twice_avx2(_mm_setr_epi8(3, 4, 5, -1, 9, 10, 11, -1, 15, -1, -1, -1, -1, -1, -1, -1)),
      twice_avx2(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 8, 9, -1, 13, 14, 15, -1)),
      twice_avx2(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1))};
  for (; x + 8 <= end; x += 8) {
    const darkest_row_avx2 t = darkest_row_of_avx2(top + 6 * x, k), u = darkest_row_of_avx2(bottom + 6 * x, k);
    __m256i value = t.brightness_even, chosen = t.even;
    chosen = _mm256_blendv_epi8(chosen, t.odd, later_wins_avx2(t.brightness_odd, value));
    value = _mm256_min_epi32(value, t.brightness_odd);
    chosen = _mm256_blendv_epi8(chosen, u.even, later_wins_avx2(u.brightness_even, value));
    value = _mm256_min_epi32(value, u.brightness_even);
    chosen = _mm256_blendv_epi8(chosen, u.odd, later_wins_avx2(u.brightness_odd, value));
    store_halves_avx2(out + 3 * x, _mm256_shuffle_epi8(chosen, k.pack));
  }
  return x;
}

// Four output pixels a step from eight pixels of each row (24 bytes, read as
// two overlapping 16-byte loads). The channels go to 16-bit lanes for the
// brightness, the candidates to 32-bit lanes (three bytes and a zero), and
// the choice is made in the order a, b, c, d with "<=" as in the portable
// loop, then the four winners are packed back to twelve bytes.
__attribute__((target("sse4.1"))) int32_t darkest_of_four_sse41(const uint8_t* top, const uint8_t* bottom,
                                                                uint8_t* out, int32_t x, int32_t end) {
  const __m128i lo0 = _mm_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i hi0 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 4, -1, 7, -1, 10, -1, 13, -1);
  const __m128i lo1 = _mm_setr_epi8(1, -1, 4, -1, 7, -1, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i hi1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 5, -1, 8, -1, 11, -1, 14, -1);
  const __m128i lo2 = _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i hi2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 6, -1, 9, -1, 12, -1, 15, -1);
  // Pixels 0, 2, 4, 6 (even) and 1, 3, 5, 7 (odd) as 32-bit lanes.
  const __m128i even_lo = _mm_setr_epi8(0, 1, 2, -1, 6, 7, 8, -1, 12, 13, 14, -1, -1, -1, -1, -1);
  const __m128i even_hi = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 11, 12, -1);
  const __m128i odd_lo = _mm_setr_epi8(3, 4, 5, -1, 9, 10, 11, -1, 15, -1, -1, -1, -1, -1, -1, -1);
  const __m128i odd_hi = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 8, 9, -1, 13, 14, 15, -1);
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m128i low16 = _mm_set1_epi32(0xFFFF);
  struct Row {
    __m128i even, odd, brightness_even, brightness_odd;
  };
  auto row_of = [&](const uint8_t* p) __attribute__((target("sse4.1"))) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    const __m128i c0 = _mm_or_si128(_mm_shuffle_epi8(a, lo0), _mm_shuffle_epi8(b, hi0));
    const __m128i c1 = _mm_or_si128(_mm_shuffle_epi8(a, lo1), _mm_shuffle_epi8(b, hi1));
    const __m128i c2 = _mm_or_si128(_mm_shuffle_epi8(a, lo2), _mm_shuffle_epi8(b, hi2));
    // c0 + 7 c1 + 2 c2 in 16 bits (at most 2550), pixels 0..7 in order.
    const __m128i v = _mm_add_epi16(_mm_add_epi16(c0, _mm_sub_epi16(_mm_slli_epi16(c1, 3), c1)), _mm_slli_epi16(c2, 1));
    return Row{_mm_or_si128(_mm_shuffle_epi8(a, even_lo), _mm_shuffle_epi8(b, even_hi)),
               _mm_or_si128(_mm_shuffle_epi8(a, odd_lo), _mm_shuffle_epi8(b, odd_hi)), _mm_and_si128(v, low16),
               _mm_srli_epi32(v, 16)};
  };
  for (; x + 4 <= end; x += 4) {
    const Row t = row_of(top + 6 * x), u = row_of(bottom + 6 * x);
    __m128i value = t.brightness_even, chosen = t.even;
    // A later candidate wins when it is not brighter than the best so far.
    __m128i take = _mm_cmpeq_epi32(_mm_cmpgt_epi32(t.brightness_odd, value), _mm_setzero_si128());
    chosen = _mm_blendv_epi8(chosen, t.odd, take);
    value = _mm_min_epi32(value, t.brightness_odd);
    take = _mm_cmpeq_epi32(_mm_cmpgt_epi32(u.brightness_even, value), _mm_setzero_si128());
    chosen = _mm_blendv_epi8(chosen, u.even, take);
    value = _mm_min_epi32(value, u.brightness_even);
    take = _mm_cmpeq_epi32(_mm_cmpgt_epi32(u.brightness_odd, value), _mm_setzero_si128());
    chosen = _mm_blendv_epi8(chosen, u.odd, take);
    const __m128i packed = _mm_shuffle_epi8(chosen, pack);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * x), packed);
    const int32_t last = _mm_extract_epi32(packed, 2);
    __builtin_memcpy(out + 3 * x + 8, &last, 4);
  }
  return x;
}

}  // namespace

int32_t colour_darkest_of_four_vector(const uint8_t* top, const uint8_t* bottom, uint8_t* out, int32_t x,
                                      int32_t end) {
  if (has_avx2()) x = darkest_of_four_avx2(top, bottom, out, x, end);
  return has_sse41() ? darkest_of_four_sse41(top, bottom, out, x, end) : x;
}

int32_t colour_table_row_vector(uint8_t* pixels, int32_t width, const uint8_t* table) {
  return has_avx2() ? table_row_avx2(pixels, width, table) : 0;
}

int32_t colour_reject_covered_vector(const uint8_t* covered, const int32_t* kept, int32_t limit, int32_t* line,
                                     int32_t width) {
  return has_avx2() ? reject_covered_avx2(covered, kept, limit, line, width) : 0;
}

int32_t colour_label_row_vector(colour_label_row* row, int32_t x, int32_t end) {
  return has_avx2() ? label_row_avx2(row, x, end) : x;
}

int32_t colour_count_cells_vector(const uint8_t* pixels, const uint8_t* marks, int32_t x, int32_t end,
                                  int32_t width, int32_t* counts, int64_t* kept) {
  return has_avx2() && x % kCellCopies == 0 ? count_cells_avx2(pixels, marks, x, end, width, counts, kept) : x;
}

namespace {

// The pixels of a step whose bytes are set in `bytes` (three a pixel).
uint32_t pixels_of_bytes(uint32_t bytes) {
  uint32_t pixels = 0;
  while (bytes != 0) {
    const int32_t i = __builtin_ctz(bytes) / 3;
    pixels |= 1u << i;
    bytes &= ~(7u << (3 * i));
  }
  return pixels;
}

__attribute__((target("avx2"))) inline __m256i load_avx2(const uint8_t* q) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
}

__attribute__((target("avx2"))) inline __m256i gap_avx2(__m256i a, __m256i b) {
  return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
}

// The bytes of a step where a channel differs from the left, lower-left,
// lower or lower-right neighbour's by more than `below`.
__attribute__((target("avx2"))) uint32_t edge_bytes_avx2(const uint8_t* p, const uint8_t* n, __m256i below) {
  const __m256i c = load_avx2(p);
  const __m256i g = _mm256_max_epu8(_mm256_max_epu8(gap_avx2(c, load_avx2(p - 3)), gap_avx2(c, load_avx2(n - 3))),
                                    _mm256_max_epu8(gap_avx2(c, load_avx2(n)), gap_avx2(c, load_avx2(n + 3))));
  const __m256i over = _mm256_cmpeq_epi8(_mm256_subs_epu8(g, below), _mm256_setzero_si256());
  return ~uint32_t(_mm256_movemask_epi8(over));
}

// c0 + 7 c1 + 2 c2 of each lane.
__attribute__((target("avx2"))) inline __m256i brightness_avx2(__m256i pixels) {
  const __m256i weights = _mm256_set1_epi32(0x00020701);
  return _mm256_madd_epi16(_mm256_maddubs_epi16(pixels, weights), _mm256_set1_epi16(1));
}

// Sets mask[i] for each bit i of `bits`.
inline void set_marks(uint8_t* mask, uint32_t bits) {
  for (; bits != 0; bits &= bits - 1) mask[__builtin_ctz(bits)] = 1;
}

// The edge marks of pixels x .. x + 7 at once: against each neighbour that
// differs by more than `below` in a channel, the brighter pixel of the pair
// is marked (the neighbour on equal brightness).
__attribute__((target("avx2"))) void edge_marks_avx2(const uint8_t* row, const uint8_t* next, uint8_t* marks,
                                                     uint8_t* marks_next, int32_t x, uint8_t below) {
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(below)), zero = _mm256_setzero_si256();
  const __m256i p = spread_pixels_avx2(row + 3 * x), bp = brightness_avx2(p);
  const uint8_t* neighbours[4] = {row + 3 * x - 3, next + 3 * x - 3, next + 3 * x, next + 3 * x + 3};
  uint32_t own = 0, theirs[4];
  for (int32_t k = 0; k < 4; ++k) {
    const __m256i n = spread_pixels_avx2(neighbours[k]);
    const __m256i over = _mm256_cmpeq_epi32(_mm256_subs_epu8(gap_avx2(p, n), limit), zero);  // -1: no edge
    const __m256i brighter = _mm256_cmpgt_epi32(bp, brightness_avx2(n));
    own |= lane_bits_avx2(_mm256_andnot_si256(over, brighter));
    theirs[k] = lane_bits_avx2(_mm256_andnot_si256(_mm256_or_si256(over, brighter), _mm256_set1_epi32(-1)));
  }
  // Bit j stands for pixel x - 1 + j.
  set_marks(marks + x - 1, own << 1 | theirs[0]);
  set_marks(marks_next + x - 1, theirs[1] | theirs[2] << 1 | theirs[3] << 2);
}

// Ten pixels a step (30 of 32 bytes); the lower-right load reads up to byte
// 3x + 34, so a step needs x + 12 <= width as well as x + 10 <= end.
__attribute__((target("avx2"))) int32_t edge_scan_avx2(const uint8_t* row, const uint8_t* next, int32_t x,
                                                        int32_t end, int32_t width, uint8_t below,
                                                        uint32_t* hits) {
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(below));
  for (; x + 10 <= end && x + 12 <= width; x += 10) {
    const uint32_t bytes = edge_bytes_avx2(row + 3 * x, next + 3 * x, limit) & ((1u << 30) - 1);
    if (bytes != 0) {
      *hits = pixels_of_bytes(bytes);
      return x;
    }
  }
  return x;
}

// SSE2 (every x86-64 has it): five pixels a step (15 of 16 bytes); the
// lower-right load reads up to byte 3x + 18, so x + 7 <= width.
int32_t edge_scan_sse2(const uint8_t* row, const uint8_t* next, int32_t x, int32_t end, int32_t width,
                       uint8_t below, uint32_t* hits) {
  const __m128i limit = _mm_set1_epi8(static_cast<char>(below));
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto gap = [](__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); };
  for (; x + 5 <= end && x + 7 <= width; x += 5) {
    const __m128i p = load(row + 3 * x);
    const __m128i g = _mm_max_epu8(_mm_max_epu8(gap(p, load(row + 3 * x - 3)), gap(p, load(next + 3 * x - 3))),
                                   _mm_max_epu8(gap(p, load(next + 3 * x)), gap(p, load(next + 3 * x + 3))));
    const __m128i over = _mm_cmpeq_epi8(_mm_subs_epu8(g, limit), _mm_setzero_si128());
    const uint32_t bytes = ~uint32_t(_mm_movemask_epi8(over)) & 0x7FFF;
    if (bytes != 0) {
      *hits = pixels_of_bytes(bytes);
      return x;
    }
  }
  return x;
}

}  // namespace

// The step reads up to byte 3x + 30 of the row below, so x + 11 <= width.
bool colour_edge_marks_vector(const uint8_t* row, const uint8_t* next, uint8_t* marks, uint8_t* marks_next,
                              int32_t x, int32_t width, int32_t edge_strength) {
  if (!has_avx2() || edge_strength <= 0 || x < 1 || x + 11 > width) return false;
  edge_marks_avx2(row, next, marks, marks_next, x, static_cast<uint8_t>(edge_strength > 256 ? 255 : edge_strength - 1));
  return true;
}

int32_t colour_edge_scan(const uint8_t* row, const uint8_t* next, int32_t x, int32_t end, int32_t width,
                         int32_t edge_strength, uint32_t* hits) {
  *hits = 0;
  if (edge_strength <= 0) return x;
  const uint8_t below = static_cast<uint8_t>(edge_strength > 256 ? 255 : edge_strength - 1);
  return has_avx2() ? edge_scan_avx2(row, next, x, end, width, below, hits)
                    : edge_scan_sse2(row, next, x, end, width, below, hits);
}

#else

int32_t colour_table_row_vector(uint8_t*, int32_t, const uint8_t*) { return 0; }
int32_t colour_darkest_of_four_vector(const uint8_t*, const uint8_t*, uint8_t*, int32_t x, int32_t) { return x; }
bool colour_edge_marks_vector(const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, int32_t) {
  return false;
}
int32_t colour_edge_scan(const uint8_t*, const uint8_t*, int32_t x, int32_t, int32_t, int32_t, uint32_t* hits) {
  *hits = 0;
  return x;
}
int32_t colour_label_row_vector(colour_label_row*, int32_t x, int32_t) { return x; }
int32_t colour_reject_covered_vector(const uint8_t*, const int32_t*, int32_t, int32_t*, int32_t) { return 0; }
int32_t colour_count_cells_vector(const uint8_t*, const uint8_t*, int32_t x, int32_t, int32_t, int32_t*, int64_t*) {
  return x;
}

#endif
