// SSSE3 channel extraction; see internal/PlaneExtract.h.
#include "internal/PlaneExtract.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Copies byte k of each step-byte pixel in an interleaved row to a packed output row, by SSSE3
// shuffles on x86 or by a plain loop. The vector routine handles whole groups of 16 pixels and
// returns how many it wrote, so the pixels from that index on still need extract_channel_row. Call
// it on x86 only when plane_extract_vector_available returns true.
#define PAGEPREP_EDGE_X86 1
#endif

namespace pageprep::detail {

#if PAGEPREP_EDGE_X86

namespace {

// Shuffle mask that moves byte step x j + k of the 16-byte block `block`
// into byte j; 0x80 clears the bytes the block does not hold.
__attribute__((target("ssse3"))) __m128i gather_mask(int32_t step, int32_t k, int32_t block) {
  alignas(16) int8_t mask[16];
  for (int32_t j = 0; j < 16; ++j) {
    // With step 3, k 1 and block 1, output byte 5 reads offset 3 * 5 + 1 - 16 = 0 of that block.
    const int32_t at = step * j + k - 16 * block;
    mask[j] = static_cast<int8_t>(at >= 0 && at < 16 ? at : 0x80);
  }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(mask));
}

}  // namespace

bool plane_extract_vector_available() { return __builtin_cpu_supports("ssse3"); }

__attribute__((target("ssse3"))) int32_t extract_channel_row_ssse3(const uint8_t* in, int32_t step, int32_t k,
                                                                   uint8_t* out, int32_t count) {
  // One mask per 16-byte block of a group, so step must lie in 1..4.
  __m128i masks[4];
  for (int32_t b = 0; b < step; ++b) masks[b] = gather_mask(step, k, b);
  const int32_t whole = count - count % 16;
  for (int32_t x = 0; x < whole; x += 16) {
    const uint8_t* p = in + static_cast<size_t>(x) * step;
    __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), masks[0]);
    for (int32_t b = 1; b < step; ++b) {
      // Each output byte is nonzero in at most one shuffled block, so OR merges them without
      // mixing.
      v = _mm_or_si128(v, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * b)), masks[b]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), v);
  }
  return whole;
}

#else

bool plane_extract_vector_available() { return false; }
int32_t extract_channel_row_ssse3(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t) { return 0; }

#endif

void extract_channel_row(const uint8_t* in, int32_t step, int32_t k, uint8_t* out, int32_t count) {
  for (int32_t x = 0; x < count; ++x) out[x] = in[static_cast<size_t>(x) * step + k];
}

}  // namespace pageprep::detail
