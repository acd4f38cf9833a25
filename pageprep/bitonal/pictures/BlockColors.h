// Block measures of the picture-region detection: the page is cut into
// square blocks of B pixels (the last column and row of blocks may be
// narrower) and every block is described by
//  - its candidacy: 1 when more than 60 % of its pixels lie outside the
//    page's largest cluster, else kNotCandidate;
//  - its mean colour: the channel 0, 1 and 2 means packed into bits 31-24,
//    23-16 and 15-8;
//  - its first label: the commonest cluster among the dominant and edge
//    clusters (labels below ne) when it holds more than 25 % of those
//    pixels or is dominant, else none (n); and its second label: the
//    runner-up with at least 20 %, or, when there is no first label, the
//    commonest cluster. Pixels of the remaining clusters count for the mean
//    and the candidacy only.
// The background colours are then the clusters that are the first label of
// at least 70 % of a whole block row or block column, in label order, and
// the dominant slots, at most 100 labels.
//
// Cost: one pass over the page; the per-block label counts touch only the
// labels the block holds.
#pragma once

#include <cstdint>

#include "pictures/PictureTypes.h"

namespace pageprep::pictures {

inline int32_t pack_block_color(int32_t c0, int32_t c1, int32_t c2) {
  return static_cast<int32_t>((static_cast<uint32_t>(c0) << 24) | (static_cast<uint32_t>(c1) << 16) |
                              (static_cast<uint32_t>(c2) << 8));
}

int32_t measure_block_colors(image_record page, int32_t block, int32_t n, int32_t largest, int32_t ns, int32_t ne,
                             int32_t nbx, int32_t nby, int32_t* candidates, int32_t* means, int32_t* first_labels,
                             int32_t* second_labels, const int32_t* labels);

// A label that fills at least 70 % of a row (column) must also occur in it:
// on a grid one block wide the 70 % share of a row rounds to 0 blocks, and
// labels the row does not hold are no background colour of it.
int32_t select_background_labels(const int32_t* first_labels, int32_t nbx, int32_t nby, int32_t n,
                                 const int32_t slot_flags[kDominantSlots], int32_t* list, int32_t* length,
                                 int32_t limit);

}  // namespace pageprep::pictures
