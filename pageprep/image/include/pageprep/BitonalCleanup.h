// Fixed rules that clean 1-bit images a pixel at a time, in place: removal
// of isolated pixels and of specks up to 2 x 2 pixels, removal of one-pixel
// bumps on straight edges, and filling of one-pixel notches.
//
// Pixels are visited rows from the top, bytes from the left, bits from the
// left, and every rule sees the changes made before it in the same call.
// Bytes that cannot hold a candidate (all white for the removal rules, all
// black for the filling rules) are skipped whole, which on a page that is
// mostly white leaves only the bytes along the ink to examine. Set bits are
// white.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// Rectangle argument: left, top, right, bottom, or null for the whole image.
// It selects rows from the rule's first row up to min(bottom, the rule's
// last row) (exclusive) and bytes from max(0, left / 8) up to
// min(bytes of pixels, (right + 7) / 8) (exclusive).
void remove_isolated_pixels(image_record* image, int32_t eight_connected, const int32_t* rect);
void remove_two_pixel_specks(image_record* image, int32_t eight_connected, const int32_t* rect);

// One cell of the counted speck removal: count and the box of the specks.
struct speck_cell {
  int32_t count;
  int32_t min_x;
  int32_t max_x;
  int32_t min_y;
  int32_t max_y;
};

// The speck rule over the whole image; counts the specks removed and adds
// each to the cell ((y / cell_size) x cells_per_row + (8 (x / 8)) / cell_size).
void remove_two_pixel_specks_counted(image_record* image, int32_t eight_connected, int32_t* count, speck_cell* cells,
                                     int32_t cell_size, int32_t cells_per_row);

// Rows 2 .. H - 3: a black pixel whose 3 x 3 neighbourhood matches one of
// four bump patterns turns white.
void whiten_pattern_pixels(image_record* image);

// One-pixel notches: white pixels between black ones turn black (four-row
// pattern rules, the close rules looser than the fill rules). Bits beyond
// the width are set black first and pixels outside count as black.
// Return 0, or -9 for a record that is not 1-bit.
int32_t close_bitonal_gaps(image_record* image);
int32_t fill_bitonal_gaps(image_record* image);
