// Window statistics, the background test and the background measurement;
// see BackgroundStats.h.
#include "pageprep/BackgroundStats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "pageprep/LineFit.h"

namespace {

// A window is 7 columns of 3 rows; the darkest and the brightest column are
// left out, so 15 samples remain, of which the levels are these ranks.
constexpr int32_t kWindowSamples = 15;
// Ranks count from 1. Two of the 15 samples lie below the low level and two above the high one, so
// a couple of stray pixels cannot move either.
constexpr int32_t kLowRank = 3;
constexpr int32_t kMedianRank = 8;
constexpr int32_t kHighRank = 13;

// Distance by which v lies outside lo..hi, and 0 inside it. For the range 100..110, 120 gives 10
// and 95 gives 5.
int32_t range_error(int32_t v, int32_t lo, int32_t hi) { return std::max({v - hi, lo - v, 0}); }

// The row pointers must already stand on the leftmost of the seven columns; offset picks the
// channel inside an interleaved pixel of stride bytes.
void window_channel(const uint8_t* rows[3], int32_t stride, int32_t offset, bkg_channel* out) {
  int32_t col_max[7], col_min[7];
  for (int k = 0; k < 7; ++k) {
    int32_t hi = 0, lo = 255;
    for (int r = 0; r < 3; ++r) {
      const int32_t v = rows[r][k * stride + offset];
      hi = std::max(hi, v);
      lo = std::min(lo, v);
    }
    col_max[k] = hi;
    col_min[k] = lo;
  }
  // A column is judged dark by its maximum, so one dark speck in a column does not make it the
  // darkest. Ties keep the leftmost column.
  int dark = 0;
  for (int k = 1; k < 7; ++k) {
    if (col_max[k] < col_max[dark]) dark = k;
  }
  // Starting from -1 and skipping the dark column keeps the two excluded columns distinct, even in
  // a flat window. That is what makes exactly 15 samples reach the array below.
  int bright = -1;
  for (int k = 0; k < 7; ++k) {
    if (k == dark) continue;
    if (bright < 0 || col_min[k] > col_min[bright]) bright = k;
  }
  // The 15 samples of the five middle columns, sorted: the 3rd, 8th and
  // 13th smallest are the low, median and high levels. (A histogram of 256
  // counts would have to be cleared and scanned for every pixel tested.)
  std::array<int32_t, kWindowSamples> values{};
  int32_t n = 0;
  for (int k = 0; k < 7; ++k) {
    if (k == dark || k == bright) continue;
    for (int r = 0; r < 3; ++r) values[n++] = rows[r][k * stride + offset];
  }
  std::sort(values.begin(), values.end());
  out->low = values[kLowRank - 1];
  out->median = values[kMedianRank - 1];
  out->high = values[kHighRank - 1];
  out->spread = out->high - out->low;
}

}  // namespace

// For one sample per pixel only channel[0] is written, and the caller must not read the other two
// from this call.
void measure_window_stats(const uint8_t* row_below, const uint8_t* row_at, const uint8_t* row_above,
                          int32_t samples, bkg_channel_stats* stats) {
  const uint8_t* rows[3] = {row_below, row_at, row_above};
  if (samples == 1) {
    window_channel(rows, 1, 0, &stats->channel[0]);
    return;
  }
  // Anything other than 1 or 3 samples is walked as four-byte pixels, of which the first three
  // bytes are measured.
  const int32_t stride = samples == 3 ? 3 : 4;
  for (int c = 0; c < 3; ++c) window_channel(rows, stride, c, &stats->channel[c]);
}

