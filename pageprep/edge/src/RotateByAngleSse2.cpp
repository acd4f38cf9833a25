// SSE2 row kernels of the rotation by any angle; see internal/RotateKernels.h.
// The bilinear kernel gathers the four corners of eight destination pixels
// into 16-bit lanes and runs the plain kernel's arithmetic lane by lane
// (every intermediate fits a signed 16-bit lane, and the high half of the
// 16 x 16 product is the plain kernel's flooring shift by 16). The bicubic
// kernel forms each pixel's four horizontal sums with multiply-adds and the
// vertical sum likewise. A tail of fewer than the block's pixels is done by
// recomputing the last pixels of the span, which gives the same values.
// Where the processor has SSE4.1 and a block's pixels lie close together
// (small angles), the bilinear corners come from whole-row loads by byte
// shuffles instead, with a prefetch of what the next destination row reads.
#include "internal/RotateKernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#endif

namespace pageprep::detail {

#if defined(__SSE2__)

namespace {

constexpr int32_t kBlock = 8;

inline int32_t load_u32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

inline int32_t load_u16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// Pixel K of the block: the top pair (TL, TR) and the bottom pair (BL, BR)
// as one word each, inserted into lane K.
template <int K>
inline void gather_pair(const kernel_row_job& job, int32_t x, int32_t y, __m128i* top, __m128i* bottom) {
  const int32_t i = x >> 14, j = y >> 14;
  *top = _mm_insert_epi16(*top, load_u16(job.rows[j] + i), K);
  *bottom = _mm_insert_epi16(*bottom, load_u16(job.rows[j + 1] + i), K);
}

// The value of eight pixels from their corner pairs (TL | TR << 8 and
// BL | BR << 8 in 16-bit lanes) at positions (x, y) + k (sx, sy).
// The eight positions are given as four vectors of four.
inline void bilinear_values_at(__m128i top, __m128i bottom, __m128i px_lo, __m128i px_hi, __m128i py_lo,
                               __m128i py_hi, uint8_t* out) {
  const __m128i byte_mask = _mm_set1_epi32(255);
  const __m128i fx = _mm_packs_epi32(_mm_and_si128(_mm_srai_epi32(px_lo, 6), byte_mask),
                                     _mm_and_si128(_mm_srai_epi32(px_hi, 6), byte_mask));
  const __m128i fy = _mm_packs_epi32(_mm_and_si128(_mm_srai_epi32(py_lo, 6), byte_mask),
                                     _mm_and_si128(_mm_srai_epi32(py_hi, 6), byte_mask));
  const __m128i low_byte = _mm_set1_epi16(255);
  const __m128i vtl = _mm_and_si128(top, low_byte);
  const __m128i vtr = _mm_srli_epi16(top, 8);
  const __m128i vbl = _mm_and_si128(bottom, low_byte);
  const __m128i vbr = _mm_srli_epi16(bottom, 8);
  const __m128i h = _mm_srli_epi16(fy, 1);
  const __m128i fx64 = _mm_slli_epi16(fx, 6);
  const __m128i left =
      _mm_add_epi16(_mm_slli_epi16(vtl, 6), _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(vbl, vtl), h), 1));
  const __m128i right =
      _mm_add_epi16(_mm_slli_epi16(vtr, 6), _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(vbr, vtr), h), 1));
  const __m128i d = _mm_mulhi_epi16(_mm_sub_epi16(right, left), fx64);
  const __m128i value =
      _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_srai_epi16(left, 2), d), _mm_set1_epi16(8)), 4);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(value, value));
}

inline void bilinear_values(__m128i top, __m128i bottom, int32_t x, int32_t y, int32_t sx, int32_t sy, uint8_t* out) {
  // Fraction indices of the eight positions, from two vectors of four.
  const __m128i k_lo = _mm_set_epi32(3, 2, 1, 0);
  const __m128i k_hi = _mm_set_epi32(7, 6, 5, 4);
  auto positions = [](int32_t start, int32_t step, __m128i k) {
    // start + k step, with k step formed as two 16-bit products.
    const __m128i s = _mm_set1_epi32(step);
    const __m128i even = _mm_mul_epu32(s, k);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(s, 32), _mm_srli_epi64(k, 32));
    const __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                               _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    return _mm_add_epi32(_mm_set1_epi32(start), product);
  };
  bilinear_values_at(top, bottom, positions(x, sx, k_lo), positions(x, sx, k_hi), positions(y, sy, k_lo),
                     positions(y, sy, k_hi), out);
}

