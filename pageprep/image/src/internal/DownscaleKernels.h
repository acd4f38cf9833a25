// Vector kernels of the block-averaging reductions, kept apart from the
// plain workers (Downscale.cpp) so that the plain form stays the reference.
#pragma once

#include <cstdint>

namespace pageprep::detail {

// out[x] = (a[2x] + a[2x+1] + b[2x] + b[2x+1] + 2) >> 2 for x < count,
// SSE2 for whole groups of 16, the plain rule for the rest. Reads 2 x count
// bytes of each row.
void average_pairs_8bit_sse2(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t count);

// The same for 3-byte pixels: out has 3 x count bytes, rows 6 x count;
// scratch holds at least 6 x count bytes.
void average_pairs_24bit_sse2(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t count, uint8_t* scratch);

// The same with SSSE3 byte shuffles; only where cpu_has_ssse3().
void average_pairs_24bit_ssse3(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t count);
bool cpu_has_ssse3();
// Two groups of 8 a step with AVX2; only where cpu_has_avx2().
void average_pairs_24bit_avx2(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t count);
bool cpu_has_avx2();
// The gray pair average with AVX2; only where cpu_has_avx2().
void average_pairs_8bit_avx2(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t count);

}  // namespace pageprep::detail