// Returns 1 for background. The window reaches three columns to either side and one row up and
// down with no bounds check, so the caller must keep x in 3..width-4 and y in 1..height-2 unless
// the known map already answers.
int32_t is_background_pixel(const image_record& image, int32_t y, int32_t x, uint8_t bright_limit,
                            int32_t error_limit, const bkg_channel_stats& model, uint8_t* const* known_map) {
  if (known_map != nullptr && known_map[y][x] == 255) return 1;
  const bool gray = image.bits_per_pixel == 8;
  const int32_t stride = gray ? 1 : image.samples_per_pixel == 3 ? 3 : 4;
  const int64_t at = static_cast<int64_t>(x - 3) * stride;
  bkg_channel_stats w{};
  measure_window_stats(image.rows[y - 1] + at, image.rows[y] + at, image.rows[y + 1] + at, gray ? 1 : stride, &w);
  auto errors = [&](const bkg_channel& v, const bkg_channel& m, int32_t* e_med, int32_t* e_spread) {
    *e_med = range_error(v.median, m.median_min, m.median_max);
    *e_spread = range_error(v.spread, m.spread_min, m.spread_max);
  };
  if (gray) {
    const bkg_channel& v = w.channel[0];
    const bkg_channel& m = model.channel[0];
    if (v.median > bright_limit && 2 * v.spread < m.spread_min) return 0;  // bright and smoother than any background
    int32_t e_med = 0, e_spread = 0;
    errors(v, m, &e_med, &e_spread);
    // A bright window is also rejected when its median misses the model by more than its own
    // contrast: a miss of 9 with a spread of 6 fails, whatever error_limit says.
    if (v.median > bright_limit && e_med > v.spread) return 0;
    const int32_t e_low = range_error(v.low, m.low_min, m.low_max), e_high = range_error(v.high, m.high_min, m.high_max);
    // The four misses share one budget, and a sum equal to error_limit still passes.
    return e_high + e_low + e_spread + e_med > error_limit ? 0 : 1;
  }
  // In colour the smoothness rejection needs all three channels bright and at least one smooth, so
  // it can be decided only after the loop. The other two tests reject as soon as one channel
  // fails.
  bool all_bright = true, any_smooth = false;
  for (int c = 0; c < 3; ++c) {
    const bkg_channel& v = w.channel[c];
    const bkg_channel& m = model.channel[c];
    if (v.median <= bright_limit) all_bright = false;
    if (2 * v.spread < m.spread_min) any_smooth = true;
    int32_t e_med = 0, e_spread = 0;
    errors(v, m, &e_med, &e_spread);
    if (v.median > bright_limit && e_med > v.spread) return 0;
    const int32_t e_low = range_error(v.low, m.low_min, m.low_max), e_high = range_error(v.high, m.high_min, m.high_max);
    // The limit applies to one channel at a time; errors are not added up across channels.
    if (e_low + e_high + e_spread + e_med > error_limit) return 0;
  }
  return all_bright && any_smooth ? 0 : 1;
}

// Leaves inverted ranges, 255 down to 0, so that the first minimum and maximum taken into them
// replace both ends. Until then range_error gives at least 128 for any byte value. The plain
// levels and hist_spread are not touched.
void reset_bkg_stats(bkg_channel_stats* stats) {
  for (bkg_channel& c : stats->channel) {
    c.median_min = c.low_min = c.high_min = c.spread_min = 255;
    c.median_max = c.low_max = c.high_max = c.spread_max = 0;
  }
}

// Ranges of zero width make each deviation from value count in full. With spread_min at 0, the
// smoothness test in is_background_pixel cannot fire.
void set_bkg_stats_constant(bkg_channel_stats* stats, int32_t value) {
  for (bkg_channel& c : stats->channel) {
    c.median_min = c.median = c.median_max = value;
    c.low_min = c.low = c.low_max = value;
    c.high_min = c.high = c.high_max = value;
    c.spread_min = c.spread = c.spread_max = 0;
    c.hist_spread = 0;
  }
}

