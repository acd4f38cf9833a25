// The label map of the colour analysis: every pixel inside the row extents
// labelled by its colour cell's cluster, with the passes that used to walk
// the map one after another folded together.
//
// fill_colour_label_map: one pass over the half-size page that labels each
// pixel (the edge mask's pixels get `limit`, the pixels outside the extents
// 0, so the map needs no clearing first), counts every pixel's own cluster
// in the row and column profiles, records per row the span that holds every
// pixel labelled with a colour cluster (the score reads only that span),
// and, when the rejection radius is above zero, marks in the mask the
// pixels of dark or grey clusters that are far enough inside their row (the
// centres of the rejection squares). A vector form, chosen at run time,
// takes eight pixels a step (paper is long runs of one cluster, whose eight
// column counts take one vector addition) and the portable loop the rest
// of the row; the result does not depend on which ran.
//
// reject_around_dark_pixels: every pixel within `radius` (a square) of such
// a centre whose label is not a dark or grey cluster becomes `limit`. The
// squares are found as a dilation of the centre marks, down the columns and
// then along the rows, so the cost no longer grows with the number of dark
// pixels times the square's area. The result is that of writing every
// square: labels only ever turn into `limit`, which no square looks at.
//
// Costs: the fill is one pass over the pixels; the rejection reads each
// row of marks 2 x radius + 1 times, sixteen bytes a step, and each row of
// labels near a centre once, eight labels a step in its vector form.
#pragma once

#include <cstdint>

#include "pageprep/ImageRecord.h"

// What each cluster is, for the fill.
struct colour_label_classes {
  const int32_t* cell_labels;   // the cluster of each colour cell
  int32_t limit;                // the label past every cluster
  const uint8_t* dark_or_grey;  // limit + 1 entries: clusters whose pixels centre rejection squares
  const uint8_t* colour;        // limit + 1 entries: colour clusters (0 for `limit`)
};

struct colour_label_map {
  int32_t* labels;          // width x height, row after row
  int32_t* row_profile;     // (limit + 1) x height: pixels of each cluster per row
  int32_t* column_profile;  // (limit + 1) x width: pixels of each cluster per column
  int32_t* colour_from;     // height: per row, the first pixel labelled with a colour cluster
  int32_t* colour_to;       // height: one past the last (from >= to when the row has none)
};

// `mask` (width x height) marks the edge pixels on entry and the centres on
// return. The profiles must be zero on entry; labels and spans need not be.
void fill_colour_label_map(const image_record& work, const int32_t* left, const int32_t* right,
                           const colour_label_classes& classes, int32_t radius, uint8_t* mask, colour_label_map map);

// Needs the centres that fill_colour_label_map left in `mask`.
void reject_around_dark_pixels(int32_t width, int32_t height, int32_t radius, const uint8_t* dark_or_grey,
                               int32_t limit, const uint8_t* mask, int32_t* labels);
