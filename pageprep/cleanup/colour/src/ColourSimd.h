// Vector forms of the colour hot loops. Each returns how much it did (0 when
// the processor or the build has no vector form); the portable loops in the
// callers do the rest, so results never depend on the vector path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pageprep/ColourClusters.h"

// Looks up packed 3-byte pixels of one row in a 128^3 table of 3-byte entries
// (with one spare byte past the end), in place, from the start of the row.
// Returns the number of pixels done.
int32_t colour_table_row_vector(uint8_t* pixels, int32_t width, const uint8_t* table);

// Edge marking on packed 3-byte rows: from pixel x on, skips the pixels
// none of whose channels differs by edge_strength or more from its left,
// lower-left, lower and lower-right neighbours (row and next are the pixel's
// row and the one below, both width pixels), a vector step at a time. Stops
// at the first step that may hold an edge, returns where that step starts
// and sets `hits` bit i for each of its pixels x + i that may (the others of
// the step hold none). Sets `hits` to 0 when it stopped before end without
// such a step (at once when there is no vector form).
int32_t colour_edge_scan(const uint8_t* row, const uint8_t* next, int32_t x, int32_t end, int32_t width,
                         int32_t edge_strength, uint32_t* hits);

// The edge marks of pixels x .. x + 7 of `row` (marks and marks_next are the
// mask rows of row and next), those of mark_edge_bright_pixels, at once.
// False, with nothing done, when there is no vector form or the step would
// read past the rows.
bool colour_edge_marks_vector(const uint8_t* row, const uint8_t* next, uint8_t* marks, uint8_t* marks_next,
                              int32_t x, int32_t width, int32_t edge_strength);

// The half-size reduction's darkest of four on packed 3-byte rows: for each
// output pixel x from `x` on, the pixel of top[2x], top[2x + 1],
// bottom[2x], bottom[2x + 1] with the least c0 + 7 c1 + 2 c2 (the last of
// equals), written to out[x]. Four pixels a step while x + 4 <= end; returns
// where it stopped (x itself when there is no vector form).
int32_t colour_darkest_of_four_vector(const uint8_t* top, const uint8_t* bottom, uint8_t* out, int32_t x,
                                      int32_t end);

// What a label's pixels are, as bits of colour_label_row::kinds.
inline constexpr int32_t kCentreKind = 1;  // they centre rejection squares
inline constexpr int32_t kColourKind = 2;  // a colour cluster

// The counts of one row of the label map and the run of one cluster
// being counted along it. The row's counts go in by runs: paper is one long
// run, and adding pixel by pixel to one counter would wait on each addition.
struct colour_label_counts {
  int32_t* column_profile;  // label l's count of column x at l x width + x
  int32_t* row_profile;     // label l's count of this row at l x height
  int32_t width, height;
  int32_t run_label, run;   // the cluster being counted, and its pixels so far
};

// One row of the label map being filled (see ColourLabelMap.h): the tables,
// the row's planes and the state carried along the row.
struct colour_label_row {
  const uint8_t* pixels;        // the row's packed 3-byte pixels
  const int32_t* cell_labels;   // the cluster of each colour cell
  const int32_t* kinds;         // per label: kCentreKind, kColourKind
  int32_t* labels;              // the row of the label map
  uint8_t* marks;               // the row of the mask: edge marks in, centre marks out
  int32_t limit;
  int32_t centre_from, centre_to;  // where centres may lie (an empty span on rows without)
  int32_t colour_from, colour_to;  // the span of colour-labelled pixels so far
  colour_label_counts counts;
};

// Pixel x's own cluster into the column count and the row's run.
inline void count_pixel_label(colour_label_counts& c, int32_t label, int32_t x) {
  ++c.column_profile[std::size_t(label) * c.width + x];
  if (label != c.run_label) {
    c.row_profile[std::size_t(c.run_label) * c.height] += c.run;
    c.run_label = label;
    c.run = 0;
  }
  ++c.run;
}

// Fills the row from pixel x on, eight pixels a step; stops before end and
// returns where it stopped (x itself when there is no vector form).
int32_t colour_label_row_vector(colour_label_row* row, int32_t x, int32_t end);

// The colour histogram in interleaved copies: pixel x counts in copy
// x mod kCellCopies, copies kCellCopyStride counters apart, and a masked
// pixel in the spare counter kSpareCell of its copy.
inline constexpr int32_t kCellCopies = 4;
inline constexpr int32_t kSpareCell = kColorCells;
inline constexpr int32_t kCellCopyStride = kSpareCell + 16;

// Counts the pixels of a row from x on, eight a step (x a multiple of the
// copies); stops before end and returns where it stopped (x itself when
// there is no vector form). Adds the unmasked pixels counted to *kept.
int32_t colour_count_cells_vector(const uint8_t* pixels, const uint8_t* marks, int32_t x, int32_t end,
                                  int32_t width, int32_t* counts, int64_t* kept);

// The rejection along one row of the label map: from pixel 0 on, each
// covered pixel whose label l has kept[l] == 0 becomes `limit`. Eight
// pixels a step; returns where it stopped (0 when there is no vector form).
int32_t colour_reject_covered_vector(const uint8_t* covered, const int32_t* kept, int32_t limit, int32_t* line,
                                     int32_t width);
