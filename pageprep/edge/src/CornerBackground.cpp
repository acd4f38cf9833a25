// The background model from the image corners; see BackgroundStats.h.
//
// The corner windows are tested for population, spread and the threshold
// range, and corners that differ from the others in median or spread are
// dropped as outliers (page, content or shadow in that corner). When that
// dropped any, the corners vote across their one-inch squares (see
// select_background_corners in BackgroundStats.h) before the outliers are
// dropped once more.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pageprep/BackgroundStats.h"

namespace {

struct Corner {
  int32_t count_a = 0, count_b = 0;
  int32_t hist_a[3][256] = {};
  int32_t hist_b[3][256] = {};
  int32_t median[3] = {}, spread[3] = {};
};

struct Window {
  int32_t row0, col0;  // top-left pixel of the n x n window
};

void accumulate(const image_record& image, int32_t max_gray_diff, int32_t row, int32_t column, Corner* c) {
  if (image.bits_per_pixel == 1) {
    if ((image.rows[row][column >> 3] >> (7 - (column & 7))) & 1) {
      ++c->hist_a[0][255], ++c->count_a;
    } else {
      ++c->hist_b[0][0], ++c->count_b;
    }
    return;
  }
  if (image.bits_per_pixel == 8) {
    ++c->hist_a[0][image.rows[row][column]], ++c->count_a;
    return;
  }
  const int32_t spp = image.samples_per_pixel == 3 ? 3 : 4;
  const uint8_t* p = image.rows[row] + static_cast<int64_t>(column) * spp;
  const int32_t b = p[0], g = p[1], r = p[2], d = max_gray_diff;
  if (std::abs(b - g) < d && std::abs(b - r) < 2 * d && std::abs(g - r) < 2 * d) {
    ++c->hist_a[0][b], ++c->hist_a[1][g], ++c->hist_a[2][r], ++c->count_a;
  }
}

void find_worst_pair(const int32_t flags[4], const int32_t differences[4][4][3], int32_t channels, int32_t* worst,
                     int32_t* pi, int32_t* pj) {
  *worst = -1;
  *pi = *pj = -1;
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      if (flags[i] != 1 || flags[j] != 1) continue;
      for (int c = 0; c < channels; ++c) {
        if (differences[i][j][c] > *worst) *worst = differences[i][j][c], *pi = i, *pj = j;
      }
    }
  }
}

}  // namespace

int32_t corner_window_size(int32_t samples) {
  if (samples <= 12) return 8;
  int32_t n = 9;
  while ((n - 6) * (n - 2) < samples && n < 4096) ++n;
  return n;
}

void merge_window_stats(const image_record& image, int32_t row, int32_t column, bkg_channel_stats* stats) {
  const bool gray = image.bits_per_pixel == 8;
  const int32_t spp = gray ? 1 : image.samples_per_pixel == 3 ? 3 : 4;
  const int64_t at = static_cast<int64_t>(column - 3) * spp;
  bkg_channel_stats w{};
  measure_window_stats(image.rows[row - 1] + at, image.rows[row] + at, image.rows[row + 1] + at, spp, &w);
  for (int c = 0; c < (gray ? 1 : 3); ++c) {
    const bkg_channel& v = w.channel[c];
    bkg_channel& m = stats->channel[c];
    m.median_min = std::min(m.median_min, v.median), m.median_max = std::max(m.median_max, v.median);
    m.low_min = std::min(m.low_min, v.low), m.low_max = std::max(m.low_max, v.low);
    m.high_min = std::min(m.high_min, v.high), m.high_max = std::max(m.high_max, v.high);
    m.spread_min = std::min(m.spread_min, v.spread), m.spread_max = std::max(m.spread_max, v.spread);
  }
}

