// The AVX2 form of the adaptive binarization filter; see
// internal/FastThreshold.h. Only the functions marked for AVX2 use its
// instructions, and they run only when the processor reports it.
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "internal/AdaptiveThresholdRows.h"
#include "internal/FastThreshold.h"
#include "pageprep/AdaptiveThreshold.h"
#include "pageprep/CpuFeatures.h"

namespace pageprep::bitonal {

namespace {

constexpr int32_t kBorder = 3;     // rows and columns that always use the fixed threshold
constexpr int32_t kMinWidth = 64;  // narrower rows take the library's filter
constexpr int32_t kPad = 64;       // slack after every work row for whole vector loads

#define TARN_AVX2 __attribute__((target("avx2")))

// The row ends take the library filter's own rules for one pixel
// (gradient_at, window_threshold).
using pageprep::detail::gradient_at;
using pageprep::detail::window_threshold;

// ---- vector steps ----------------------------------------------------------

TARN_AVX2 inline __m256i widen(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
TARN_AVX2 inline __m256i load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
TARN_AVX2 inline void store256(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

TARN_AVX2 inline __m256i even_at(const uint8_t* p, __m256i even) { return _mm256_and_si256(widen(p), even); }

// The sum of the column sums at - 2 .. at + 2 of 16 columns.
TARN_AVX2 inline __m256i sum5(const uint16_t* sums, int32_t at) {
  return _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(load256(sums + at - 2), load256(sums + at - 1)),
                                           _mm256_add_epi16(load256(sums + at), load256(sums + at + 1))),
                          load256(sums + at + 2));
}

// The gradient row of the rows above, at and below into its ring slot, and
// the column sums moved by the change of the slot (the slot held the row
// that leaves the 5-row window, or zeros while the window fills).
TARN_AVX2 void gradient_into_sums(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint16_t* slot,
                                  uint16_t* sums, int32_t w) {
  const __m256i even = _mm256_set1_epi16(254);
  int32_t x = 1;
  for (; x + 16 <= w - 1; x += 16) {
    const __m256i a = even_at(up + x - 1, even), b = even_at(up + x, even), c = even_at(up + x + 1, even);
    const __m256i d = even_at(mid + x - 1, even), f = even_at(mid + x + 1, even);
    const __m256i g = even_at(down + x - 1, even), h = even_at(down + x, even), i = even_at(down + x + 1, even);
    const __m256i sh = _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(a, g), _mm256_slli_epi16(d, 1)),
                                        _mm256_add_epi16(_mm256_add_epi16(c, i), _mm256_slli_epi16(f, 1)));
    const __m256i sv = _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(a, c), _mm256_slli_epi16(b, 1)),
                                        _mm256_add_epi16(_mm256_add_epi16(g, i), _mm256_slli_epi16(h, 1)));
    const __m256i grad = _mm256_srli_epi16(_mm256_add_epi16(_mm256_abs_epi16(sh), _mm256_abs_epi16(sv)), 1);
    const __m256i old = load256(slot + x);
    store256(sums + x, _mm256_sub_epi16(_mm256_add_epi16(load256(sums + x), grad), old));
    store256(slot + x, grad);
  }
  auto put = [&](int32_t at, uint16_t grad) {
    sums[at] = static_cast<uint16_t>(sums[at] + grad - slot[at]);
    slot[at] = grad;
  };
  for (; x + 1 < w; ++x) put(x, gradient_at(up, mid, down, x));
  put(0, 0);
  put(w - 1, 0);
}

// active[x] = 255 when the sum of the column sums x - 2 .. x + 2 exceeds
// two_a, for 3 <= x <= w - 4; 0 elsewhere.
TARN_AVX2 void activity_row(const uint16_t* sums, int32_t w, int32_t two_a, uint8_t* active) {
  const __m256i limit = _mm256_set1_epi16(static_cast<int16_t>(two_a));
  std::memset(active, 0, kBorder);
  int32_t x = kBorder;
  for (; x + 31 <= w - 1 - kBorder; x += 32) {
    const __m256i on_lo = _mm256_cmpgt_epi16(sum5(sums, x), limit);
    const __m256i on_hi = _mm256_cmpgt_epi16(sum5(sums, x + 16), limit);
    store256(active + x, _mm256_permute4x64_epi64(_mm256_packs_epi16(on_lo, on_hi), 0xD8));
  }
  for (; x <= w - 1 - kBorder; ++x) {
    const int32_t s = sums[x - 2] + sums[x - 1] + sums[x] + sums[x + 1] + sums[x + 2];
    active[x] = s > two_a ? 255 : 0;
  }
  std::memset(active + w - kBorder, 0, kBorder + kPad);
}