// For dark 40 and bright 80 this gives median 60, low 40, high 80, spread 20 and hist_spread 10,
// with each range closed on its single value.
void set_bkg_stats_from_thresholds(bkg_channel_stats* stats, const uint8_t dark[3], const uint8_t bright[3]) {
  for (int i = 0; i < 3; ++i) {
    bkg_channel& c = stats->channel[i];
    c.median_min = c.median = c.median_max = (dark[i] + bright[i]) / 2;
    c.low_min = c.low = c.low_max = dark[i];
    c.high_min = c.high = c.high_max = bright[i];
    c.spread_min = c.spread = c.spread_max = (bright[i] - dark[i]) / 2;
    c.hist_spread = c.spread / 2;
  }
}

void histogram_median_spread(int32_t count, const int32_t* histogram, int32_t* median, int32_t* spread) {
  // The 64-bit copy matters for 98 * n, which would overflow 32 bits from about 22 million
  // samples.
  const int64_t n = count;
  int64_t sum = 0;
  int32_t med = 255, p2 = 255, p98 = 255;
  bool have_med = false, have_p2 = false, have_p98 = false;
  for (int32_t v = 0; v < 256; ++v) {
    sum += histogram[v];
    if (!have_med && sum >= n / 2) med = v, have_med = true;
    // The strict comparison here and the inclusive one for p98 trim both tails equally. With 100
    // samples p2 is the 3rd smallest and p98 the 98th, so two are ignored at either end.
    if (!have_p2 && sum > 2 * n / 100) p2 = v, have_p2 = true;
    if (!have_p98 && sum >= 98 * n / 100) p98 = v, have_p98 = true;
  }
  *median = med;
  *spread = (p98 - p2) / 2;
}

// Finds the values below which an eighth and seven eighths of the samples lie, in one cumulative
// pass. With 80 samples these are the 10th and the 70th smallest.
void histogram_octile_levels(int32_t count, const int32_t* histogram, int32_t* low, int32_t* high) {
  const int64_t n = count;
  int64_t sum = 0;
  bool have_low = false, have_high = false;
  *low = *high = 255;
  for (int32_t v = 0; v < 256; ++v) {
    sum += histogram[v];
    if (!have_low && sum >= n / 8) *low = v, have_low = true;
    if (!have_high && sum >= 7 * n / 8) *high = v, have_high = true;
  }
}

// Samples the strips left and right of the page quad, in rows above its higher bottom corner.
// Returns -1 if the histograms cannot be allocated, with *out already cleared, and otherwise 0
// even when no position was sampled.
int32_t measure_scanner_background(const image_record& image, const page_quad& quad, int32_t margin, int32_t step,
                                   scanner_background_sample* out) {
  *out = scanner_background_sample{};
  std::vector<int32_t> raw, medians;
  try {
    raw.assign(3 * 256, 0);
    medians.assign(3 * 256, 0);
  } catch (...) {
    return -1;
  }
  const int32_t W = image.width, H = image.height;
  // A 1-bit image gives 0 channels, so its samples are counted but no pixel is read; 32 bits are
  // held to three channels.
  const int32_t channels = std::clamp(image.bits_per_pixel / 8, 0, 3);
  const int32_t spp = std::max(1, image.samples_per_pixel);
  const double lowest = std::min(quad.bl.y, quad.br.y);
  // Clamping comes before the cast because converting an out-of-range double to an integer is
  // undefined. A corner that is not finite puts no limit on the rows.
  const int32_t h0 = std::isfinite(lowest) ? static_cast<int32_t>(std::clamp<double>(lowest, -1.0, H)) : H;
  step = std::max(step, 1);
  // The window of a sample needs a row above and below and three columns on
  // either side; samples too near the image border are skipped.
  auto sample = [&](int32_t x, int32_t y) {
    ++out->count;
    // Raw values are counted before the border test, so out->count is the total of each channel's
    // raw histogram, while the median histograms may hold fewer entries.
    for (int32_t c = 0; c < channels; ++c) ++raw[c * 256 + image.rows[y][static_cast<int64_t>(x) * spp + c]];
    if (channels == 0 || x < 3 || x > W - 4 || y < 1 || y > H - 2) return;
    bkg_channel_stats w{};
    const int64_t at = static_cast<int64_t>(x - 3) * spp;
    measure_window_stats(image.rows[y - 1] + at, image.rows[y] + at, image.rows[y + 1] + at,
                         channels == 1 ? 1 : spp, &w);
    for (int32_t c = 0; c < channels; ++c) ++medians[c * 256 + w.channel[c].median];
  };
  for (int32_t y = margin; y < std::min(h0, H) - margin; y += step) {
    int32_t xl = 0, xr = 0;
    quad_row_span(y, quad, &xl, &xr);
    if (xl > W || xr < 0) continue;
    for (int32_t x = margin; x < std::min(xl, W); x += step) sample(x, y);
    for (int32_t x = std::max(xr, 0); x < W - margin; x += step) sample(x, y);
  }
  int32_t median_count[3] = {};
  // The medians need their own totals, since samples near the border entered the raw histograms
  // alone. Using out->count would shift the median found below.
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t v = 0; v < 256; ++v) median_count[c] += medians[c * 256 + v];
  }
  for (int32_t c = 0; c < channels; ++c) {
    int32_t median = 0, unused = 0;
    histogram_median_spread(out->count, &raw[c * 256], &median, &out->half_range[c]);
    histogram_median_spread(median_count[c], &medians[c * 256], &out->window_median[c], &unused);
    histogram_octile_levels(out->count, &raw[c * 256], &out->low[c], &out->high[c]);
  }
  return 0;
}