void drop_outlier_corners(int32_t flags[4], const int32_t spreads[4][3], const int32_t differences[4][4][3],
                          int32_t channels, int32_t limit, int32_t* usable) {
  while (*usable > 1) {
    int32_t worst = 0, i = 0, j = 0;
    find_worst_pair(flags, differences, channels, &worst, &i, &j);
    if (i < 0 || worst <= limit) return;
    --*usable;
    int32_t drop = j;
    if (*usable >= 2) {
      // Remove the corner whose absence leaves the smaller worst difference.
      int32_t without_i = 0, without_j = 0, a = 0, b = 0;
      flags[i] = 0;
      find_worst_pair(flags, differences, channels, &without_i, &a, &b);
      flags[i] = 1;
      flags[j] = 0;
      find_worst_pair(flags, differences, channels, &without_j, &a, &b);
      flags[j] = 1;
      drop = without_i < without_j ? i : j;
    } else {
      int32_t si = 0, sj = 0;
      for (int c = 0; c < channels; ++c) si += std::abs(spreads[i][c]), sj += std::abs(spreads[j][c]);
      drop = si > sj ? i : j;
    }
    flags[drop] = 0;
  }
}

namespace {

// The inner window of a corner window (rows + 1 .. n - 2, columns + 3 .. n - 4).
template <typename F>
void for_inner_window(const Window& w, int32_t n, F f) {
  for (int32_t y = w.row0 + 1; y <= w.row0 + n - 2; ++y) {
    for (int32_t x = w.col0 + 3; x <= w.col0 + n - 4; ++x) f(y, x);
  }
}

// The cross-corner vote over the usable corners (flags 1) and the corners
// dropped as outliers (flags 0, usable again here).
void cross_corner_vote(const image_record& image, const page_detect_settings& s, int32_t T, int32_t n,
                       const Window windows[4], const Corner* corners, int32_t hist_channels, int32_t flags[4]) {
  for (int k = 0; k < 4; ++k) {
    if (flags[k] == 0) flags[k] = 1;
  }
  bool agree[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      agree[i][j] = true;
      for (int c = 0; c < hist_channels; ++c) {
        if (std::abs(corners[i].median[c] - corners[j].median[c]) > s.max_median_diff ||
            std::abs(corners[i].spread[c] - corners[j].spread[c]) > s.max_sigma_diff) {
          agree[i][j] = false;
        }
      }
    }
  }
  bkg_channel_stats stats[4];
  for (int k = 0; k < 4; ++k) reset_bkg_stats(&stats[k]);
  for (int u = 0; u < 4; ++u) {
    if (flags[u] != 1) continue;
    for_inner_window(windows[u], n, [&](int32_t y, int32_t x) {
      for (int k = 0; k < 4; ++k) {
        if (flags[k] == 1 && agree[k][u]) merge_window_stats(image, y, x, &stats[k]);
      }
    });
  }
  const bool gray = image.bits_per_pixel == 8;
  int32_t limit[4] = {};
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < hist_channels; ++c) {
      stats[k].channel[c].median = corners[k].median[c];
      stats[k].channel[c].hist_spread = corners[k].spread[c];
    }
    if (gray) stats[k].channel[1] = stats[k].channel[0];
    const bool black = T < 128 || (T == 128 && stats[k].channel[1].median < 128);
    limit[k] = gray ? (black ? s.gray_stats_error_sum_thr_black_bkg : s.gray_stats_error_sum_thr_white_bkg)
                    : (black ? s.color_stats_error_sum_thr_black_bkg : s.color_stats_error_sum_thr_white_bkg);
  }
  const int32_t W = image.width, H = image.height;
  const int32_t step_x = std::max(1, image.x_dpi / 20), step_y = std::max(1, image.y_dpi / 20);
  const int32_t left = s.offsets.left, top = s.offsets.top;
  const int32_t right = W - s.offsets.right, bottom = H - s.offsets.bottom;
  // Per corner the sample rows [y0, y1) and columns [x0, x1) of its inch.
  const int32_t rows[4][2] = {{top + 1, std::min(top + image.y_dpi, H - 1)},
                              {top + 1, std::min(top + image.y_dpi, H - 1)},
                              {bottom - image.y_dpi, bottom - 1},
                              {bottom - image.y_dpi, bottom - 1}};
  const int32_t cols[4][2] = {{left + 3, std::min(left + image.x_dpi, W - 3)},
                              {right - image.x_dpi, right - 3},
                              {left + 3, std::min(left + image.x_dpi, W - 3)},
                              {right - image.x_dpi, right - 3}};
  int32_t votes[4] = {};
  for (int k = 0; k < 4; ++k) {
    if (flags[k] != 1) continue;
    for (int32_t y = rows[k][0]; y < rows[k][1]; y += step_y) {
      if (y < 1 || y > H - 2) continue;
      for (int32_t x = cols[k][0]; x < cols[k][1]; x += step_x) {
        if (x < 3 || x > W - 4) continue;
        if (is_background_pixel(image, y, x, s.bright_window, limit[k], stats[k], nullptr) != 0) continue;
        for (int j = 0; j < 4; ++j) {
          if (j == k || flags[j] != 1 || agree[k][j]) continue;
          if (is_background_pixel(image, y, x, s.bright_window, limit[j], stats[j], nullptr) == 1) ++votes[j];
        }
      }
    }
  }
  int odd = -1;
  for (int k = 0; k < 4; ++k) {
    if (flags[k] == 1 && (odd < 0 || votes[k] > votes[odd])) odd = k;
  }
  if (odd < 0 || votes[odd] <= s.min_bkg_votes) return;
  int32_t gap = -1;
  for (int j = 0; j < 4; ++j) {
    if (flags[j] != 1 || agree[odd][j] || votes[j] > s.min_bkg_votes) continue;
    const int32_t d = votes[odd] - votes[j];
    if (gap < 0 || d < gap) gap = d;
  }
  if (gap < 0 || gap <= s.min_bkg_vote_diff) return;
  for (int k = 0; k < 4; ++k) {
    if (flags[k] == 1 && agree[odd][k]) flags[k] = -1;
  }
}

