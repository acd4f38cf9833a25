// Thin vertical lines that dirt on a scanner's glass or sensor leaves
// through the whole 1-bit page. find_streak_candidates lists the columns
// that hold such a line: each column is cut into seven segments along its
// length and each segment is classed by how much of it is a black run one
// pixel wide, or at most two pixels wide, across the column; a column whose
// five inner segments hold at most one clear class and at least one strong
// one is a streak (type 1 for the 2-pixel rule, 2 for the 1-pixel rule,
// score the sum of the seven classes, 0 .. 28). The dash-and-gap pass then
// looks at the columns still unlisted for lines broken along their length:
// thin dashes (type 3) and light gaps between dark neighbours (type 0, a
// light line inside a dark band, which is what a streak looks like on a
// black scanner background). drop_edge_streaks removes the entries whose
// two sides differ in colour on the gray or colour page: those are edges
// between two regions, not streaks.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/image_record.h"

struct streak_entry {
  int32_t position;  // page column
  int32_t type;      // 1 line at most 2 pixels wide, 2 line 1 pixel wide, 3 dashed, 0 light in dark
  int32_t score;     // 0 .. 28
};

// pass_flags bit 0 runs the line pass, bit 1 the dash-and-gap pass;
// line_percent is the share of the 2-pixel rule. Fills up to capacity
// entries sorted by position. 0.
int32_t find_streak_candidates(const image_record& bitonal, int32_t pass_flags, int32_t line_percent,
                               int32_t capacity, streak_entry* entries, int32_t* count);
// The columns that can hold an entry at all, found with whole-word masks
// over the rows: a line needs a vertical run of four black pixels that are
// one pixel wide or part of a band at most two wide; a dashed line such a
// run of one-pixel ones; a light line three light pixels in a row between
// dark neighbours. Every other column is passed over by both passes, which
// keeps the cost of a page to one sweep of its words.
struct streak_run_columns {
  std::vector<uint8_t> line;
  std::vector<uint8_t> dash_gap;
};
streak_run_columns find_streak_run_columns(const image_record& bitonal);
// The dash-and-gap pass alone: appends entries (in column order) for the
// columns 1 .. width - 2 that hold none yet, until capacity is reached;
// `candidates` (or null for all) are the columns worth a look.
void find_dash_gap_streaks(const image_record& bitonal, const uint8_t* candidates, int32_t capacity,
                           streak_entry* entries, int32_t* count);
// Neighbours one column apart of which exactly one has type 0 become one
// entry (type 1 over type 0, else the higher score, type 0 on a tie).
void merge_streak_entries(streak_entry* entries, int32_t* count);
// page: 8 or 24 bits per pixel; bitonal: its 1-bit image.
void drop_edge_streaks(const image_record& page, const image_record& bitonal, int32_t threshold, int32_t percent,
                       streak_entry* entries, int32_t* count);