// With 32 samples or fewer the previous ranges in info stay in force, but the grey copy and the
// black test still run on them.
void update_scanner_background(const image_record& image, const scanner_background_sample& m, scanner_bkg_info* info) {
  const int32_t channels = std::clamp(image.bits_per_pixel / 8, 0, 3);
  if (m.count > 32) {
    info->num = m.count;
    for (int32_t c = 0; c < channels; ++c) {
      // The range is widened by 120 percent of the half range. With low 30, high 50 and half range
      // 10, d is 12 and the result is 18..62.
      const int32_t d = m.half_range[c] * 120 / 100;
      info->min[c] = static_cast<uint8_t>(std::max(0, m.low[c] - d));
      info->max[c] = static_cast<uint8_t>(std::min(255, m.high[c] + d));
      info->median[c] = static_cast<uint8_t>(m.window_median[c]);
    }
  }
  // Grey results are copied to the other two channels, so code that reads three channels sees
  // equal values.
  if (image.bits_per_pixel == 8) {
    for (int c = 1; c < 3; ++c) {
      info->min[c] = info->min[0];
      info->max[c] = info->max[0];
      info->median[c] = info->median[0];
    }
  }
  // A colour background counts as black when all three maxima are below 128. The flag is set here
  // but not cleared, so an earlier 1 survives a brighter measurement.
  if ((image.bits_per_pixel == 8 && info->max[0] < 128) ||
      (image.bits_per_pixel > 8 && info->max[0] < 128 && info->max[1] < 128 && info->max[2] < 128)) {
    info->is_black = 1;
  }
}

// Picks a grid step that puts roughly 2000 samples on the area beside the page. For 1000 by 3200
// pixels, 3200000 / 2000 is 1600 and the step 40, which 300 dpi then caps at 37.
int32_t scanner_background_step(const image_record& image, const page_quad& q) {
  const int64_t w0 = static_cast<int64_t>(q.tr.x - q.tl.x);
  const int64_t h0 = std::min<int64_t>(image.height, static_cast<int64_t>(std::min(q.bl.y, q.br.y)));
  const int64_t a = image.width - w0 - 48, b = h0 - 48;
  if (a < 0 || b < 0) return 1;
  int64_t step = std::max<int64_t>(1, static_cast<int64_t>(std::sqrt(static_cast<double>(a * b / 2000))));
  const int64_t cap = image.x_dpi / 8;
  if (step >= cap) step = cap;
  // Below 8 dpi the cap itself is 0, so the lower bound is applied once more to keep the caller's
  // loops advancing.
  return static_cast<int32_t>(std::max<int64_t>(1, step));
}