/*---------------------------------------------------------------------*
 *                 The corner survey and its stages                    *
 *---------------------------------------------------------------------*/

// What the stages of compute_bkg_stats share: the thresholds of the kind of
// image, the four corner windows and their histograms, and the verdict on
// each corner (1 usable, -1 dropped).
struct corner_survey {
  bool diff = false;
  int32_t T = 0;
  const uint8_t* dark = nullptr;
  const uint8_t* bright = nullptr;
  int32_t n = 0;
  int32_t hist_channels = 0;
  Window windows[4] = {};
  Corner* corners = nullptr;  // four, owned by the caller
  int32_t flags[4] = {1, 1, 1, 1};
};

// The thresholds and the four windows inside the offsets, corners first.
corner_survey plan_corner_survey(const image_record& image, int32_t is_difference_image, const page_detect_settings& s) {
  corner_survey v;
  v.diff = is_difference_image != 0;
  v.T = v.diff ? s.white_bkg_threshold_diff_image : s.white_bkg_threshold;
  v.dark = v.diff ? s.dark_bkg_threshold : s.org_dark_bkg_threshold;
  v.bright = v.diff ? s.bright_bkg_threshold : s.org_bright_bkg_threshold;
  v.n = corner_window_size(s.stats_bkg_corner_samples);
  const int32_t channels = std::max(1, image.bits_per_pixel / 8);
  v.hist_channels = std::min(channels, 3);
  const int32_t W = image.width, H = image.height;
  const int32_t left = s.offsets.left, top = s.offsets.top;
  const int32_t right_edge = W - s.offsets.right, bottom_edge = H - s.offsets.bottom;
  const int32_t n = v.n;
  const Window windows[4] = {{top, left}, {top, right_edge - n}, {bottom_edge - n, left}, {bottom_edge - n, right_edge - n}};
  std::memcpy(v.windows, windows, sizeof windows);
  return v;
}

// Stage 1: the histograms, median and spread of each corner window that
// lies inside the image; a window outside it drops its corner.
void measure_corners(const image_record& image, const page_detect_settings& s, corner_survey* v) {
  const int32_t n = v->n, W = image.width, H = image.height;
  for (int k = 0; k < 4; ++k) {
    const Window& w = v->windows[k];
    if (!(w.row0 >= 0 && w.col0 >= 0 && w.row0 + n <= H && w.col0 + n <= W)) {
      v->flags[k] = -1;
      continue;
    }
    Corner& c = v->corners[k];
    for (int32_t y = w.row0; y < w.row0 + n; ++y) {
      for (int32_t x = w.col0; x < w.col0 + n; ++x) accumulate(image, s.max_bkg_gray_diff, y, x, &c);
    }
    const bool use_a = c.count_a > c.count_b;
    for (int ch = 0; ch < v->hist_channels; ++ch) {
      histogram_median_spread(use_a ? c.count_a : c.count_b, use_a ? c.hist_a[ch] : c.hist_b[ch], &c.median[ch],
                              &c.spread[ch]);
    }
  }
}

