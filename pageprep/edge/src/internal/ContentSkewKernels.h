// The half-block sums of the content skew estimate's grey bands: for each
// block of eight pixels in [first_block, last_block] of a band of four rows,
// the sum of its left four columns and of its right four columns over the
// four rows, stored as halves[2 (b - first_block)] and the entry after it.
// The portable loop and an AVX2 form (four blocks a step, byte sums by
// SAD) give the same integers; the estimate picks the vector form at run
// time when the processor has it.
//
// The angle search scores its event lists packed (16-bit entries one after
// another, lists of one shift counted as one stretch);
// packed_projection_score is that form on its own, equal to
// projection_score on every list set whose entries lie in [0, capacity).
#pragma once

#include <cstdint>

#include "pageprep/ContentSkew.h"

namespace pageprep::detail {

void gray_half_sums(const uint8_t* const rows[4], int32_t first_block, int32_t last_block, int32_t* halves);

bool content_vector_available();
// Sums whole steps of four blocks from first_block on and answers the first
// block it left for the portable loop (first_block without AVX2).
int32_t gray_half_sums_avx2(const uint8_t* const rows[4], int32_t first_block, int32_t last_block,
                            int32_t* halves);

// The packed score of the lists, or -1 when an entry lies outside [0,
// capacity) or without memory.
int64_t packed_projection_score(double slope, const content_event_lists& lists);

}  // namespace pageprep::detail
