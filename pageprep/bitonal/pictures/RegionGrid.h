// The region grid of the picture-region detection: candidate blocks become
// numbered regions, are cleaned, and are classified as pictures or not.
//
// `build_picture_region_grid`, on the grid of candidate blocks:
//  1. on a page where more than half the blocks are candidates, sweeps
//     strip (row by row, one block a row per sweep, until a sweep changes
//     nothing) the inner candidates that continue a non-candidate
//     neighbour of similar mean colour (no channel differs by more than 8);
//  2. drops candidates made of one background colour;
//  3. groups the candidates into regions (blocks within 2 of each other;
//     at least 8 blocks and 4 blocks wide or high), takes the one-colour
//     majority (a first label held by more than 70 % of the blocks; blocks
//     without a first label form no majority) out of regions of more than
//     1000 blocks, and widens every
//     region that does not fill the page over the free blocks inside its
//     box whose colour is not one of the colours around the box;
//  4. regroups every block that is not free (neighbours only), drops the
//     regions narrower or lower than 4 blocks, counts the light, dark, grey
//     and coloured clusters of each region, and drops the regions too
//     plain to be pictures (below);
//  5. closes each region's holes (a 3 x 3 closing, then the holes that
//     touch no side of the box and are smaller than a_large) and reshapes
//     the regions on the grid (RegionEdges.h).
// `mark_picture_regions` negates the blocks of every picture region. A
// region w x h blocks (w, h >= 4) with s clusters, big = max(w, h) > 20 and
// ratio = max / min is a colour picture when s >= D - big + ratio + 3 (D = 1
// when it holds a dominant colour) and it has two coloured clusters, or one
// that is not a dominant page colour; a grey picture when s >= ratio - big
// + 4 and it has a grey cluster.
//
// Records: the grouping writes the record of region number k at index k,
// and region numbers run past the kept regions by one rejected region; so
// the record array holds nblocks + 3 entries (every index a grouping can
// reach), while the number of regions the refinement may create stays
// bounded by `limit` (nblocks / 4). Every index is checked against the
// array's capacity as well.
//
// Cost: everything works on the block grid; the groupings are breadth-first
// floods, the closing is linear in the boxes' areas.
#pragma once

#include <cstdint>

#include "pictures/PictureTypes.h"

namespace pageprep::pictures {

// The record array and its counters.
struct region_table {
  region_record* records;
  int32_t capacity;  // entries of the array
  int32_t limit;     // records the refinement may fill (nblocks / 4)
  int32_t first;     // first live index (2)
  int32_t last;      // last live index (first - 1 when none)
  int32_t numbers;   // highest region number in use
};

// 1 when two packed block colours differ by more than 8 in a channel.
int32_t block_colors_differ(int32_t a, int32_t b);

// Groups the cells whose value is below first_number (see the header).
// Regions that fail the minimums are set to kDroppedBlock and their number
// is used again; at most region_limit + 1 regions are kept and no index
// reaches the capacity. *last_number: the last number given.
int32_t label_block_regions(int32_t* grid, int32_t width, int32_t height, int32_t stride, region_record* records,
                            int32_t capacity, int32_t first_number, int32_t* last_number, int32_t column_reach,
                            int32_t row_reach, int32_t min_width, int32_t min_height, int32_t min_blocks,
                            int32_t region_limit, int32_t* count);

void classify_region_color(int32_t c2, int32_t c1, int32_t c0, bool dominant, region_record* record);

// Recounts the blocks of the record's number inside its box and shrinks the
// box to them; an empty region gets count 0 and an empty box.
void count_region_blocks(const int32_t* grid, int32_t stride, region_record* record);

// Removes records whose box is narrower or lower than 4 blocks (later
// records move down); their blocks keep their numbers.
void drop_small_regions(region_record* records, int32_t first, int32_t* last);
void drop_plain_regions(region_record* records, int32_t first, int32_t* last);
int32_t close_region_holes(int32_t* grid, int32_t nbx, int32_t nby, int32_t a_large, region_record* records,
                           int32_t first, int32_t* last);

// The picture test of a record (its shape fields and counters): 1 colour
// picture, 2 grey picture, 0 neither.
int32_t picture_kind(const region_record& record);

int32_t build_picture_region_grid(int32_t nbx, int32_t nby, int32_t ns, const int32_t slot_flags[kDominantSlots],
                                  int32_t n, int32_t* grid, const int32_t* means, const color_cluster* clusters,
                                  const int32_t* first_labels, const int32_t* second_labels, int32_t a_small,
                                  int32_t a_large, region_table* table, const int32_t* background,
                                  int32_t background_count);

void mark_picture_regions(int32_t nbx, const region_table& table, int32_t* grid);

}  // namespace pageprep::pictures
