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

inline __m128i load8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i loadw(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

void gradient_row_sse2(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint16_t* g, int32_t w) {
  const __m128i even = _mm_set1_epi16(254);
  int32_t x = 1;
  // A group of 8 at x reads bytes x - 1 .. x + 8.
  for (; x + 8 <= w - 1; x += 8) {
    const __m128i a = _mm_and_si128(load8(up + x - 1), even), b = _mm_and_si128(load8(up + x), even),
                  c = _mm_and_si128(load8(up + x + 1), even);
    const __m128i d = _mm_and_si128(load8(mid + x - 1), even), f = _mm_and_si128(load8(mid + x + 1), even);
    const __m128i gg = _mm_and_si128(load8(down + x - 1), even), h = _mm_and_si128(load8(down + x), even),
                  i = _mm_and_si128(load8(down + x + 1), even);
    const __m128i sh = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(a, gg), _mm_slli_epi16(d, 1)),
                                     _mm_add_epi16(_mm_add_epi16(c, i), _mm_slli_epi16(f, 1)));
    const __m128i sv = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(a, c), _mm_slli_epi16(b, 1)),
                                     _mm_add_epi16(_mm_add_epi16(gg, i), _mm_slli_epi16(h, 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g + x), _mm_srli_epi16(_mm_add_epi16(abs16(sh), abs16(sv)), 1));
  }
  if (w <= 0) return;
  g[0] = 0;
  for (; x + 1 < w; ++x) {
    const int32_t a = up[x - 1] & 254, b = up[x] & 254, c = up[x + 1] & 254;
    const int32_t d = mid[x - 1] & 254, f = mid[x + 1] & 254;
    const int32_t gg = down[x - 1] & 254, h = down[x] & 254, i = down[x + 1] & 254;
    const int32_t sh = (a + 2 * d + gg) - (c + 2 * f + i);
    const int32_t sv = (a + 2 * b + c) - (gg + 2 * h + i);
    g[x] = static_cast<uint16_t>((std::abs(sh) + std::abs(sv)) >> 1);
  }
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

void decide_row_sse2(const uint8_t* const* rows7, const uint8_t* active, int32_t w, int32_t fixed,
                     int32_t strength, uint8_t* white) {
  const uint8_t* row = rows7[kBorder];
  const __m128i zero = _mm_setzero_si128();
  const __m128i k16 = _mm_set1_epi16(static_cast<int16_t>(strength));
  // p > fixed, as a byte test: p - fixed (saturating) is non-zero.
  const bool all_white_fixed = fixed < 0;
  const __m128i f8 = _mm_set1_epi8(static_cast<char>(std::max(fixed, 0)));
  auto fixed_decision = [&](__m128i p) {
    if (all_white_fixed) return _mm_set1_epi8(-1);
    return _mm_xor_si128(_mm_cmpeq_epi8(_mm_subs_epu8(p, f8), zero), _mm_set1_epi8(-1));
  };
  // The first group holds columns 0 .. 2, whose windows would leave the
  // row: the plain rule decides it.
  const int32_t head = std::min(w, 16);
  plain_threshold_kernels().decide_row(rows7, active, head, fixed, strength, white);
  int32_t x = head;
  for (; x + 16 <= w; x += 16) {
    const __m128i p = load16(row + x);
    __m128i decision = fixed_decision(p);
    const __m128i act = load16(active + x);
    // Active pixels exist only in columns 3 .. w - 4, so a group holding
    // one reads columns x - 3 .. x + 18 inside the row.
    if (_mm_movemask_epi8(act) != 0 && x + 16 + kBorder <= w) {
      __m128i mn_lo = _mm_set1_epi8(-1), mx_lo = zero, mn_hi = _mm_set1_epi8(-1), mx_hi = zero;
      for (int r = 0; r < 7; ++r) {
        const __m128i lo = load16(rows7[r] + x - kBorder);
        const __m128i hi = load16(rows7[r] + x - kBorder + 16);
        mn_lo = _mm_min_epu8(mn_lo, lo);
        mx_lo = _mm_max_epu8(mx_lo, lo);
        mn_hi = _mm_min_epu8(mn_hi, hi);
        mx_hi = _mm_max_epu8(mx_hi, hi);
      }
      __m128i mn = mn_lo, mx = mx_lo;
      mn = _mm_min_epu8(mn, window<1>(mn_lo, mn_hi));
      mn = _mm_min_epu8(mn, window<2>(mn_lo, mn_hi));
      mn = _mm_min_epu8(mn, window<3>(mn_lo, mn_hi));
      mn = _mm_min_epu8(mn, window<4>(mn_lo, mn_hi));
      mn = _mm_min_epu8(mn, window<5>(mn_lo, mn_hi));
      mn = _mm_min_epu8(mn, window<6>(mn_lo, mn_hi));
      mx = _mm_max_epu8(mx, window<1>(mx_lo, mx_hi));
      mx = _mm_max_epu8(mx, window<2>(mx_lo, mx_hi));
      mx = _mm_max_epu8(mx, window<3>(mx_lo, mx_hi));
      mx = _mm_max_epu8(mx, window<4>(mx_lo, mx_hi));
      mx = _mm_max_epu8(mx, window<5>(mx_lo, mx_hi));
      mx = _mm_max_epu8(mx, window<6>(mx_lo, mx_hi));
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
      decision = _mm_or_si128(_mm_and_si128(act, windowed), _mm_andnot_si128(act, decision));
    } else if (_mm_movemask_epi8(act) != 0) {
      break;  // the plain rule finishes the row
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(white + x), decision);
  }
  if (x < w) {
    // The plain rule for the rest of the row, through the plain kernel.
    const uint8_t* shifted[7];
    for (int r = 0; r < 7; ++r) shifted[r] = rows7[r] + x;
    // Columns before x are still addressable through the shifted rows.
    plain_threshold_kernels().decide_row(shifted, active + x, w - x, fixed, strength, white + x);
  }
}

}  // namespace

const ThresholdRowKernels& sse2_threshold_kernels() {
  static const ThresholdRowKernels k{gradient_row_sse2, update_sums_sse2, activity_row_sse2, decide_row_sse2};
  return k;
}

}  // namespace pageprep::detail
