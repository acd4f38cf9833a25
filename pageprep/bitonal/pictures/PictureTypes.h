// The records and marks that the picture-region detection's stages share:
// the cluster table entry, the region record of the block grid and the
// special values of the label table and the region grid.
//
// Colours are read as channels 0, 1 and 2 (the first, second and third byte
// of a pixel; a grey pixel counts as its value in all three). A colour falls
// into the cell (c2 >> 3) x 1024 + (c1 >> 3) x 32 + (c0 >> 3) of a 32^3
// histogram; a grey value v into the diagonal cell (v >> 3) x 1057.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

namespace pageprep::pictures {

inline constexpr int32_t kCells = 32768;
// A label-table cell that no cluster holds.
inline constexpr int32_t kFreeCell = 0x7FFFFFFF;
// The label limit of the passes that may use every label.
inline constexpr int32_t kOpenLabelLimit = 0x7FFFFFFE;
// Region grid: a block that is no candidate, and one dropped by a grouping.
inline constexpr int32_t kNotCandidate = 0x7FFFFFFF;
inline constexpr int32_t kDroppedBlock = 0x7FFFFFFC;
inline constexpr int32_t kDominantSlots = 10;
inline constexpr int32_t kMaxBackgroundLabels = 100;

// Mean levels (0-255; cell units, 0-31, inside the first clustering pass)
// and the pixel count of one colour cluster.
struct color_cluster {
  int32_t level2;
  int32_t level1;
  int32_t level0;
  int32_t count;
};

// One region of the block grid. Boxes are inclusive block coordinates. The
// "shape" fields are taken once, before the edge refinement reshapes the
// region, and classify it together with the colour counters; a region cut
// off another carries its parent's shape and counters.
struct region_record {
  int32_t shape_count, shape_left, shape_top, shape_right, shape_bottom;
  int32_t count, left, top, right, bottom;
  int32_t number_copy;
  int32_t number;  // the grid value of the region's blocks
  int32_t seed_value, seed_x, seed_y;
  int32_t light, dark, grey, coloured;
  int32_t holds_dominant;  // the region holds a dominant page colour
  int32_t foreign_colour;  // it holds a coloured cluster that is not dominant
  int32_t split_done;
};

// The cell of a pixel; `samples` is 1 (grey), 3 or 4.
inline int32_t pixel_cell(const uint8_t* pixel, int32_t samples) {
  if (samples == 1) return (pixel[0] >> 3) * 1057;
  return (pixel[2] >> 3) * 1024 + (pixel[1] >> 3) * 32 + (pixel[0] >> 3);
}

// Calls f(pixel, length) for each run of equal pixels of row pixels
// x0 .. x1 - 1 (the first three bytes compared; one byte for grey).
template <typename F>
inline void for_each_pixel_run(const uint8_t* row, int32_t x0, int32_t x1, int32_t samples, F f) {
  const uint8_t* p = row + int64_t{x0} * samples;
  if (samples == 1) {
    for (int32_t x = x0; x < x1;) {
      int32_t end = x + 1;
      while (end < x1 && row[end] == row[x]) ++end;
      f(row + x, end - x);
      x = end;
    }
    return;
  }
  for (int32_t x = x0; x < x1;) {
    const uint8_t* q = p + samples;
    int32_t end = x + 1;
    while (end < x1 && q[0] == p[0] && q[1] == p[1] && q[2] == p[2]) ++end, q += samples;
    f(p, end - x);
    p = q;
    x = end;
  }
}

}  // namespace pageprep::pictures