// Eight pixels starting at position (x, y).
inline void bilinear_block(const kernel_row_job& job, int32_t x, int32_t y, uint8_t* out) {
  __m128i top = _mm_setzero_si128(), bottom = _mm_setzero_si128();
  const int32_t sx = job.step_x, sy = job.step_y;
  gather_pair<0>(job, x, y, &top, &bottom);
  gather_pair<1>(job, x + sx, y + sy, &top, &bottom);
  gather_pair<2>(job, x + 2 * sx, y + 2 * sy, &top, &bottom);
  gather_pair<3>(job, x + 3 * sx, y + 3 * sy, &top, &bottom);
  gather_pair<4>(job, x + 4 * sx, y + 4 * sy, &top, &bottom);
  gather_pair<5>(job, x + 5 * sx, y + 5 * sy, &top, &bottom);
  gather_pair<6>(job, x + 6 * sx, y + 6 * sy, &top, &bottom);
  gather_pair<7>(job, x + 7 * sx, y + 7 * sy, &top, &bottom);
  bilinear_values(top, bottom, x, y, sx, sy, out);
}

// One pixel: the four horizontal sums by multiply-adds, then the vertical.
inline uint8_t bicubic_pixel(const kernel_row_job& job, int32_t x, int32_t y) {
  const int32_t i = x >> 14, j = y >> 14;
  const int16_t* wx = job.weights[(x >> 6) & 255];
  const int16_t* wy = job.weights[(y >> 6) & 255];
  const __m128i zero = _mm_setzero_si128();
  const __m128i taps = _mm_set_epi32(load_u32(job.rows[j + 2] + i - 1), load_u32(job.rows[j + 1] + i - 1),
                                     load_u32(job.rows[j] + i - 1), load_u32(job.rows[j - 1] + i - 1));
  const __m128i w = _mm_set_epi16(wx[3], wx[2], wx[1], wx[0], wx[3], wx[2], wx[1], wx[0]);
  const __m128i rows01 = _mm_madd_epi16(_mm_unpacklo_epi8(taps, zero), w);  // r0a r0b r1a r1b
  const __m128i rows23 = _mm_madd_epi16(_mm_unpackhi_epi8(taps, zero), w);  // r2a r2b r3a r3b
  // Pairwise sums: r0 r1 r2 r3.
  const __m128i even = _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(rows01), _mm_castsi128_ps(rows23), _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i odd = _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(rows01), _mm_castsi128_ps(rows23), _MM_SHUFFLE(3, 1, 3, 1)));
  const __m128i g = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), _mm_set1_epi32(32)), 6);
  // g fits 16 bits: pack and multiply-add with the vertical weights.
  const __m128i g16 = _mm_packs_epi32(g, g);
  const __m128i vw = _mm_set_epi16(0, 0, 0, 0, wy[3], wy[2], wy[1], wy[0]);
  const __m128i prod = _mm_madd_epi16(g16, vw);  // g0w0+g1w1, g2w2+g3w3
  const int32_t sum = _mm_cvtsi128_si32(prod) + _mm_cvtsi128_si32(_mm_srli_si128(prod, 4));
  const int32_t v = (sum + 32) >> 6;
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

#if defined(__x86_64__) || defined(__i386__)
bool shuffles_available() { return __builtin_cpu_supports("sse4.1"); }

// start + k step for the four k.
__attribute__((target("sse4.1"))) inline __m128i advance(int32_t start, int32_t step, __m128i k) {
  return _mm_add_epi32(_mm_set1_epi32(start), _mm_mullo_epi32(_mm_set1_epi32(step), k));
}

