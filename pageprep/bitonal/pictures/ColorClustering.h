// Colour clustering of a page for the picture-region detection: every
// colour cell of the page gets a cluster label, so that later stages speak
// of a pixel's cluster instead of its colour.
//
// Three passes share one peak-seeking routine and one label table, each
// pass's labels following the previous ones:
//  1. dominant colours: the whole page's histogram, at most ten clusters
//     (slots 0-9). A slot above 15 % of the page is dominant, and so is the
//     largest slot; a small slot whose mean cell lies within 3 cells of a
//     dominant one (above it on all three channels, or below it with the
//     three differences within 1 of each other) joins it; other slots are
//     freed, and dark dominant slots (all means below 60) other than the
//     largest lose their standing. ns is the highest dominant slot plus one.
//  2. the colours away from colour edges (labels ns .. ne - 1): pixels that
//     differ by more than 32 on a channel from a neighbour are edge pixels;
//     on a page that is more than 60 % one colour only pixels of the other
//     colours are compared, with all 8 neighbours.
//  3. every occupied cell left (labels ne .. n - 1); afterwards every cell
//     the page uses has a label below n.
//
// Peak seeking (`cluster_color_histogram`): the free cell of highest count
// (first in cell order on a tie) starts a cluster that claims every free
// cell of the (2r + 1)^3 cube around it; each cell claimed so from the free
// state also hands the label to its free 3 x 3 x 3 neighbours of strictly
// lower count (the peak itself and cells claimed earlier do not spread).
// The histogram sits in a 38^3 cube with empty borders so that no step
// needs a bounds test. Peaks are taken from a list of occupied cells sorted
// by count, so each label costs its cube, not a scan of the histogram.
//
// Cost: two passes over the page for the histograms, one for the edge mask;
// the rest works on the 32768 cells.
#pragma once

#include <cstdint>

#include "pictures/PictureTypes.h"

namespace pageprep::pictures {

// Labels first_label .. limit - 1 into labels (32768 cells; other cells
// free). With keep_labels the given labels stay and such cells neither
// become peaks nor are claimed. *count: the label after the last one made.
// 0, or -1 when the cubes cannot be allocated.
int32_t cluster_color_histogram(const int32_t* histogram, int32_t* labels, int32_t first_label, int32_t limit,
                                int32_t radius, bool keep_labels, int32_t* count);

int32_t find_dominant_color_clusters(image_record page, int32_t slot_counts[kDominantSlots],
                                     int32_t slot_flags[kDominantSlots], int32_t* largest, color_cluster* clusters,
                                     int32_t* ns, int32_t* histogram, int32_t* labels);

// edge_mask: 8-bit, the page's size, all 0 on entry; 255 at colour edges.
void build_color_edge_mask(image_record page, image_record* edge_mask, const int32_t* labels, int32_t largest,
                           const color_cluster* clusters);

int32_t cluster_edge_colors(image_record page, int32_t largest, color_cluster* clusters, int32_t ns, int32_t* ne,
                            int32_t* labels, int32_t* edge_histogram);

int32_t cluster_remaining_colors(color_cluster* clusters, int32_t ne, int32_t* n, const int32_t* histogram,
                                 int32_t* labels);

// Adds every pixel of the page to its cell (the histogram is not cleared).
void count_page_colors(image_record page, int32_t* histogram);

}  // namespace pageprep::pictures
