// Vertical streak columns; see StreakColumns.h.
#include "pageprep/StreakColumns.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Marks the candidate columns of one band and turns runs no wider than
// max_width into streaks of `band_mask` (and of `both`, when given).
void mark_band(const image_record& image, int32_t x_first, int32_t x_end, int32_t y0, int32_t rows,
               int32_t threshold, int32_t max_width, const bkg_channel_stats& stats, std::vector<int32_t>& avg,
               std::vector<int32_t>& mark, int32_t* band_mask, int32_t* both) {
  const bool colour = image.bits_per_pixel > 8;
  const int32_t channels = colour ? 3 : 1, spp = colour ? std::max(3, image.samples_per_pixel) : 1;
  // Cleared once for each band, not for each channel, so the channels' findings add up in one
  // array.
  std::fill(mark.begin(), mark.end(), 0);
  const int32_t y_from = std::max(0, y0), y_to = std::min(image.height, y0 + rows);
  if (rows <= 0 || y_from >= y_to) return;
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t x = x_first; x < x_end; ++x) {
      int64_t sum = 0;
      int32_t lo = 255, hi = 0;
      for (int32_t y = y_from; y < y_to; ++y) {
        const int32_t v = image.rows[y][static_cast<int64_t>(x) * spp + c];
        sum += v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      avg[x] = static_cast<int32_t>(sum / rows);
      // The -1 outlasts every channel: it replaces an earlier 1, and the test below marks only
      // columns still at 0. With threshold 10, a range of 31 excludes the column and 30 does not.
      if (hi - lo > 3 * threshold) mark[x] = -1;  // varies along its length: no streak
    }
    const int32_t median = stats.channel[c].median;
    // The end columns are skipped because their outer neighbour has no average in this band. The
    // averaging widens a streak: one column of 150 among 200s gives 183 for itself and both
    // neighbours, so with threshold 10 the run is three wide, and max_width is compared with that.
    for (int32_t x = x_first + 1; x < x_end - 1; ++x) {
      if (mark[x] == 0 && std::abs((avg[x - 1] + avg[x] + avg[x + 1]) / 3 - median) > threshold) mark[x] = 1;
    }
  }
  for (int32_t x = x_first; x < x_end;) {
    if (mark[x] != 1) {
      ++x;
      continue;
    }
    int32_t x2 = x + 1;
    while (x2 < x_end && mark[x2] != 0) ++x2;
    // A run starts at a 1 but continues through -1 columns. One that reaches x_end is dropped,
    // since its full width is unknown.
    if (x2 < x_end && x2 - x <= max_width) {
      for (int32_t k = x; k < x2; ++k) {
        band_mask[k] = 1;
        if (both != nullptr) both[k] = 1;
      }
    }
    x = x2 + 1;
  }
}

}  // namespace

// Sets a column when at least two marks lie within three columns of it, so a lone mark vanishes
// and small gaps close: marks at 10 and 12 become 9 to 13. The counts go to scratch first so that
// new marks do not feed into later counts; scratch must not overlap mask.
void spread_streak_marks(int32_t x_first, int32_t x_end, int32_t width, int32_t* scratch, int32_t* mask) {
  for (int32_t x = x_first; x < x_end; ++x) {
    int32_t count = 0;
    for (int32_t k = std::max(0, x - 3); k <= std::min(width - 1, x + 3); ++k) count += mask[k] == 1 ? 1 : 0;
    scratch[x] = count;
  }
  for (int32_t x = x_first; x < x_end; ++x) mask[x] = scratch[x] >= 2 ? 1 : 0;
}

// Looks for streaks in a band near the top and one near the bottom, and keeps in streak_columns
// those found in both. The masks need one entry per image column. Returns 0 also for an image it
// cannot use, leaving the masks untouched, and -1 when memory runs out.
int32_t find_streak_columns(const image_record& image, int32_t x_left, int32_t x_right_margin, int32_t y_top,
                            int32_t y_bottom_margin, int32_t band_rows, int32_t threshold, int32_t max_width,
                            const bkg_channel_stats& stats, int32_t* streak_columns, int32_t* top_streak_columns,
                            int32_t* bottom_streak_columns) {
  const int32_t W = image.width, H = image.height;
  if (W <= 0 || H <= 0 || image.rows == nullptr || image.bits_per_pixel < 8) return 0;
  std::fill(streak_columns, streak_columns + W, 0);
  std::vector<int32_t> avg, mark;
  try {
    avg.assign(static_cast<size_t>(W), 0);
    mark.assign(static_cast<size_t>(W), 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // x_first is the lower limit for x_end, so overlapping margins give an empty range instead of a
  // reversed one.
  const int32_t x_first = std::clamp(x_left, 0, W), x_end = std::clamp(W - x_right_margin, x_first, W);
  mark_band(image, x_first, x_end, y_top, band_rows, threshold, max_width, stats, avg, mark, top_streak_columns,
            streak_columns);
  mark_band(image, x_first, x_end, H - y_bottom_margin - band_rows, band_rows, threshold, max_width, stats, avg, mark,
            bottom_streak_columns, nullptr);
  // The bands are compared before spreading, so a streak must hit the same column in both.
  for (int32_t x = x_first; x < x_end; ++x) {
    if (bottom_streak_columns[x] == 0) streak_columns[x] = 0;
  }
  // The averages are no longer needed, so their array serves as scratch.
  spread_streak_marks(x_first, x_end, W, avg.data(), streak_columns);
  spread_streak_marks(x_first, x_end, W, avg.data(), top_streak_columns);
  spread_streak_marks(x_first, x_end, W, avg.data(), bottom_streak_columns);
  return 0;
}
