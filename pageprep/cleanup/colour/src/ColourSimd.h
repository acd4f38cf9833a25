// Vector forms of the colour hot loops. Each returns how much it did (0 when
// the processor or the build has no vector form); the portable loops in the
// callers do the rest, so results never depend on the vector path.
#pragma once

#include <cstdint>

// Looks up packed 3-byte pixels of one row in a 128^3 table of 3-byte entries
// (with one spare byte past the end), in place, from the start of the row.
// Returns the number of pixels done.
int32_t colour_table_row_vector(uint8_t* pixels, int32_t width, const uint8_t* table);

// Edge marking on packed 3-byte rows: from pixel x on, skips runs of five
// pixels none of which differs by edge_strength or more in a channel from
// its left, lower-left, lower and lower-right neighbours (row and next are
// the pixel's row and the one below, both width pixels). Stops before end,
// at a run that may hold an edge, and returns where it stopped (x itself
// when there is no vector form).
int32_t colour_edge_free_run(const uint8_t* row, const uint8_t* next, int32_t x, int32_t end, int32_t width,
                             int32_t edge_strength);
