// SSE2 row kernels of the adaptive binarization filter. Each kernel does
// whole groups with the vector instructions and hands the ends of the row
// to the plain rule, so every pixel gets the plain form's value; see
// AdaptiveThresholdRows.h.
#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "internal/AdaptiveThresholdRows.h"

namespace pageprep::detail {

namespace {

constexpr int32_t kBorder = 3;

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i loadw(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// G of 8 columns from the 16-bit lanes of the 3 x 3 neighbourhood.
inline __m128i gradient8(__m128i a, __m128i b, __m128i c, __m128i d, __m128i f, __m128i g, __m128i h, __m128i i) {
  const __m128i sh = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(a, g), _mm_slli_epi16(d, 1)),
                                   _mm_add_epi16(_mm_add_epi16(c, i), _mm_slli_epi16(f, 1)));
  const __m128i sv = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(a, c), _mm_slli_epi16(b, 1)),
                                   _mm_add_epi16(_mm_add_epi16(g, i), _mm_slli_epi16(h, 1)));
  return _mm_srli_epi16(_mm_add_epi16(abs16(sh), abs16(sv)), 1);
}

void gradient_row_sse2(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint16_t* g, int32_t w) {
  const __m128i even = _mm_set1_epi8(static_cast<char>(254));
  const __m128i zero = _mm_setzero_si128();
  int32_t x = 1;
  // A group of 16 at x reads bytes x - 1 .. x + 16, all inside the row.
  for (; x + 16 <= w - 1; x += 16) {
    __m128i v[9];
    const uint8_t* rows[3] = {up, mid, down};
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) v[3 * r + k] = _mm_and_si128(load16(rows[r] + x - 1 + k), even);
    auto lo = [&](int n) { return _mm_unpacklo_epi8(v[n], zero); };
    auto hi = [&](int n) { return _mm_unpackhi_epi8(v[n], zero); };
    // a b c / d e f / g h i are v[0..8]; the centre v[4] does not count.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g + x),
                     gradient8(lo(0), lo(1), lo(2), lo(3), lo(5), lo(6), lo(7), lo(8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g + x + 8),
                     gradient8(hi(0), hi(1), hi(2), hi(3), hi(5), hi(6), hi(7), hi(8)));
  }
  if (w <= 0) return;
  g[0] = 0;
  for (; x + 1 < w; ++x) g[x] = gradient_at(up, mid, down, x);
  if (w > 1) g[w - 1] = 0;
}

void update_sums_sse2(uint16_t* sums, const uint16_t* enter, const uint16_t* leave, int32_t w) {
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    __m128i s = _mm_add_epi16(loadw(sums + x), loadw(enter + x));
    if (leave) s = _mm_sub_epi16(s, loadw(leave + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), s);
  }
  for (; x < w; ++x) sums[x] = static_cast<uint16_t>(sums[x] + enter[x] - (leave ? leave[x] : 0));
}

void activity_row_sse2(const uint16_t* sums, int32_t w, int32_t two_a, uint8_t* active) {
  if (w <= 0) return;
  std::memset(active, 0, static_cast<size_t>(w));
  if (w < 2 * kBorder + 1) return;
  const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(two_a));
  int32_t x = kBorder;
  // The sum of 5 column sums stays below 32,768, so a signed compare is exact.
  for (; x + 7 <= w - 1 - kBorder; x += 8) {
    const __m128i s = _mm_add_epi16(
        _mm_add_epi16(_mm_add_epi16(loadw(sums + x - 2), loadw(sums + x - 1)), _mm_add_epi16(loadw(sums + x), loadw(sums + x + 1))),
        loadw(sums + x + 2));
    const __m128i on = _mm_cmpgt_epi16(s, limit);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(active + x), _mm_packs_epi16(on, on));
  }
  for (; x <= w - 1 - kBorder; ++x) {
    const int32_t s = sums[x - 2] + sums[x - 1] + sums[x] + sums[x + 1] + sums[x + 2];
    active[x] = s > two_a ? 255 : 0;
  }
}

// Bytes k .. k + 15 of the 32-byte sequence lo, hi.
template <int K>
inline __m128i window(__m128i lo, __m128i hi) {
  if constexpr (K == 0) return lo;
  else return _mm_or_si128(_mm_srli_si128(lo, K), _mm_slli_si128(hi, 16 - K));
}

// The minimum (or maximum) over the 7 columns x - 3 .. x + 3 of each of 16
// pixels, from the column extremes of bytes x - 3 .. x + 28 (lo, hi).
template <bool Min>
inline __m128i horizontal_extreme(__m128i lo, __m128i hi) {
  auto take = [](__m128i a, __m128i b) { return Min ? _mm_min_epu8(a, b) : _mm_max_epu8(a, b); };
  __m128i e = take(lo, window<1>(lo, hi));
  e = take(e, window<2>(lo, hi));
  e = take(e, window<3>(lo, hi));
  e = take(e, window<4>(lo, hi));
  e = take(e, window<5>(lo, hi));
  return take(e, window<6>(lo, hi));
}

