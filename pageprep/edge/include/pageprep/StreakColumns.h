// Vertical streaks that a dirty scanner glass or sensor leaves: narrow bands
// of columns, uniform along their length, whose level differs from the
// scanner background. Seen from the top or bottom side such a column looks
// like the page edge. find_streak_columns measures a band of rows at the top
// and one at the bottom and marks the streak columns of each band
// (top_streak_columns, bottom_streak_columns) and of both (streak_columns);
// the tracers skip them.
#pragma once

#include <cstdint>

#include "pageprep/BackgroundStats.h"
#include "pageprep/image_record.h"

// Examines columns x_left .. width - x_right_margin - 1 of an 8- or 24-bit
// image over band_rows rows below y_top and above the bottom margin. The
// three masks hold one entry per image column. 0, or -1 without memory.
int32_t find_streak_columns(const image_record& image, int32_t x_left, int32_t x_right_margin, int32_t y_top,
                            int32_t y_bottom_margin, int32_t band_rows, int32_t threshold, int32_t max_width,
                            const bkg_channel_stats& stats, int32_t* streak_columns, int32_t* top_streak_columns,
                            int32_t* bottom_streak_columns);
// mask[x] := 1 for x in x_first .. x_end - 1 when at least two marked
// columns lie within three columns of x, else 0.
void spread_streak_marks(int32_t x_first, int32_t x_end, int32_t width, int32_t* scratch, int32_t* mask);