// white[x] = 255 when p > fixed (fixed -1 .. 255), for x < w.
TARN_AVX2 void fixed_row(const uint8_t* row, int32_t w, int32_t fixed, uint8_t* white) {
  int32_t x = 0;
  if (fixed < 0) {
    std::memset(white, 255, static_cast<size_t>(w));
    return;
  }
  const __m256i f = _mm256_set1_epi8(static_cast<char>(fixed));
  const __m256i zero = _mm256_setzero_si256();
  for (; x + 32 <= w; x += 32) {
    const __m256i above = _mm256_subs_epu8(load256(row + x), f);
    store256(white + x, _mm256_xor_si256(_mm256_cmpeq_epi8(above, zero), _mm256_set1_epi8(-1)));
  }
  for (; x < w; ++x) white[x] = row[x] > fixed ? 255 : 0;
}

// Decision bytes to MSB-first bits, pixels past w white in the last byte.
TARN_AVX2 void pack_row(const uint8_t* white, int32_t w, uint8_t* out) {
  // Reverses the bytes of each group of 8, so that the sign-bit mask holds
  // the leftmost pixel of a group in the byte's highest bit.
  const __m256i reverse =
      _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12,
                       11, 10, 9, 8);
  int32_t x = 0;
  for (; x + 32 <= w; x += 32) {
    const uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(load256(white + x), reverse)));
    std::memcpy(out + x / 8, &bits, sizeof bits);
  }
  for (; x < w; x += 8) {
    const int32_t n = std::min(8, w - x);
    uint8_t v = static_cast<uint8_t>(0xFF >> n);
    for (int32_t k = 0; k < n; ++k)
      if (white[x + k]) v = static_cast<uint8_t>(v | (0x80 >> k));
    out[x / 8] = v;
  }
}

// The column extremes of the 7 rows, for every x < w.
TARN_AVX2 void column_extremes(const uint8_t* const* rows7, int32_t w, uint8_t* mn, uint8_t* mx) {
  int32_t x = 0;
  for (; x + 32 <= w; x += 32) {
    __m256i lo = load256(rows7[0] + x), hi = lo;
    for (int32_t r = 1; r < 7; ++r) {
      const __m256i v = load256(rows7[r] + x);
      lo = _mm256_min_epu8(lo, v);
      hi = _mm256_max_epu8(hi, v);
    }
    store256(mn + x, lo);
    store256(mx + x, hi);
  }
  for (; x < w; ++x) {
    uint8_t lo = rows7[0][x], hi = lo;
    for (int32_t r = 1; r < 7; ++r) {
      lo = std::min(lo, rows7[r][x]);
      hi = std::max(hi, rows7[r][x]);
    }
    mn[x] = lo;
    mx[x] = hi;
  }
}

// The window threshold test p > t of 16 pixels in 16-bit lanes.
TARN_AVX2 inline __m256i window_white16(__m256i p, __m256i mn, __m256i mx, __m256i k) {
  const __m256i bracket = _mm256_add_epi16(_mm256_sub_epi16(mn, _mm256_srli_epi16(_mm256_mullo_epi16(mn, k), 7)), k);
  const __m256i t = _mm256_add_epi16(mn, _mm256_srli_epi16(_mm256_mullo_epi16(bracket, _mm256_sub_epi16(mx, mn)), 8));
  return _mm256_cmpgt_epi16(p, t);
}

