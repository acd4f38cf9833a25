// Background uniformity and clarity of the health target; see
// HealthTarget.h. Per column inside the barcode frame, a dark level (the
// 10-60 % band of the darkest pixels) and a light level (the same from the
// lightest) are measured; the light level smoothed over a quarter inch with
// running histograms gives the page's background range, and columns whose
// levels jump against the column two to the left by more than the page's
// usual column-to-column change are streaks. Each pixel of the range is read
// once.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "pageprep/HealthTarget.h"

namespace {

constexpr int32_t kDarkBase[3] = {24, 16, 24};
constexpr int32_t kLightBase[3] = {8, 6, 8};

int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

// The mean of the 10-60 % band of `count` pixels, walking the histogram
// upward (dark) or downward (light); -1 when the histogram holds nothing.
int32_t band_level(const int32_t* histogram, int32_t count, bool upward) {
  const int32_t from = count * 10 / 100, to = count * 60 / 100;
  int64_t running = 0, pixels = 0, sum = 0;
  for (int32_t n = 0; n < 256; ++n) {
    const int32_t bin = upward ? n : 255 - n;
    running += histogram[bin];
    if (running >= from) {
      pixels += histogram[bin];
      sum += int64_t{histogram[bin]} * bin;
    }
    if (running > to) break;
  }
  if (pixels == 0) return -1;
  return static_cast<int32_t>((sum + pixels / 2) / pixels);
}

}  // namespace

int32_t histogram_lower_median(int32_t bins, const int32_t* histogram, int32_t total) {
  if (bins < 1) return bins - 1;
  int64_t running = 0;
  for (int32_t b = 0; b < bins; ++b) {
    running += histogram[b];
    if (running >= total / 2) return b;
  }
  return bins - 1;
}

int32_t histogram_upper_median(int32_t bins, const int32_t* histogram, int32_t total) {
  int64_t running = 0;
  for (int32_t b = bins - 1; b >= 0; --b) {
    running += histogram[b];
    if (running >= total / 2) return b;
  }
  return 0;
}

