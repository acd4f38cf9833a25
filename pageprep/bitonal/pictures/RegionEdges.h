// Reshaping of the picture regions on the block grid, so that each
// region's box fits its blocks:
//  - cuts: for every column (row) position the area that cutting the
//    region there would save - the rows each part's own box leaves out,
//    times its width, plus the empty columns skipped between the parts -
//    and the best cut above the area limit is made; the parts are cut again
//    until no cut saves enough (a_small first, a_large at the end);
//  - cross splits: a region whose box holds a cross of long empty runs (a
//    row and a column gap whose product and whose box's empty area exceed
//    4 a_large and 112 blocks) is cut into four quadrants at the middle of
//    its long gaps, the parts cut again; the split is kept only when it
//    saves at least a_small blocks of box area per new region, else
//    records and grid are put back;
//  - merges: the pair of regions whose enclosing box wastes the least area
//    (area of the union minus both boxes, less the other regions that lie
//    in it) merges while that waste is below a_large; regions inside the
//    union join, and the regions overlapping it give up the overlap.
// New regions take the next number after the highest in use; no more are
// made once the record limit is near. A region reshaped by a cross split is
// examined by the cuts afresh (its split-done mark is cleared). A region
// that has given all its blocks to another keeps an empty box and takes no
// further part in cuts and merges.
//
// Cost: per region, a cut search is linear in its box; the merge compares
// all pairs against all regions, which stays small on the block grid.
#pragma once

#include <cstdint>

#include "pictures/RegionGrid.h"

namespace pageprep::pictures {

// Per-line work arrays of one cut search.
struct cut_arrays {
  int32_t* first;     // first row (column) of the region in each column (row)
  int32_t* last;      // last row (column)
  int32_t* min_from_start;
  int32_t* max_from_start;
  int32_t* min_from_end;
  int32_t* max_from_end;
};

// The area saved by the best column cut (found = 1) or -1; the two parts'
// boxes in *left and *right. find_row_cut: the same across rows.
int32_t find_column_cut(const int32_t* grid, int32_t nbx, const region_record& record, const cut_arrays& columns,
                        int32_t area_limit, int32_t* found, region_record* left, region_record* right);
int32_t find_row_cut(const int32_t* grid, int32_t nbx, const region_record& record, const cut_arrays& rows,
                     int32_t area_limit, int32_t* found, region_record* upper, region_record* lower);

// A new region of the blocks numbered `number` inside box's box; its index,
// or -1 when the records are full or the part holds no block.
int32_t split_off_region(int32_t* grid, int32_t nbx, region_table* table, int32_t number, const region_record& box);

int32_t split_region(int32_t* grid, int32_t nbx, region_table* table, int32_t index, int32_t area_limit,
                     const cut_arrays& rows, const cut_arrays& columns, int64_t* saved);
int32_t cross_split_region(int32_t* grid, int32_t nbx, int32_t nby, region_table* table, int32_t index,
                           int32_t a_small, int32_t a_large, const cut_arrays& rows, const cut_arrays& columns,
                           int64_t* saved);

int32_t longest_gap_in_column(const int32_t* grid, int32_t nbx, int32_t number, int32_t x, int32_t top,
                              int32_t bottom);
int32_t longest_gap_in_row(const int32_t* grid, int32_t nbx, int32_t number, int32_t y, int32_t left,
                           int32_t right);

void merge_region_pair(int32_t* grid, int32_t nbx, region_table* table, int32_t a, int32_t b);
void clip_region_against(int32_t* grid, int32_t nbx, region_table* table, int32_t keeper, int32_t other);
void merge_close_regions(int32_t* grid, int32_t nbx, region_table* table, int32_t area_limit);

int32_t refine_region_edges(int32_t* grid, int32_t nbx, int32_t nby, region_table* table, int32_t a_small,
                            int32_t a_large);

}  // namespace pageprep::pictures
