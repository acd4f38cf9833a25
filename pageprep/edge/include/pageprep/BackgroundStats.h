// The scanner-background model of page detection and its measurements.
//
// bkg_channel_stats holds per channel (blue, green, red; gray pages use
// channel 0) the background's median level and spread and the accepted
// ranges of the robust statistics of a 3 x 7 window (median, low, high,
// spread). is_background_pixel compares a pixel's window against the model;
// the edge tracers of gray and colour pages use it to find where the page
// begins. measure_scanner_background samples the background around a found
// page, from which the driver updates the side's scanner_bkg_info.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"
#include "pageprep/page_detect_settings.h"

struct bkg_channel {
  int32_t reserved;
  int32_t median_min, median, median_max;
  int32_t low_min, low, low_max;
  int32_t high_min, high, high_max;
  int32_t spread_min, spread, spread_max;
  int32_t hist_spread;
};
static_assert(sizeof(bkg_channel) == 56, "one channel entry holds 14 words");

struct bkg_channel_stats {
  bkg_channel channel[3];
};

// Window statistics of the three rows (each pointing at column x - 3):
// per channel the darkest and the brightest column are dropped and low,
// median and high are the 3rd, 8th and 13th of the 15 values left. samples
// 1 is one channel, 3 a stride of 3, anything else a stride of 4.
void measure_window_stats(const uint8_t* row_below, const uint8_t* row_at, const uint8_t* row_above,
                          int32_t samples, bkg_channel_stats* stats);
// 1 when the window of (x, y) looks like the modelled background. The window
// must lie inside the image (3 <= x <= width - 4, 1 <= y <= height - 2).
// known_map (row pointers, 255 = known background) may be null.
int32_t is_background_pixel(const image_record& image, int32_t y, int32_t x, uint8_t bright_limit,
                            int32_t error_limit, const bkg_channel_stats& stats, uint8_t* const* known_map);

void reset_bkg_stats(bkg_channel_stats* stats);
void set_bkg_stats_constant(bkg_channel_stats* stats, int32_t value);
// From a threshold group: dark and bright bytes per channel.
void set_bkg_stats_from_thresholds(bkg_channel_stats* stats, const uint8_t dark[3], const uint8_t bright[3]);

// Over a 256-bin histogram of `count` values: the median and half the 2 ..
// 98 percent range.
void histogram_median_spread(int32_t count, const int32_t* histogram, int32_t* median, int32_t* spread);
// The first and the seventh octile.
void histogram_octile_levels(int32_t count, const int32_t* histogram, int32_t* low, int32_t* high);

// Background samples around the quadrilateral (margin and step in pixels):
// their count and, per channel, the octile levels, half the 2 .. 98 range
// and the median of the window medians. 0, or -1 without memory.
struct scanner_background_sample {
  int32_t count;
  int32_t low[3], high[3], half_range[3], window_median[3];
};
int32_t measure_scanner_background(const image_record& image, const page_quad& quad, int32_t margin, int32_t step,
                                   scanner_background_sample* out);
// The driver's update of scanner_bkg from a measurement (more than 32
// samples widen min/max by 120 % of the half range), the gray copy to all
// channels and the dark-background flag.
void update_scanner_background(const image_record& image, const scanner_background_sample& sample,
                               scanner_bkg_info* info);
// The sampling step for the background around the page (about 2000
// samples, never coarser than 1/8 inch).
int32_t scanner_background_step(const image_record& image, const page_quad& quad);

// The background model of a working image from its four corners (inside
// the pixel offsets): the corner windows that look like scanner background
// (population, spread and threshold-range tests, outliers by median and
// spread dropped) give per channel the median level and spread, and the
// ranges of the window statistics of every pixel of their inner windows.
// Without any usable corner the model comes from the threshold group.
//
// When dropping outliers removed a corner of an 8-bit or deeper image, the
// corners vote: the dropped ones count again, corners that differ by more
// than max_median_diff or max_sigma_diff disagree, each corner gets the
// window ranges of the corners agreeing with it, and every sample of a
// corner's one-inch square (every twentieth of an inch) that its own model
// rejects gives a vote to each disagreeing corner whose model accepts it.
// A corner with more than min_bkg_votes votes, ahead by more than
// min_bkg_vote_diff of a disagreeing corner with at most min_bkg_votes, is
// rejected with every corner agreeing with it; then outliers are dropped
// once more. corner_flags (four entries; may be null) receives 1 for the
// corners used, 0 for outliers and -1 for rejected corners.
void compute_bkg_stats(const image_record& image, int32_t is_difference_image, const page_detect_settings& settings,
                       bkg_channel_stats* stats, int32_t* corner_flags = nullptr);
// The corner window size for stats_bkg_corner_samples.
int32_t corner_window_size(int32_t corner_samples);
// Widens the ranges of stats by the window statistics of (column, row).
void merge_window_stats(const image_record& image, int32_t row, int32_t column, bkg_channel_stats* stats);
// While more than one corner is usable and the worst difference of a usable
// pair exceeds limit, the corner whose removal helps most gets flag 0.
// differences[i][j][c], spreads[i][c] (for the last pair); *usable is kept.
void drop_outlier_corners(int32_t flags[4], const int32_t spreads[4][3], const int32_t differences[4][4][3],
                          int32_t channels, int32_t limit, int32_t* usable);