// Stage 2: population and spread, with a second chance at the looser
// spread when the first drops every corner; then the threshold range.
void screen_corners(const page_detect_settings& s, corner_survey* v) {
  const int32_t n = v->n;
  int32_t first[4];
  std::memcpy(first, v->flags, sizeof first);
  for (const int32_t sigma : {s.max_corner_sigma1, s.max_corner_sigma2}) {
    std::memcpy(v->flags, first, sizeof first);
    for (int k = 0; k < 4; ++k) {
      if (v->flags[k] != 1) continue;
      const Corner& c = v->corners[k];
      bool reject = std::max(c.count_a, c.count_b) <= s.min_corner_perc * n * n / 100;
      for (int ch = 0; ch < v->hist_channels; ++ch) reject = reject || c.spread[ch] > sigma;
      if (reject) v->flags[k] = -1;
    }
    if (v->flags[0] == 1 || v->flags[1] == 1 || v->flags[2] == 1 || v->flags[3] == 1) break;
  }
  for (int k = 0; k < 4; ++k) {
    if (v->flags[k] != 1) continue;
    for (int ch = 0; ch < v->hist_channels; ++ch) {
      if (v->corners[k].median[ch] < v->dark[ch] || v->corners[k].median[ch] > v->bright[ch]) v->flags[k] = -1;
    }
  }
}

int32_t count_usable(const int32_t flags[4]) {
  int32_t usable = 0;
  for (int k = 0; k < 4; ++k) usable += flags[k] == 1 ? 1 : 0;
  return usable;
}

// Stage 3: corners that differ from the others in median or spread are
// dropped; when that dropped any, the corners of a grey or colour image
// vote across their squares and the outliers are dropped once more.
// Returns the number of usable corners.
int32_t drop_disagreeing_corners(const image_record& image, const page_detect_settings& s, corner_survey* v) {
  int32_t usable = count_usable(v->flags);
  if (usable == 0) return 0;
  const int32_t channels = v->hist_channels;
  int32_t medians[4][4][3] = {}, spreads[4][4][3] = {}, own_spread[4][3] = {};
  for (int i = 0; i < 4; ++i) {
    for (int ch = 0; ch < channels; ++ch) own_spread[i][ch] = v->corners[i].spread[ch];
    for (int j = 0; j < 4; ++j) {
      for (int ch = 0; ch < channels; ++ch) {
        medians[i][j][ch] = std::abs(v->corners[i].median[ch] - v->corners[j].median[ch]);
        spreads[i][j][ch] = std::abs(v->corners[i].spread[ch] - v->corners[j].spread[ch]);
      }
    }
  }
  const int32_t before = usable;
  drop_outlier_corners(v->flags, own_spread, medians, channels, s.max_median_diff, &usable);
  drop_outlier_corners(v->flags, own_spread, spreads, channels, s.max_sigma_diff, &usable);
  if (usable < before && image.bits_per_pixel >= 8) {
    cross_corner_vote(image, s, v->T, v->n, v->windows, v->corners, channels, v->flags);
    usable = count_usable(v->flags);
    drop_outlier_corners(v->flags, own_spread, medians, channels, s.max_median_diff, &usable);
    drop_outlier_corners(v->flags, own_spread, spreads, channels, s.max_sigma_diff, &usable);
  }
  return usable;
}

