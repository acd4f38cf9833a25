// Extraction of one byte of every pixel of a colour row into an 8-bit
// plane row: the plain loop, and an SSSE3 form that gathers 16 pixels a step
// with byte shuffles (PlaneExtractSsse3.cpp), used where the processor has
// SSSE3. Both give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pageprep::detail {

// out[x] = in[x * step + k] for x < count; step 3 or 4, k < step.
void extract_channel_row(const uint8_t* in, int32_t step, int32_t k, uint8_t* out, int32_t count);
// The first count - count % 16 pixels, with SSSE3; returns how many it did.
int32_t extract_channel_row_ssse3(const uint8_t* in, int32_t step, int32_t k, uint8_t* out, int32_t count);
bool plane_extract_vector_available();

}  // namespace pageprep::detail
