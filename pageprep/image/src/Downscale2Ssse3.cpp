// SSSE3 form of the factor-2 average of 3-byte pixels: byte shuffles put
// the two samples of each result byte side by side, so that one
// multiply-add per 8 result bytes forms the horizontal pair sums. Runs only
// on processors that report SSSE3 (checked by the caller), else the SSE2
// form does; both give the plain rule's bytes.
#include <tmmintrin.h>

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
};

constexpr ShuffleMasks make_masks() {
  ShuffleMasks m{};
  for (int q = 0; q < 3; ++q)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 8; ++k) {
        const int o = 8 * q + k;
        const int first = 6 * (o / 3) + o % 3;
        const int pair[2] = {first, first + 3};
        for (int e = 0; e < 2; ++e)
          m.masks[q][j][2 * k + e] =
              (pair[e] >= 16 * j && pair[e] < 16 * j + 16) ? static_cast<uint8_t>(pair[e] - 16 * j) : 0x80;
      }
  return m;
}

constexpr ShuffleMasks kMasks = make_masks();

__attribute__((target("ssse3"))) inline __m128i pair_sums(const uint8_t* row, int q, const __m128i* src) {
  (void)row;
  __m128i gathered = _mm_setzero_si128();
  for (int j = 0; j < 3; ++j)
    gathered = _mm_or_si128(gathered, _mm_shuffle_epi8(src[j], _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks.masks[q][j].data()))));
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
    __m128i r[3];
    for (int q = 0; q < 3; ++q)
      r[q] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(pair_sums(a, q, ra), pair_sums(b, q, rb)), two), 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_packus_epi16(r[0], r[1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * x + 16), _mm_packus_epi16(r[2], r[2]));
  }
  for (; x < count; ++x)
    for (int c = 0; c < 3; ++c)
      out[3 * x + c] = static_cast<uint8_t>(
          (a[6 * x + c] + a[6 * x + 3 + c] + b[6 * x + c] + b[6 * x + 3 + c] + 2) >> 2);
}

bool cpu_has_ssse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

}  // namespace pageprep::detail