// Eight pixels whose columns lie within 14 of the first's and whose rows
// are one row j or j and j + 1 (small angles): the corner pairs come from
// 16-byte loads of rows j, j + 1 and j + 2 by byte shuffles, each pixel
// taking its pairs from rows j and j + 1 or from j + 1 and j + 2 (a blend,
// not a branch: the change of row falls anywhere in a block). False
// (nothing written) for other blocks or when a load would pass the row's
// end.
__attribute__((target("sse4.1"))) bool bilinear_block_shuffled(const kernel_row_job& job, int32_t x, int32_t y,
                                                                uint8_t* out) {
  const int32_t sx = job.step_x, sy = job.step_y;
  const int32_t i0 = x >> 14;
  const int32_t j0 = std::min(y >> 14, (y + 7 * sy) >> 14);
  if (i0 + 15 >= job.width) return false;
  const __m128i k_lo = _mm_setr_epi32(0, 1, 2, 3), k_hi = _mm_setr_epi32(4, 5, 6, 7);
  const __m128i px_lo = advance(x, sx, k_lo), px_hi = advance(x, sx, k_hi);
  const __m128i py_lo = advance(y, sy, k_lo), py_hi = advance(y, sy, k_hi);
  const __m128i vi = _mm_set1_epi32(i0), vj = _mm_set1_epi32(j0);
  const __m128i di = _mm_packs_epi32(_mm_sub_epi32(_mm_srai_epi32(px_lo, 14), vi), _mm_sub_epi32(_mm_srai_epi32(px_hi, 14), vi));
  const __m128i dj = _mm_packs_epi32(_mm_sub_epi32(_mm_srai_epi32(py_lo, 14), vj), _mm_sub_epi32(_mm_srai_epi32(py_hi, 14), vj));
  const __m128i outside = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(di, _mm_setzero_si128()), _mm_cmpgt_epi16(di, _mm_set1_epi16(14))),
                                       _mm_or_si128(_mm_cmplt_epi16(dj, _mm_setzero_si128()), _mm_cmpgt_epi16(dj, _mm_set1_epi16(1))));
  if (_mm_movemask_epi8(outside) != 0) return false;
  const __m128i lower = _mm_cmpeq_epi16(dj, _mm_set1_epi16(1));
  // Row j + 2 exists when a pixel reads it; otherwise row j + 1 stands in.
  const uint8_t* below = j0 + 2 < job.height ? job.rows[j0 + 2] : nullptr;
  if (below == nullptr) {
    if (_mm_movemask_epi8(lower) != 0) return false;
    below = job.rows[j0 + 1];
  }
  // The next destination row reads these columns one source row lower:
  // its first touch of them is fetched now (the slanted reads defeat the
  // hardware's stream detection).
  if (j0 + 3 < job.height) _mm_prefetch(reinterpret_cast<const char*>(job.rows[j0 + 3] + i0), _MM_HINT_T0);
  // Bytes d and d + 1 into each pixel's 16-bit lane.
  const __m128i control = _mm_or_si128(di, _mm_slli_epi16(_mm_add_epi16(di, _mm_set1_epi16(1)), 8));
  const __m128i r0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(job.rows[j0] + i0)), control);
  const __m128i r1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(job.rows[j0 + 1] + i0)), control);
  const __m128i r2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i0)), control);
  bilinear_values_at(_mm_blendv_epi8(r0, r1, lower), _mm_blendv_epi8(r1, r2, lower), px_lo, px_hi, py_lo, py_hi, out);
  return true;
}
#else
bool shuffles_available() { return false; }
bool bilinear_block_shuffled(const kernel_row_job&, int32_t, int32_t, uint8_t*) { return false; }
#endif

}  // namespace

bool rotate_vector_kernels_available() { return true; }

void bilinear_row_kernel_sse2(const kernel_row_job& job) {
  if (job.count < kBlock) {
    bilinear_row_kernel(job);
    return;
  }
  static const bool shuffles = shuffles_available();
  auto block = [&](int32_t k) {
    const int32_t x = job.x + k * job.step_x, y = job.y + k * job.step_y;
    if (!shuffles || !bilinear_block_shuffled(job, x, y, job.destination + k)) bilinear_block(job, x, y, job.destination + k);
  };
  int32_t k = 0;
  for (; k + kBlock <= job.count; k += kBlock) block(k);
  if (k < job.count) block(job.count - kBlock);
}

void bicubic_row_kernel_sse2(const kernel_row_job& job) {
  int32_t x = job.x, y = job.y;
  for (int32_t k = 0; k < job.count; ++k, x += job.step_x, y += job.step_y) {
    job.destination[k] = bicubic_pixel(job, x, y);
  }
}

#else

bool rotate_vector_kernels_available() { return false; }
void bilinear_row_kernel_sse2(const kernel_row_job& job) { bilinear_row_kernel(job); }
void bicubic_row_kernel_sse2(const kernel_row_job& job) { bicubic_row_kernel(job); }

#endif

}  // namespace pageprep::detail
