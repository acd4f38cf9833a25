// Vector forms of the colour hot loops. Each returns how much it did (0 when
// the processor or the build has no vector form); the portable loops in the
// callers do the rest, so results never depend on the vector path.
#pragma once

#include <cstdint>

// Looks up packed 3-byte pixels of one row in a 128^3 table of 3-byte entries
// (with one spare byte past the end), in place, from the start of the row.
// Returns the number of pixels done.
int32_t colour_table_row_vector(uint8_t* pixels, int32_t width, const uint8_t* table);