int32_t profile_target_background(image_record image, int32_t threshold, target_trace* t) {
  const int32_t channels = image.bits_per_pixel == 8 ? 1 : 3;
  const int32_t step = image.bits_per_pixel / 8;
  const int32_t low = std::min(threshold, 128), high = std::max(threshold, 128);
  // The range, kept inside the image.
  const int32_t left = std::max(t->profile_left, 0);
  const int32_t right = std::min(t->profile_right, image.width - 1);
  const int32_t top = std::max(t->frame[1], 0), bottom = std::min(t->frame[3], image.height - 1);
  const int32_t width = image.width;
  std::vector<int32_t> dark[3], light[3];
  std::vector<int32_t> clean, histogram;
  try {
    for (int c = 0; c < channels; ++c) {
      dark[c].assign(static_cast<size_t>(width), 0);
      light[c].assign(static_cast<size_t>(width), 0);
    }
    clean.assign(static_cast<size_t>(width), 1);
    histogram.assign(256 * 3, 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  std::memset(t->light_min, 255, sizeof(t->light_min));
  std::memset(t->light_max, 0, sizeof(t->light_max));
  int32_t streaks = 0;
  if (left <= right && top <= bottom) {
    // Column levels. A colour column without one dark or light pixel has no
    // levels of its own: it takes the previous column's (the first measured
    // column's at the start).
    int32_t first_measured = -1, previous = -1;
    std::vector<int32_t> pending;
    for (int32_t x = left; x <= right; ++x) {
      std::fill(histogram.begin(), histogram.end(), 0);
      int32_t dark_count = 0, light_count = 0;
      for (int32_t y = top; y <= bottom; ++y) {
        const uint8_t* p = image.rows[y] + static_cast<size_t>(x) * step;
        if (channels == 1) {
          dark_count += p[0] < low;
          light_count += p[0] > high;
          ++histogram[p[0]];
        } else {
          const bool is_dark = p[0] < low && p[1] < low && p[2] < low;
          const bool is_light = p[0] > high && p[1] > high && p[2] > high;
          if (!is_dark && !is_light) continue;
          dark_count += is_dark;
          light_count += is_light;
          for (int c = 0; c < 3; ++c) ++histogram[256 * c + p[c]];
        }
      }
      bool measured = true;
      for (int c = 0; c < channels && measured; ++c) {
        const int32_t d = band_level(&histogram[256 * static_cast<size_t>(c)], dark_count, true);
        const int32_t l = band_level(&histogram[256 * static_cast<size_t>(c)], light_count, false);
        if (d < 0 || l < 0) measured = false;
        dark[c][static_cast<size_t>(x)] = d;
        light[c][static_cast<size_t>(x)] = l;
      }
      if (!measured) {
        if (previous < 0) {
          pending.push_back(x);
        } else {
          for (int c = 0; c < channels; ++c) {
            dark[c][static_cast<size_t>(x)] = dark[c][static_cast<size_t>(previous)];
            light[c][static_cast<size_t>(x)] = light[c][static_cast<size_t>(previous)];
          }
        }
        continue;
      }
      if (first_measured < 0) first_measured = x;
      previous = x;
    }
    for (int32_t x : pending)
      for (int c = 0; c < channels; ++c) {
        const size_t from = static_cast<size_t>(first_measured < 0 ? x : first_measured);
        dark[c][static_cast<size_t>(x)] = first_measured < 0 ? 0 : dark[c][from];
        light[c][static_cast<size_t>(x)] = first_measured < 0 ? 0 : light[c][from];
      }
    const int32_t columns = right - left + 1;
    // A frame narrower than the window is smoothed over the frame itself.
    const int32_t window = std::clamp(static_cast<int32_t>(int64_t{image.x_dpi} * 50 / 200), 1, columns);
    int32_t dark_step[3] = {0, 0, 0}, light_step[3] = {0, 0, 0};
    std::vector<int32_t> dark_hist(256), light_hist(256);
    for (int c = 0; c < channels; ++c) {
      const std::vector<int32_t>& dk = dark[c];
      const std::vector<int32_t>& lt = light[c];
      // The usual change from one column to the next.
      std::fill(dark_hist.begin(), dark_hist.end(), 0);
      std::fill(light_hist.begin(), light_hist.end(), 0);
      for (int32_t x = left + 1; x <= right; ++x) {
        ++dark_hist[static_cast<size_t>(iabs(dk[x] - dk[x - 1]))];
        ++light_hist[static_cast<size_t>(iabs(lt[x] - lt[x - 1]))];
      }
      dark_step[c] = histogram_lower_median(256, dark_hist.data(), right - left);
      light_step[c] = histogram_lower_median(256, light_hist.data(), right - left);
      // Smoothed light level over the running window.
      std::fill(light_hist.begin(), light_hist.end(), 0);
      for (int32_t x = left; x < left + window; ++x) ++light_hist[static_cast<size_t>(lt[x])];
      auto update = [&](int32_t level) {
        t->light_min[c] = static_cast<uint8_t>(std::min<int32_t>(t->light_min[c], level));
        t->light_max[c] = static_cast<uint8_t>(std::max<int32_t>(t->light_max[c], level));
      };
      update(histogram_upper_median(256, light_hist.data(), window));
      for (int32_t x = left + 1; x <= right - window - 1; ++x) {
        --light_hist[static_cast<size_t>(lt[x - 1])];
        ++light_hist[static_cast<size_t>(lt[x + window - 1])];
        update(histogram_upper_median(256, light_hist.data(), window));
      }
    }
    // Streak columns.
    for (int32_t x = left + 2; x <= right; ++x) {
      for (int c = 0; c < channels; ++c) {
        const int32_t d = dark[c][x], l = light[c][x];
        const bool dark_jump =
            iabs(d - dark[c][x - 2]) > kDarkBase[c] + 3 * dark_step[c] + std::min(d / 16, kDarkBase[c]);
        const bool light_jump =
            iabs(l - light[c][x - 2]) > kLightBase[c] + 2 * light_step[c] + std::min((256 - l) / 16, kLightBase[c]);
        if (dark_jump || light_jump) {
          clean[static_cast<size_t>(x)] = 0;
          ++streaks;
          break;
        }
      }
    }
  }
  t->image_width = image.width;
  t->profile_left_out = t->profile_left;
  t->right_margin = image.width - t->profile_right - 1;
  t->profile_columns = t->profile_right - t->profile_left + 1;
  t->streak_columns = streaks;
  return 0;
}

int32_t uniformity_score(const health_settings& s, int32_t range) {
  const int64_t lost = std::max<int64_t>(0, int64_t{range} - s.MaxHealthyBkgDiff) * s.UniformityScaler / 10;
  return static_cast<int32_t>(std::clamp<int64_t>(100 - lost, 0, INT32_MAX));
}

int32_t clarity_score(const health_settings& s, int32_t streak_columns, int32_t x_dpi, int32_t image_width) {
  const int64_t per_12_inches = image_width > 0 ? int64_t{streak_columns} * x_dpi * 12 / image_width : 0;
  const int64_t excess = std::clamp<int64_t>(per_12_inches - s.MaxHealthyNumStreaks, 0, int64_t{1} << 30);
  const int64_t lost = excess * s.ClarityScaler;
  return static_cast<int32_t>(std::clamp<int64_t>(100 - lost, 0, INT32_MAX));
}

int32_t score_uniformity_and_clarity(const health_settings& s, image_record image, int32_t threshold,
                                     target_trace* t, health_results* results) {
  const int32_t r = profile_target_background(image, threshold, t);
  if (r < 0) return r;
  const int32_t channels = image.bits_per_pixel == 8 ? 1 : 3;
  int32_t range = 0;
  for (int c = 0; c < channels; ++c) range = std::max(range, t->light_max[c] - t->light_min[c]);
  results->uniformity = uniformity_score(s, range);
  results->clarity = clarity_score(s, t->streak_columns, image.x_dpi, t->image_width);
  return 0;
}