// No corner is usable: a difference image has a white background, a set
// threshold gives the threshold range, else the background is the colour
// most of the corner pixels had.
void set_stats_without_corners(const corner_survey& v, bkg_channel_stats* stats) {
  int32_t count_a = 0, count_b = 0;
  for (int k = 0; k < 4; ++k) count_a += v.corners[k].count_a, count_b += v.corners[k].count_b;
  if (v.diff) {
    set_bkg_stats_constant(stats, 255);
  } else if (v.T != 128) {
    set_bkg_stats_from_thresholds(stats, v.dark, v.bright);
  } else {
    set_bkg_stats_constant(stats, count_a > count_b ? 255 : 0);
  }
}

// Stage 4: the median and spread of the usable corners' histograms taken
// together; a grey or bitonal image copies its one channel to the others.
// False when the memory for the sum is not there.
bool pool_corner_histograms(const image_record& image, const corner_survey& v, bkg_channel_stats* stats) {
  std::unique_ptr<Corner> sum(new (std::nothrow) Corner);
  if (sum == nullptr) return false;
  for (int k = 0; k < 4; ++k) {
    if (v.flags[k] != 1) continue;
    sum->count_a += v.corners[k].count_a, sum->count_b += v.corners[k].count_b;
    for (int ch = 0; ch < 3; ++ch) {
      for (int x = 0; x < 256; ++x) sum->hist_a[ch][x] += v.corners[k].hist_a[ch][x], sum->hist_b[ch][x] += v.corners[k].hist_b[ch][x];
    }
  }
  const bool use_a = sum->count_a >= sum->count_b;
  for (int ch = 0; ch < 3; ++ch) {
    stats->channel[ch].hist_spread = 0;
    if (ch < v.hist_channels) {
      histogram_median_spread(use_a ? sum->count_a : sum->count_b, use_a ? sum->hist_a[ch] : sum->hist_b[ch],
                              &stats->channel[ch].median, &stats->channel[ch].hist_spread);
    }
  }
  if (image.bits_per_pixel < 24) {
    for (int ch = 1; ch < 3; ++ch) {
      stats->channel[ch].median = stats->channel[0].median;
      stats->channel[ch].hist_spread = stats->channel[0].hist_spread;
    }
  }
  return true;
}

// Stage 5: the window statistics over the inner part of the usable corners
// (grey and colour images); a grey image keeps the pooled median and
// spread of each channel and copies the rest from its one channel.
void merge_corner_windows(const image_record& image, const corner_survey& v, bkg_channel_stats* stats) {
  reset_bkg_stats(stats);
  const int32_t n = v.n;
  for (int k = 0; k < 4; ++k) {
    if (v.flags[k] != 1) continue;
    const int32_t r0 = v.windows[k].row0, c0 = v.windows[k].col0;
    for (int32_t y = r0 + 1; y <= r0 + n - 2; ++y) {
      for (int32_t x = c0 + 3; x <= c0 + n - 4; ++x) merge_window_stats(image, y, x, stats);
    }
  }
  if (image.bits_per_pixel == 8) {
    for (int ch = 1; ch < 3; ++ch) {
      const int32_t median = stats->channel[ch].median, hs = stats->channel[ch].hist_spread;
      stats->channel[ch] = stats->channel[0];
      stats->channel[ch].median = median;
      stats->channel[ch].hist_spread = hs;
    }
  }
}

}  // namespace

void compute_bkg_stats(const image_record& image, int32_t is_difference_image, const page_detect_settings& s,
                       bkg_channel_stats* stats, int32_t* corner_flags) {
  corner_survey v = plan_corner_survey(image, is_difference_image, s);
  std::unique_ptr<Corner[]> corners(new (std::nothrow) Corner[4]);
  if (corners == nullptr) {
    set_bkg_stats_from_thresholds(stats, v.dark, v.bright);
    return;
  }
  v.corners = corners.get();
  measure_corners(image, s, &v);
  screen_corners(s, &v);
  const int32_t usable = drop_disagreeing_corners(image, s, &v);
  if (corner_flags != nullptr) std::memcpy(corner_flags, v.flags, sizeof v.flags);
  if (usable == 0) {
    set_stats_without_corners(v, stats);
    return;
  }
  if (!pool_corner_histograms(image, v, stats)) {
    set_bkg_stats_from_thresholds(stats, v.dark, v.bright);
    return;
  }
  if (image.bits_per_pixel == 1) return;
  merge_corner_windows(image, v, stats);
}