// The decisions of row y (rows7 are rows y - 3 .. y + 3): the fixed
// threshold, and the window threshold where a pixel is active.
TARN_AVX2 void decide_row(const uint8_t* const* rows7, const uint8_t* active, int32_t w, int32_t fixed,
                          int32_t strength, uint8_t* col_mn, uint8_t* col_mx, uint8_t* white) {
  const uint8_t* row = rows7[kBorder];
  fixed_row(row, w, fixed, white);
  column_extremes(rows7, w, col_mn, col_mx);
  const __m256i k = _mm256_set1_epi16(static_cast<int16_t>(strength));
  int32_t x = kBorder;
  for (; x + 32 <= w - kBorder; x += 32) {
    const __m256i act = load256(active + x);
    if (_mm256_testz_si256(act, act)) continue;
    __m256i mn = load256(col_mn + x - 3), mx = load256(col_mx + x - 3);
    for (int32_t d = -2; d <= 3; ++d) {
      mn = _mm256_min_epu8(mn, load256(col_mn + x + d));
      mx = _mm256_max_epu8(mx, load256(col_mx + x + d));
    }
    const __m256i p = load256(row + x);
    const __m256i w_lo = window_white16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(p)),
                                        _mm256_cvtepu8_epi16(_mm256_castsi256_si128(mn)),
                                        _mm256_cvtepu8_epi16(_mm256_castsi256_si128(mx)), k);
    const __m256i w_hi = window_white16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(p, 1)),
                                        _mm256_cvtepu8_epi16(_mm256_extracti128_si256(mn, 1)),
                                        _mm256_cvtepu8_epi16(_mm256_extracti128_si256(mx, 1)), k);
    const __m256i windowed = _mm256_permute4x64_epi64(_mm256_packs_epi16(w_lo, w_hi), 0xD8);
    store256(white + x, _mm256_blendv_epi8(load256(white + x), windowed, act));
  }
  for (; x < w - kBorder; ++x) {
    if (!active[x]) continue;
    int32_t mn = 255, mx = 0;
    for (int32_t c = x - kBorder; c <= x + kBorder; ++c) {
      mn = std::min<int32_t>(mn, col_mn[c]);
      mx = std::max<int32_t>(mx, col_mx[c]);
    }
    white[x] = static_cast<int16_t>(row[x]) > static_cast<int16_t>(window_threshold(mn, mx, strength)) ? 255 : 0;
  }
}

// The edge pass's classes of a row from its activity and decisions (both
// 0 or 255): 0 where not active, else 0xFF where white and 0x80 where black.
TARN_AVX2 void class_row(const uint8_t* active, const uint8_t* white, int32_t w, uint8_t* classes) {
  const __m256i black = _mm256_set1_epi8(static_cast<char>(0x80));
  int32_t x = 0;
  for (; x + 32 <= w; x += 32)
    store256(classes + x, _mm256_and_si256(load256(active + x), _mm256_or_si256(load256(white + x), black)));
  for (; x < w; ++x) classes[x] = static_cast<uint8_t>(active[x] & (white[x] | 0x80));
}

// Rows 0-2 and the last three by the fixed threshold, the others by the
// rule; each row's activity bytes into activity_rows, or its classes into
// class_rows (either may be null).
TARN_AVX2 void threshold_rows(const uint8_t* const* rows, int32_t w, int32_t h, uint8_t* const* out_rows,
                              uint8_t* const* activity_rows, uint8_t* const* class_rows, int32_t two_a,
                              int32_t fixed, int32_t strength, uint16_t* ring, uint16_t* sums, uint8_t* active,
                              uint8_t* col_mn, uint8_t* col_mx, uint8_t* white) {
  const size_t stride = static_cast<size_t>(w) + kPad;
  auto slot = [&](int32_t r) { return ring + static_cast<size_t>(r % 5) * stride; };
  for (int32_t y : {0, 1, 2, h - 3, h - 2, h - 1}) {
    fixed_row(rows[y], w, fixed, white);
    pack_row(white, w, out_rows[y]);
  }
  for (int32_t r = 1; r <= 5; ++r) gradient_into_sums(rows[r - 1], rows[r], rows[r + 1], slot(r), sums, w);
  for (int32_t y = kBorder; y <= h - 1 - kBorder; ++y) {
    // Row y + 2 enters the 5-row window and takes the slot of row y - 3.
    if (y > kBorder) gradient_into_sums(rows[y + 1], rows[y + 2], rows[y + 3], slot(y + 2), sums, w);
    activity_row(sums, w, two_a, active);
    if (activity_rows) std::memcpy(activity_rows[y], active, static_cast<size_t>(w));
    decide_row(rows + y - kBorder, active, w, fixed, strength, col_mn, col_mx, white);
    pack_row(white, w, out_rows[y]);
    if (class_rows) class_row(active, white, w, class_rows[y]);
  }
}