// The decisions of the 16 pixels x .. x + 15 (3 <= x, x + 19 <= w): the
// fixed threshold, and for active pixels the window threshold. Reads
// columns x - 3 .. x + 18 of the 7 rows.
inline __m128i decide_group(const uint8_t* const* rows7, const uint8_t* active, int32_t x, int32_t fixed,
                            const __m128i k16) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(-1);
  const __m128i p = load16(rows7[kBorder] + x);
  // p > fixed as a byte test: p - fixed (saturating) is non-zero.
  const __m128i fixed_white =
      fixed < 0 ? ones
                : _mm_xor_si128(_mm_cmpeq_epi8(_mm_subs_epu8(p, _mm_set1_epi8(static_cast<char>(fixed))), zero), ones);
  const __m128i act = load16(active + x);
  if (_mm_movemask_epi8(act) == 0) return fixed_white;
  __m128i mn_lo = ones, mx_lo = zero, mn_hi = ones, mx_hi = zero;
  for (int r = 0; r < 7; ++r) {
    // Columns x - 3 .. x + 12, and x + 13 .. x + 18 in the low bytes of
    // hi (read as x + 3 .. x + 18, which ends at the window's last column).
    const __m128i lo = load16(rows7[r] + x - kBorder);
    const __m128i hi = _mm_srli_si128(load16(rows7[r] + x + kBorder), 10);
    mn_lo = _mm_min_epu8(mn_lo, lo);
    mx_lo = _mm_max_epu8(mx_lo, lo);
    mn_hi = _mm_min_epu8(mn_hi, hi);
    mx_hi = _mm_max_epu8(mx_hi, hi);
  }
  const __m128i mn = horizontal_extreme<true>(mn_lo, mn_hi);
  const __m128i mx = horizontal_extreme<false>(mx_lo, mx_hi);
  // t = mn + ((mn - (mn K >> 7) + K) (mx - mn) >> 8) in 16-bit lanes:
  // every product stays below 65,536, so the logical shifts equal the
  // signed divisions of the plain rule.
  auto threshold = [&](__m128i mn16, __m128i mx16) {
    const __m128i bracket = _mm_add_epi16(_mm_sub_epi16(mn16, _mm_srli_epi16(_mm_mullo_epi16(mn16, k16), 7)), k16);
    return _mm_add_epi16(mn16, _mm_srli_epi16(_mm_mullo_epi16(bracket, _mm_sub_epi16(mx16, mn16)), 8));
  };
  const __m128i t_lo = threshold(_mm_unpacklo_epi8(mn, zero), _mm_unpacklo_epi8(mx, zero));
  const __m128i t_hi = threshold(_mm_unpackhi_epi8(mn, zero), _mm_unpackhi_epi8(mx, zero));
  const __m128i w_lo = _mm_cmpgt_epi16(_mm_unpacklo_epi8(p, zero), t_lo);
  const __m128i w_hi = _mm_cmpgt_epi16(_mm_unpackhi_epi8(p, zero), t_hi);
  const __m128i windowed = _mm_packs_epi16(w_lo, w_hi);
  return _mm_or_si128(_mm_and_si128(act, windowed), _mm_andnot_si128(act, fixed_white));
}

void decide_row_sse2(const uint8_t* const* rows7, const uint8_t* active, int32_t w, int32_t fixed,
                     int32_t strength, uint8_t* white) {
  // Groups need the 3 columns on either side inside the row.
  constexpr int32_t kGroup = 16;
  constexpr int32_t kSpan = kGroup + 2 * kBorder;
  const auto& plain = plain_threshold_kernels();
  if (w < kSpan) return plain.decide_row(rows7, active, w, fixed, strength, white);
  const __m128i k16 = _mm_set1_epi16(static_cast<int16_t>(strength));
  // Columns 0 .. 2 and w - 3 .. w - 1 are never active: the fixed rule.
  plain.decide_row(rows7, active, kBorder, fixed, strength, white);
  const uint8_t* tail[7];
  for (int r = 0; r < 7; ++r) tail[r] = rows7[r] + (w - kBorder);
  plain.decide_row(tail, active + (w - kBorder), kBorder, fixed, strength, white + (w - kBorder));
  int32_t x = kBorder;
  for (; x + kGroup + kBorder <= w; x += kGroup)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(white + x), decide_group(rows7, active, x, fixed, k16));
  // A last group that ends at column w - 4 overlaps the one before.
  if (x < w - kBorder) {
    const int32_t last = w - kBorder - kGroup;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(white + last), decide_group(rows7, active, last, fixed, k16));
  }
}

}  // namespace

const ThresholdRowKernels& sse2_threshold_kernels() {
  static const ThresholdRowKernels k{gradient_row_sse2, update_sums_sse2, activity_row_sse2, decide_row_sse2};
  return k;
}

}  // namespace pageprep::detail
