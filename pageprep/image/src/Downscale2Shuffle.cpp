// SSSE3 and AVX2 forms of the factor-2 average of 3-byte pixels: byte
// shuffles put the two samples of each result byte side by side, so that
// one multiply-add per 8 result bytes forms the horizontal pair sums. Each
// runs only on processors that report its instructions (checked by the
// caller), else the SSE2 form does; all give the plain rule's bytes.
#include <immintrin.h>

#include <array>

#include "internal/DownscaleKernels.h"

namespace pageprep::detail {

namespace {

// masks[q][j]: the shuffle of source register j (bytes 16j .. 16j + 15 of
// the 48 read) for result group q (result bytes 8q .. 8q + 7): byte 2k gets
// the sample at 6 (o / 3) + o % 3 and byte 2k + 1 the one 3 further on,
// o = 8q + k; 0x80 where the sample lies in another register.
struct ShuffleMasks {
  alignas(16) std::array<std::array<std::array<uint8_t, 16>, 3>, 3> masks{};
  std::array<std::array<bool, 3>, 3> used{};  // the register contributes to the group
};

constexpr ShuffleMasks make_masks() {
  ShuffleMasks m{};
  for (int q = 0; q < 3; ++q)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 8; ++k) {
        const int o = 8 * q + k;
        const int first = 6 * (o / 3) + o % 3;
        const int pair[2] = {first, first + 3};
        for (int e = 0; e < 2; ++e) {
          const bool inside = pair[e] >= 16 * j && pair[e] < 16 * j + 16;
          m.masks[q][j][2 * k + e] = inside ? static_cast<uint8_t>(pair[e] - 16 * j) : 0x80;
          if (inside) m.used[q][j] = true;
        }
      }
  return m;
}

constexpr ShuffleMasks kMasks = make_masks();

template <int Q>
__attribute__((target("ssse3"))) inline __m128i pair_sums(const __m128i* src) {
  __m128i gathered = _mm_setzero_si128();
  for (int j = 0; j < 3; ++j)
    if (kMasks.used[Q][j])
      gathered = _mm_or_si128(
          gathered, _mm_shuffle_epi8(src[j], _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks.masks[Q][j].data()))));
  return _mm_maddubs_epi16(gathered, _mm_set1_epi8(1));
}

}  // namespace

__attribute__((target("ssse3"))) void average_pairs_24bit_ssse3(const uint8_t* a, const uint8_t* b, uint8_t* out,
                                                                 int32_t count) {
  const __m128i two = _mm_set1_epi16(2);
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    __m128i ra[3], rb[3];
    for (int j = 0; j < 3; ++j) {
      ra[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 6 * x + 16 * j));
      rb[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 6 * x + 16 * j));
    }
    const __m128i r0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(pair_sums<0>(ra), pair_sums<0>(rb)), two), 2);
    const __m128i r1 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(pair_sums<1>(ra), pair_sums<1>(rb)), two), 2);
    const __m128i r2 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(pair_sums<2>(ra), pair_sums<2>(rb)), two), 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_packus_epi16(r0, r1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * x + 16), _mm_packus_epi16(r2, r2));
  }
  for (; x < count; ++x)
    for (int c = 0; c < 3; ++c)
      out[3 * x + c] = static_cast<uint8_t>(
          (a[6 * x + c] + a[6 * x + 3 + c] + b[6 * x + c] + b[6 * x + 3 + c] + 2) >> 2);
}

// The AVX2 form: two groups of 8 result pixels side by side, one in each
// 128-bit lane, with the same shuffles.
__attribute__((target("avx2"))) inline __m256i load_group_pair(const uint8_t* p) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), 1);
}

template <int Q>
__attribute__((target("avx2"))) inline __m256i pair_sums_avx2(const __m256i* src) {
  __m256i gathered = _mm256_setzero_si256();
  for (int j = 0; j < 3; ++j)
    if (kMasks.used[Q][j]) {
      const __m256i mask = _mm256_broadcastsi128_si256(
          _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks.masks[Q][j].data())));
      gathered = _mm256_or_si256(gathered, _mm256_shuffle_epi8(src[j], mask));
    }
  return _mm256_maddubs_epi16(gathered, _mm256_set1_epi8(1));
}

template <int Q>
__attribute__((target("avx2"))) inline __m256i rounded_group(const __m256i* ra, const __m256i* rb) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(pair_sums_avx2<Q>(ra), pair_sums_avx2<Q>(rb)),
                                            _mm256_set1_epi16(2)),
                           2);
}

__attribute__((target("avx2"))) void average_pairs_24bit_avx2(const uint8_t* a, const uint8_t* b, uint8_t* out,
                                                               int32_t count) {
  int32_t x = 0;
  for (; x + 16 <= count; x += 16) {
    __m256i ra[3], rb[3];
    for (int j = 0; j < 3; ++j) {
      ra[j] = load_group_pair(a + 6 * x + 16 * j);
      rb[j] = load_group_pair(b + 6 * x + 16 * j);
    }
    const __m256i first = _mm256_packus_epi16(rounded_group<0>(ra, rb), rounded_group<1>(ra, rb));
    const __m256i r2 = rounded_group<2>(ra, rb);
    const __m256i last = _mm256_packus_epi16(r2, r2);
    uint8_t* o = out + 3 * x;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(first));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), _mm256_castsi256_si128(last));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 24), _mm256_extracti128_si256(first, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 40), _mm256_extracti128_si256(last, 1));
  }
  average_pairs_24bit_ssse3(a + 6 * x, b + 6 * x, out + 3 * x, count - x);
}

// Gray pairs: the horizontal pair sums are one multiply-add by ones, 32
// result pixels a step.
__attribute__((target("avx2"))) inline __m256i gray_pair_sums(const uint8_t* top, const uint8_t* bottom) {
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom));
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(t, ones), _mm256_maddubs_epi16(b, ones)),
                       _mm256_set1_epi16(2)),
      2);
}

__attribute__((target("avx2"))) void average_pairs_8bit_avx2(const uint8_t* a, const uint8_t* b, uint8_t* out,
                                                              int32_t count) {
  int32_t x = 0;
  for (; x + 32 <= count; x += 32) {
    const __m256i first = gray_pair_sums(a + 2 * x, b + 2 * x);
    const __m256i second = gray_pair_sums(a + 2 * x + 32, b + 2 * x + 32);
    // packus works within 128-bit lanes: put the four quarters back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), packed);
  }
  average_pairs_8bit_sse2(a + 2 * x, b + 2 * x, out + x, count - x);
}

bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool cpu_has_ssse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

}  // namespace pageprep::detail