bool has_pixels(const image_record& r) { return r.rows != nullptr && r.width > 0 && r.height > 0; }

// Whether the AVX2 form takes the records, with the width and height it
// works on.
bool takes_records(const image_record& source, const image_record* destination, int32_t strength, int32_t* w,
                   int32_t* h) {
  const bool takes = destination != nullptr && has_pixels(source) && has_pixels(*destination) &&
                     source.bits_per_pixel == 8 && source.samples_per_pixel == 1 &&
                     destination->bits_per_pixel == 1 && strength >= 0 && strength <= 255;
  *w = takes ? std::min(source.width, destination->width) : 0;
  *h = takes ? std::min(source.height, destination->height) : 0;
  return takes && *w >= kMinWidth && *h >= 2 * kBorder + 1;
}

// The AVX2 form over records it takes, with the activity bytes or the
// classes (rows of at least w bytes, either null).
int32_t run_avx2(const image_record& source, image_record* destination, int32_t w, int32_t h,
                 uint8_t* const* activity_rows, uint8_t* const* class_rows, int32_t activity_threshold,
                 int32_t fixed_threshold, int32_t strength) {
  // The library's filter sets the processor flags at every call; so does
  // this form, for the routines that consult them afterwards.
  detect_cpu_features();
  const size_t stride = static_cast<size_t>(w) + kPad;
  std::vector<uint16_t> ring, sums;
  std::vector<uint8_t> bytes;
  try {
    ring.assign(5 * stride, 0);
    sums.assign(stride, 0);
    bytes.assign(4 * stride, 0);
  } catch (const std::bad_alloc&) {
    return -9;
  }
  const int32_t two_a = static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t{activity_threshold}, -1, 32767));
  const int32_t fixed = std::clamp(fixed_threshold, -1, 255);
  uint8_t* active = bytes.data();
  threshold_rows(source.rows, w, h, destination->rows, activity_rows, class_rows, two_a, fixed, strength,
                 ring.data(), sums.data(), active, active + stride, active + 2 * stride, active + 3 * stride);
  return 0;
}

}  // namespace

bool avx2_threshold_available() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

int32_t threshold_to_bitonal_avx2(image_record source, image_record* destination, image_record* activity,
                                  int32_t activity_threshold, int32_t fixed_threshold, int32_t strength) {
  int32_t w = 0, h = 0;
  const bool takes = takes_records(source, destination, strength, &w, &h);
  uint8_t* const* activity_rows = nullptr;
  bool activity_fits = true;
  if (activity != nullptr && activity->rows != nullptr) {
    activity_fits = activity->bits_per_pixel == 8 && activity->width >= w && activity->height >= h;
    activity_rows = activity->rows;
  }
  if (!takes || !activity_fits)
    return dither_threshold_to_bitonal(source, destination, activity, activity_threshold, fixed_threshold,
                                       strength);
  return run_avx2(source, destination, w, h, activity_rows, nullptr, activity_threshold, fixed_threshold,
                  strength);
}

int32_t threshold_to_classes(image_record source, image_record* destination, image_record* classes,
                             int32_t activity_threshold, int32_t strength) {
  int32_t w = 0, h = 0;
  if (!avx2_threshold_available() || !takes_records(source, destination, strength, &w, &h) || classes == nullptr ||
      !has_pixels(*classes) || classes->bits_per_pixel != 8 || classes->samples_per_pixel != 1 ||
      classes->width != source.width || classes->height != source.height || w != source.width ||
      h != source.height)
    return 1;
  const int32_t r = run_avx2(source, destination, w, h, nullptr, classes->rows, activity_threshold, 0, strength);
  if (r < 0) return r;
  for (int32_t y : {0, 1, 2, h - 3, h - 2, h - 1})
    std::memset(classes->rows[y], 0, static_cast<size_t>(classes->bytes_per_row));
  return 0;
}

int32_t threshold_to_bitonal(image_record source, image_record* destination, image_record* activity,
                             int32_t activity_threshold, int32_t fixed_threshold, int32_t strength) {
  if (avx2_threshold_available())
    return threshold_to_bitonal_avx2(source, destination, activity, activity_threshold, fixed_threshold, strength);
  return dither_threshold_to_bitonal(source, destination, activity, activity_threshold, fixed_threshold, strength);
}

}  // namespace pageprep::bitonal
