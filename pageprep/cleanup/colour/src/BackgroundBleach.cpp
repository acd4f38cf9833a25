// The background bleach module; see BackgroundBleach.h.
#include "pageprep/BackgroundBleach.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/ColourClusters.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/NumericGeometry.h"
#include "pageprep/Pipeline.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/SharedSettingKeys.h"
#include "pageprep/Timing.h"
#include "pageprep/page_detect_results.h"

namespace {

// Evens out the background of a grey or colour page by painting each pixel of a background cluster
// in that cluster's colour. The core counts the page area's pixels into colour cells, groups the
// cells into clusters, flags the populous ones as background and labels every pixel. The merge,
// absorb, shading and snap steps then change only the flags and colours in the shared
// bleach_state, and the image itself is written once, at the very end. The order matters, because
// each step reads what the earlier ones left in that state. Around the core, the CBleach functions
// decide whether the module runs, load its settings from the image bag and fetch the image and the
// page quadrilateral.
constexpr uint8_t kNoCluster = 255;

// Ten times the weighted luminance, kept as an integer so that thresholds compare without
// division: 640 here means luminance 64, and pure white gives 2550.
int32_t lum10(const bleach_cluster& c) {
  return static_cast<int32_t>(2 * c.level2 + 7 * c.level1 + c.level0);
}

// Takes the three levels only. The count stays that of the target's own pixels, which keeps the
// size comparisons valid after a cluster has been recoloured.
void copy_colour(bleach_cluster* to, const bleach_cluster& from) {
  to->level2 = from.level2;
  to->level1 = from.level1;
  to->level0 = from.level0;
}

double max_pairwise(double a, double b, double c) {
  return std::max({std::fabs(a - b), std::fabs(a - c), std::fabs(b - c)});
}

// A grey level is treated as a colour with three equal channels: 1057 = 1024 + 32 + 1 puts it on
// the diagonal of the colour histogram. Level 200 gives 25 x 1057 = 26425, the cell of the colour
// (200, 200, 200), so grey and colour pages share the clustering.
inline int32_t pixel_cell(const uint8_t* p, int32_t samples) {
  return samples == 1 ? (p[0] >> 3) * 1057 : color_cell(p);
}

}  // namespace

// The change is cut towards zero before it is added, and the result never goes below 0. With value
// 50 and scaler 30/127, aggressiveness 192 gives 50 + 15 = 65 and aggressiveness 0 gives 50 - 30 =
// 20.
int32_t scale_bleach_value(int32_t value, double scaler, int32_t aggressiveness) {
  const int32_t v = value + static_cast<int32_t>(scaler * (aggressiveness - 128));
  return v < 0 ? 0 : v;
}

// Tests each pair of channels against a line, so that the brighter channel sets how far the darker
// may fall behind. The order of r, g and b does not matter, since every pair is reduced to its
// minimum and maximum.
int32_t is_near_white(uint8_t r, uint8_t g, uint8_t b, uint8_t w, uint8_t gr, uint8_t s) {
  // With w <= gr the line would be flat or falling, so a plain level test replaces it.
  if (w <= gr) return r >= gr && g >= gr && b >= gr;
  // Keeps the divisor below positive; the sum is taken in int and cannot wrap.
  if (s + gr >= 256) return r >= w && g >= w && b >= w;
  // The line runs from minimum gr at maximum gr + s up to minimum w at maximum 256. With w = 224,
  // gr = 164 and s = 16 the slope is 60/76 and the offset about 21.9, so a pair with maximum 250
  // needs a minimum of about 219.3: 220 passes, 219 fails.
  const double slope = double(w - gr) / double(256 - s - gr);
  const double offset = w - 256 * slope;
  const uint8_t pairs[3][2] = {{r, g}, {r, b}, {b, g}};
  for (const auto& p : pairs)
    if (std::min(p[0], p[1]) < slope * std::max(p[0], p[1]) + offset) return 0;
  return 1;
}

// Gives background clusters that lie interleaved on the page one common colour. For each flagged
// cluster it measures the percentage of its pixels that touch each other cluster, joins clusters
// above t per cent into groups, and sets every member to the group's mean colour. Flags and labels
// stay as they are, so the members are still painted separately, only alike.
void merge_touching_background_clusters(const uint8_t* labels, int32_t width, int32_t height, const int32_t* left,
                                        const int32_t* right, int32_t t, bleach_state* st) {
  // A percentage cannot exceed 100, so a larger t switches the merge off; with fewer than two
  // background clusters there is nothing to join.
  if (t > 100 || st->flag_count <= 1) return;
  int64_t cnt[kBleachClusters] = {};
  int64_t co[kBleachClusters][kBleachClusters] = {};
  // Clusters above the highest flagged one are not background, so the neighbour search can stop
  // there.
  const int32_t top = std::min(st->highest_flagged, kBleachClusters - 1);
  for (int32_t y = 0; y + 1 < height; ++y) {
    const uint8_t* row = labels + size_t(y) * width;
    const uint8_t* next = row + width;
    // Stays one pixel inside the row's area and the image, so that x - 1 and x + 1 are valid in
    // this row and the next. The next row is labelled over this range because label_pixels widens
    // each row to the extents of the row above.
    for (int32_t x = std::max(left[y] + 1, 1); x < std::min(right[y] - 1, width - 1); ++x) {
      const uint8_t p = row[x];
      if (p == kNoCluster || st->flags[p] != 1) continue;
      ++cnt[p];
      // The right neighbour and the three below are half of the eight neighbours, so each touching
      // pair of pixels is looked at from one side only. The counts are therefore not symmetric,
      // which is why the grouping accepts either co[i][j] or co[j][i].
      const uint8_t around[4] = {row[x + 1], next[x - 1], next[x], next[x + 1]};
      // Adds at most one per pixel and cluster however many of the four neighbours match, which
      // keeps co[p][q] at or below cnt[p] and the percentage at or below 100.
      for (int32_t q = 0; q <= top; ++q)
        if (around[0] == q || around[1] == q || around[2] == q || around[3] == q) ++co[p][q];
    }
  }
  // Flagged pixels may also have touched clusters that are not background; those counts are
  // dropped so that they cannot join anything.
  for (int32_t k = 0; k < kBleachClusters; ++k)
    if (st->flags[k] != 1)
      for (int32_t m = 0; m < kBleachClusters; ++m) co[k][m] = co[m][k] = 0;
  // Integer percentages, rounded down: 45 touching pixels of 90 give 50, which does not pass a t
  // of 50 because the test is strict.
  for (int32_t p = 0; p < kBleachClusters; ++p)
    if (cnt[p] > 0)
      for (int32_t q = 0; q < kBleachClusters; ++q) co[p][q] = co[p][q] * 100 / cnt[p];
  int32_t group[kBleachClusters];
  // Each counted cluster starts as its own group, named by its index; -1 keeps the others out of
  // the grouping.
  for (int32_t k = 0; k < kBleachClusters; ++k) group[k] = cnt[k] > 0 ? k : -1;
  // Repeats until a whole sweep joins nothing. It ends because each join removes one group name.
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t i = 0; i < kBleachClusters - 1; ++i)
      for (int32_t j = i + 1; j < kBleachClusters; ++j) {
        if (group[i] < 0 || group[j] < 0 || group[i] == group[j]) continue;
        if (!(co[i][j] > t || co[j][i] > t)) continue;
        // The group named after the more populous cluster survives, and on a tie that of i. The
        // comparison uses the count of the naming cluster alone, not the sum over the group.
        const int32_t from = cnt[group[i]] >= cnt[group[j]] ? group[j] : group[i];
        const int32_t to = from == group[j] ? group[i] : group[j];
        // Renames every member, not just i or j, so that clusters joined earlier move along. The
        // copies in from and to are needed because the loop overwrites the very entries they were
        // read from.
        for (int32_t& g : group)
          if (g == from) g = to;
        changed = true;
      }
  }
  for (int32_t k = 0; k < kBleachClusters; ++k) {
    if (group[k] < 0) continue;
    bool lowest = true;
    // Handles each group once, at its lowest member; the group's name may be a higher index.
    for (int32_t m = 0; m < k; ++m) lowest &= group[m] != group[k];
    if (!lowest) continue;
    // Mean colour weighted by the pixels counted above, rounded down: 300 pixels at level 240 and
    // 100 at level 200 give 92000 / 400 = 230. The divisor is positive because only clusters with
    // counted pixels have a group.
    double s2 = 0, s1 = 0, s0 = 0, n = 0;
    for (int32_t m = k; m < kBleachClusters; ++m)
      if (group[m] == group[k]) {
        s2 += cnt[m] * st->clusters[m].level2;
        s1 += cnt[m] * st->clusters[m].level1;
        s0 += cnt[m] * st->clusters[m].level0;
        n += double(cnt[m]);
      }
    const bleach_cluster mean{std::floor(s2 / n), std::floor(s1 / n), std::floor(s0 / n), 0};
    for (int32_t m = k; m < kBleachClusters; ++m)
      if (group[m] == group[k]) copy_colour(&st->clusters[m], mean);
  }
}

// Lets a bright background cluster take in smaller clusters of nearly its colour: they get its
// colour and become background themselves. Of the state it changes only flags and colours, not
// flag_count or highest_flagged, which the merge reads and which therefore has to run earlier.
void absorb_near_background_clusters(const bleach_settings& s, bleach_state* st) {
  // Marks a cluster absorbed in this pass. A pending cluster is no source, so its new colour does
  // not spread further from it, and a background cluster absorbed before its turn gives up its own
  // turn.
  constexpr int32_t kPending = 2;
  const int32_t B = s.brightness_tolerance, D = s.darkness_tolerance, C = s.channel_tolerance;
  for (int32_t i = 0; i < kBleachClusters; ++i) {
    const bleach_cluster& src = st->clusters[i];
    // A source must be flagged, have no channel at 0 and a luminance above 64; dark background
    // would otherwise pull in print.
    if (st->flags[i] != 1 || !(src.level2 > 0 && src.level1 > 0 && src.level0 > 0) || lum10(src) <= 640) continue;
    for (int32_t j = 0; j < kBleachClusters; ++j) {
      // The source must have more than twice the pixels of its target. This also excludes i
      // itself, so src cannot change during the inner loop, and the doubling is done in 64 bits
      // against overflow.
      if (!(int64_t{st->counts[i]} > 2 * int64_t{st->counts[j]})) continue;
      const bleach_cluster& c = st->clusters[j];
      const double d[3] = {c.level2 - src.level2, c.level1 - src.level1, c.level0 - src.level0};
      const double spread = max_pairwise(d[0], d[1], d[2]);
      // All three channels must move the same way: each brighter by less than up, or each darker
      // by less than down. A mixed shift such as (+5, -3, +2) fails both, as it is a change of hue
      // rather than of brightness.
      auto within = [&d](double up, double down) {
        const bool brighter = std::all_of(d, d + 3, [up](double v) { return v >= 0 && v < up; });
        const bool darker = std::all_of(d, d + 3, [down](double v) { return v > -down && v <= 0; });
        return brighter || darker;
      };
      const bool stage1 = within(B, D) && spread < C;
      // Twice the brightness reach is allowed when the hue hardly moves. With tolerances 50, 30
      // and 25, a shift of (40, 45, 48) passes the first stage; (60, 62, 64) passes only this one,
      // as its spread 4 is below 25 / 4 = 6; (60, 62, 70) fails both.
      const bool stage2 = within(2.0 * B, 2.0 * D) && spread < C / 4;
      if (stage1 || stage2) {
        copy_colour(&st->clusters[j], src);
        st->flags[j] = kPending;
      }
    }
  }
  for (int32_t& f : st->flags)
    if (f == kPending) f = 1;
}

// Recolours at most one cluster, the brightest tinted one besides the largest, with the largest
// cluster's colour. It judges the colours as the merge and absorb steps left them.
void remove_background_shading(int32_t shading, bleach_state* st) {
  if (shading == 0) return;
  int32_t candidate = st->largest, candidate_l = 0;
  for (int32_t k = 0; k < kBleachClusters; ++k) {
    if (k == st->largest) continue;
    const bleach_cluster& c = st->clusters[k];
    // To qualify, a cluster needs more than a hundredth of the page's pixels and channels more
    // than 20 levels apart. On equal luminance the lower index stays.
    if (lum10(c) > candidate_l && st->counts[k] > st->total / 100 && max_pairwise(c.level2, c.level1, c.level0) > 20) {
      candidate = k;
      candidate_l = lum10(c);
    }
  }
  // Luminance must exceed 128. Without a candidate the value is still 0, so nothing happens.
  if (candidate_l > 1280) {
    st->flags[candidate] = 1;
    copy_colour(&st->clusters[candidate], st->clusters[st->largest]);
  }
}

void snap_background_color(const bleach_settings& s, int32_t samples, bleach_state* st) {
  const bleach_cluster snap = samples == 1 ? bleach_cluster{double(s.snap_grey), double(s.snap_grey), double(s.snap_grey), 0}
                                           : bleach_cluster{double(s.snap_red), double(s.snap_green), double(s.snap_blue), 0};
  // A copy, because the comparisons need the colour from before the snap.
  const bleach_cluster big = st->clusters[st->largest];
  auto same = [](double a, double b) { return std::floor(a) == std::floor(b); };
  // Clusters that the earlier steps gave the largest cluster's colour must snap with it, or the
  // page would end up with two background colours. Background clusters of another colour keep
  // theirs.
  for (int32_t k = 0; k < kBleachClusters; ++k)
    if (k != st->largest && same(st->clusters[k].level2, big.level2) && same(st->clusters[k].level1, big.level1) &&
        same(st->clusters[k].level0, big.level0))
      copy_colour(&st->clusters[k], snap);
  copy_colour(&st->clusters[st->largest], snap);
}

namespace {

// A colour cell is 5 bits per channel, channel 2 in the high bits.
constexpr int32_t kCellBits = 5;
constexpr int32_t kCellMask = (1 << kCellBits) - 1;
// A cell spans 8 levels; a cluster's colour is the top level of its mean cell.
constexpr int32_t kLevelsPerCell = 8;
// Using the top level lets white stay white: cell 31 gives 8 x 31 + 7 = 255, and a mean cell of 25
// gives 207.
constexpr int32_t kCellTop = kLevelsPerCell - 1;
// The largest cluster radius in cells the peak search takes.
constexpr int32_t kMostClusterDistance = 16;
// Settings given as percentages.
constexpr int32_t kPercent = 100;
// A large cluster this dark in every channel is print, not background.
constexpr double kDarkBackgroundLevel = 60;

// The page area of each row inside the quad, clamped to the image.
struct bleach_rows {
  // Half-open: row y covers left[y] <= x < right[y], and right[y] <= left[y] means an empty row.
  std::vector<int32_t> left, right;
};

bleach_rows rows_inside_quad(page_quad mapped, int32_t w, int32_t h) {
  bleach_rows rows{std::vector<int32_t>(size_t(h)), std::vector<int32_t>(size_t(h))};
  quad_row_extents(&mapped, w, h, rows.left.data(), rows.right.data());
  for (int32_t y = 0; y < h; ++y) {
    rows.left[y] = std::clamp(rows.left[y], 0, w);
    rows.right[y] = std::clamp(rows.right[y], 0, w);
  }
  return rows;
}

// Counts the page area's pixels per colour cell into the histogram and
// the state's total.
void count_colour_cells(const image_record& image, const bleach_rows& rows, std::vector<int32_t>* histogram,
                        bleach_state* st) {
  const int32_t samples = image.samples_per_pixel;
  for (int32_t y = 0; y < image.height; ++y) {
    // Without this test a row whose right lies before its left would lower the total.
    if (rows.right[y] <= rows.left[y]) continue;
    st->total += rows.right[y] - rows.left[y];
    const uint8_t* row = image.rows[y];
    for (int32_t x = rows.left[y]; x < rows.right[y]; ++x)
      ++(*histogram)[pixel_cell(row + size_t(x) * samples, samples)];
  }
}

// Each cluster's count and mean colour from its cells, and the largest.
void measure_clusters(const std::vector<int32_t>& histogram, const std::vector<int32_t>& cell_labels,
                      int32_t share, bleach_state* st) {
  double sums[kBleachClusters][3] = {};
  for (int32_t cell = 0; cell < kColorCells; ++cell) {
    const int32_t l = cell_labels[cell];
    // Cells that belong to no cluster carry the label kBleachClusters and are left out, so the
    // cluster counts may add up to less than the total.
    if (l < 0 || l >= kBleachClusters || histogram[cell] == 0) continue;
    const double k = histogram[cell];
    st->counts[l] += histogram[cell];
    sums[l][0] += k * (cell >> (2 * kCellBits));
    sums[l][1] += k * ((cell >> kCellBits) & kCellMask);
    sums[l][2] += k * (cell & kCellMask);
  }
  for (int32_t l = 0; l < kBleachClusters; ++l) {
    st->clusters[l].count = st->counts[l];
    if (st->counts[l] > 0) {
      st->clusters[l].level2 = std::floor(kLevelsPerCell * sums[l][0] / st->counts[l] + kCellTop);
      st->clusters[l].level1 = std::floor(kLevelsPerCell * sums[l][1] / st->counts[l] + kCellTop);
      st->clusters[l].level0 = std::floor(kLevelsPerCell * sums[l][2] / st->counts[l] + kCellTop);
    }
    // A first flag by size alone: with a total of 1000000 and a share of 15 a cluster needs 150000
    // pixels. flag_background_clusters then corrects it.
    st->flags[l] = int64_t{st->counts[l]} >= st->total * share / kPercent;
    if (st->counts[l] > st->counts[st->largest]) st->largest = l;
  }
}

// The largest cluster is background; the others with the share are too,
// unless dark in every channel.
void flag_background_clusters(bleach_state* st) {
  // Holds whatever the largest cluster's share or darkness, so a page always has at least one
  // background cluster.
  st->flags[st->largest] = 1;
  for (int32_t l = 0; l < kBleachClusters; ++l) {
    const bleach_cluster& c = st->clusters[l];
    if (l != st->largest && st->flags[l] && c.level2 < kDarkBackgroundLevel && c.level1 < kDarkBackgroundLevel &&
        c.level0 < kDarkBackgroundLevel)
      st->flags[l] = 0;
    if (st->flags[l]) {
      ++st->flag_count;
      st->highest_flagged = l;
    }
  }
}

// Every pixel's cluster, over the row's area widened to cover the row
// above's as well; the pixels outside stay without a cluster.
void label_pixels(const image_record& image, const bleach_rows& rows, const std::vector<int32_t>& cell_labels,
                  std::vector<uint8_t>* labels) {
  const int32_t samples = image.samples_per_pixel, w = image.width;
  const std::vector<int32_t>&left = rows.left, &right = rows.right;
  for (int32_t y = 0; y < image.height; ++y) {
    // The widening serves merge_touching_background_clusters, which looks at the row below a
    // pixel. With left[y - 1] = 10 and left[y] = 12 labelling starts at 10. The added pixels can
    // be painted too, since painting goes by label.
    const int32_t from = y == 0 ? left[0] : std::min(left[y], left[y - 1]);
    const int32_t to = y == 0 ? right[0] : std::max(right[y], right[y - 1]);
    const uint8_t* row = image.rows[y];
    uint8_t* out = &(*labels)[size_t(y) * w];
    for (int32_t x = from; x < to; ++x) {
      const int32_t l = cell_labels[pixel_cell(row + size_t(x) * samples, samples)];
      // Labels are stored as bytes; kNoCluster matches no cluster index and is skipped by both the
      // merge and the painting.
      out[x] = l >= 0 && l < kBleachClusters ? static_cast<uint8_t>(l) : kNoCluster;
    }
  }
}

// Paints every pixel of a flagged cluster with the cluster's colour.
void paint_background(const bleach_state& st, const std::vector<uint8_t>& labels, image_record* image) {
  const int32_t samples = image->samples_per_pixel, w = image->width;
  uint8_t paint[kBleachClusters][3];
  for (int32_t l = 0; l < kBleachClusters; ++l) {
    // The clamp comes before the cast because converting a double outside the byte's range is
    // undefined. Byte 0 of a pixel takes level0 and byte 2 level2, the order color_cell reads them
    // in.
    paint[l][0] = static_cast<uint8_t>(std::clamp(st.clusters[l].level0, 0.0, 255.0));
    paint[l][1] = static_cast<uint8_t>(std::clamp(st.clusters[l].level1, 0.0, 255.0));
    paint[l][2] = static_cast<uint8_t>(std::clamp(st.clusters[l].level2, 0.0, 255.0));
  }
  for (int32_t y = 0; y < image->height; ++y) {
    const uint8_t* row = &labels[size_t(y) * w];
    uint8_t* p = image->rows[y];
    // Runs over the whole width without extents, as pixels outside the page area still have
    // kNoCluster. Grey pages take one byte, and a fourth sample is left untouched.
    for (int32_t x = 0; x < w; ++x, p += samples) {
      const uint8_t l = row[x];
      if (l == kNoCluster || st.flags[l] != 1) continue;
      p[0] = paint[l][0];
      if (samples > 1) {
        p[1] = paint[l][1];
        p[2] = paint[l][2];
      }
    }
  }
}

// Runs the whole bleach on one image. The pixels are written only by the last step, so every error
// return leaves the page as it was.
int32_t bleach(bleach_settings s, page_quad quad, image_record* image) {
  page_quad mapped = quad;
  rotate_quad_right_angle(image->width, image->height, s.rotation, quad, &mapped);
  // The image is checked before any buffer is sized from it: -3 for a missing resolution, -4 for
  // an empty image, -5 for rows too short for their pixels or an unsupported sample count.
  if (image->x_dpi <= 0 || image->y_dpi <= 0) return -3;
  if (image->width <= 0 || image->height <= 0) return -4;
  const int32_t samples = image->samples_per_pixel;
  if (int64_t{samples} * image->width > image->bytes_per_row) return -5;
  if (samples != 1 && samples != 3 && samples != 4) return -5;
  const int32_t w = image->width, h = image->height;
  std::vector<int32_t> histogram(kColorCells, 0), cell_labels(kColorCells);
  std::vector<uint8_t> labels(size_t(w) * h, kNoCluster);
  const bleach_rows rows = rows_inside_quad(mapped, w, h);

  bleach_state st{};
  // Low aggressiveness can scale the distance to 0, which is raised to 1. The upper bound of 16
  // fits the 17 cells of padding in the peak search's cubes: the radius plus the one cell just
  // outside.
  const int32_t radius = std::clamp(s.cluster_distance, 1, kMostClusterDistance);
  const int32_t share = std::clamp(s.background_share, 0, kPercent);
  count_colour_cells(*image, rows, &histogram, &st);
  int32_t n = 0;
  // Labels start at 0 so that they index the arrays of bleach_state directly.
  const int32_t r = cluster_color_peaks(histogram.data(), cell_labels.data(), 0, kBleachClusters, radius, &n,
                                        peak_rule::kBleach);
  if (r < 0) return r;
  measure_clusters(histogram, cell_labels, share, &st);
  flag_background_clusters(&st);
  label_pixels(*image, rows, cell_labels, &labels);

  merge_touching_background_clusters(labels.data(), w, h, rows.left.data(), rows.right.data(),
                                     s.co_occurrence_threshold, &st);
  absorb_near_background_clusters(s, &st);
  remove_background_shading(s.shading_removal, &st);
  // A reference, so the white test sees the largest cluster's colour after the merge. The absorb
  // and shading steps cannot change it: the one needs a source twice its size, the other skips it.
  const bleach_cluster& big = st.clusters[st.largest];
  if (s.fixed_snap == 1 ||
      (s.snap_to_white == 1 && is_near_white(static_cast<uint8_t>(big.level2), static_cast<uint8_t>(big.level1),
                                             static_cast<uint8_t>(big.level0), s.white_threshold,
                                             s.light_grey_threshold, s.channel_difference)))
    snap_background_color(s, samples, &st);
  paint_background(st, labels, image);
  return 0;
}

}  // namespace

// A missing image or a bitonal one counts as done. Running out of memory gives -1 with the page
// unchanged, because every allocation happens before the painting.
int32_t bleach_page(bleach_settings settings, page_quad quad, image_record* image) {
  if (image == nullptr || image->rows == nullptr || image->bits_per_pixel <= 1) return 0;
  try {
    return bleach(settings, quad, image);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

namespace {

using pageprep::kAnyInt;
using pageprep::kLevelReach;
using pageprep::SettingInfo;
using pageprep::SettingType;
using Row = pageprep::SettingRow<bleach_settings>;

constexpr double kAnyLow = -kAnyInt - 1;

// The choices of the bleach, read first.
struct bleach_choices {
  int32_t shading_removal;
  int32_t co_occurrence_threshold;
  int32_t snap_to_white;
  int32_t choice;
};
using ChoiceRow = pageprep::SettingRow<bleach_choices>;
// These are read ahead of the rest because the choice and the snap switch decide which snap table
// Rql_LoadSettings reads.
constexpr ChoiceRow kChoiceRows[] = {
    {{"CBleach.Do_Shading_Removal.Bool", SettingType::kBool, 0, kAnyLow, kAnyInt, "1: remove shading first"},
     &bleach_choices::shading_removal},
    {{"CBleach.Co_Occurrence_Threshold.Int", SettingType::kInt, 50, -kLevelReach, kLevelReach,
      "share of co-occurring colours that joins two clusters, %"},
     &bleach_choices::co_occurrence_threshold},
    {{"Color.BackgroundBleach.Snap.To.White.Enable", SettingType::kBool, 0, kAnyLow, kAnyInt,
      "1: snap the background to the white snap colour"},
     &bleach_choices::snap_to_white},
    // The key's leading space is part of its name: the host stores the
    // choice under " Color.BackgroundBleach.Choice", and the store compares
    // names exactly apart from letter case.
    {{" Color.BackgroundBleach.Choice", SettingType::kInt, 1, kAnyLow, kAnyInt,
      "1 bleach to the page colour, 2 snap to the white colour, 3 snap to the black colour"},
     &bleach_choices::choice},
};

// Fills the third of the row's member pointers, the one for byte fields, and leaves the other two
// null. The range 0..255 matches the field's type.
constexpr Row byte_row(const char* key, double value, const char* meaning, uint8_t bleach_settings::*field) {
  return Row{SettingInfo{key, SettingType::kByte, value, 0, 255, meaning}, nullptr, nullptr, field};
}
// The snap colour, read for choices 2 and 3 and when snapping to white.
constexpr Row kSnapWhiteRows[] = {
    byte_row("CBleach.Snap_White_Red.Byte", 255, "white snap colour, red", &bleach_settings::snap_red),
    byte_row("CBleach.Snap_White_Green.Byte", 255, "white snap colour, green", &bleach_settings::snap_green),
    byte_row("CBleach.Snap_White_Blue.Byte", 255, "white snap colour, blue", &bleach_settings::snap_blue),
    byte_row("CBleach.Snap_White_Gray.Byte", 255, "white snap level of grey pages", &bleach_settings::snap_grey),
};
// Writes the same four fields as the white table, so one load may read only one of the two.
constexpr Row kSnapBlackRows[] = {
    byte_row("CBleach.Snap_Black_Red.Byte", 0, "black snap colour, red", &bleach_settings::snap_red),
    byte_row("CBleach.Snap_Black_Green.Byte", 0, "black snap colour, green", &bleach_settings::snap_green),
    byte_row("CBleach.Snap_Black_Blue.Byte", 0, "black snap colour, blue", &bleach_settings::snap_blue),
    byte_row("CBleach.Snap_Black_Gray.Byte", 0, "black snap level of grey pages", &bleach_settings::snap_grey),
};
// The keys end in .Int, but the rows are typed as bytes like the fields they fill.
constexpr Row kSnapWhiteThresholdRows[] = {
    byte_row("CBleach.Snap_White_White_Thr.Int", 224, "level above which a pixel is white",
             &bleach_settings::white_threshold),
    byte_row("CBleach.Snap_White_Light_Gray_Thr.Int", 164, "level above which a pixel is light grey",
             &bleach_settings::light_grey_threshold),
    byte_row("CBleach.Snap_White_Channel_Diff.Int", 16, "channel difference of a near-white pixel",
             &bleach_settings::channel_difference),
};

// The aggressiveness is a level 0..255 around the neutral 128.
constexpr SettingInfo kAggressiveness{"Color.BackgroundBleach.Aggressiveness", SettingType::kInt, 128, 0, 255,
                                      "how far the bleach reaches: 0..255, 128 neutral"};

// A value that the aggressiveness moves by its scaler; beyond a thousand
// per step of aggressiveness every value is at its range's end already.
constexpr double kMostScaler = 1000;
// The field receives the scaled result; the value and the scaler as read are not kept.
struct ScaledValue {
  SettingInfo value;
  SettingInfo scaler;
  int32_t bleach_settings::*field;
};
constexpr ScaledValue scaled_value(const char* key, const char* scaler_key, double value, double scaler,
                                   const char* meaning, int32_t bleach_settings::*field) {
  return ScaledValue{SettingInfo{key, SettingType::kInt, value, -kLevelReach, kLevelReach, meaning},
                     SettingInfo{scaler_key, SettingType::kDouble, scaler, -kMostScaler, kMostScaler,
                                 "change per step of aggressiveness"},
                     field};
}
// A negative scaler makes the bleach reach further by lowering a requirement: at aggressiveness
// 192 the background share falls from 15 to 10 while the brightness tolerance rises from 50 to 65.
constexpr ScaledValue kColourValues[] = {
    scaled_value("CBleach.Color_Cluster_Dist.Int", "CBleach.Color_Cluster_Dist_Scaler.Double", 2, 2.0 / 127,
                 "colour distance that joins a cluster", &bleach_settings::cluster_distance),
    scaled_value("CBleach.Color_Min_Background_Perc.Int", "CBleach.Color_Min_Background_Perc_Scaler.Double", 15,
                 -10.0 / 127, "share a background cluster needs, %", &bleach_settings::background_share),
    scaled_value("CBleach.Color_Max_Brightness_Diff.Int", "CBleach.Color_Max_Brightness_Diff_Scaler.Double", 50,
                 30.0 / 127, "brightness difference bleached", &bleach_settings::brightness_tolerance),
    scaled_value("CBleach.Color_Max_Darkness_Diff.Int", "CBleach.Color_Max_Darkness_Diff_Scaler.Double", 30,
                 25.0 / 127, "darkness difference bleached", &bleach_settings::darkness_tolerance),
    scaled_value("CBleach.Color_Max_Channel_Diff.Int", "CBleach.Color_Max_Channel_Diff_Scaler.Double", 25,
                 20.0 / 127, "channel difference bleached", &bleach_settings::channel_tolerance),
};
// The same fields and defaults as the colour table, under keys of their own so that grey pages can
// be tuned apart.
constexpr ScaledValue kGreyValues[] = {
    scaled_value("CBleach.Gray_Cluster_Dist.Int", "CBleach.Gray_Cluster_Dist_Scaler.Double", 2, 2.0 / 127,
                 "level distance that joins a cluster", &bleach_settings::cluster_distance),
    scaled_value("CBleach.Gray_Min_Background_Perc.Int", "CBleach.Gray_Min_Background_Perc_Scaler.Double", 15,
                 -10.0 / 127, "share a background cluster needs, %", &bleach_settings::background_share),
    scaled_value("CBleach.Gray_Max_Brightness_Diff.Int", "CBleach.Gray_Max_Brightness_Diff_Scaler.Double", 50,
                 30.0 / 127, "brightness difference bleached", &bleach_settings::brightness_tolerance),
    scaled_value("CBleach.Gray_Max_Darkness_Diff.Int", "CBleach.Gray_Max_Darkness_Diff_Scaler.Double", 30,
                 25.0 / 127, "darkness difference bleached", &bleach_settings::darkness_tolerance),
    scaled_value("CBleach.Gray_Max_Channel_Diff.Int", "CBleach.Gray_Max_Channel_Diff_Scaler.Double", 25,
                 20.0 / 127, "channel difference bleached", &bleach_settings::channel_tolerance),
};

}  // namespace

namespace CBleach {

// Answers the stored switch unless the output format rules the bleach out. The result is 0 on
// every error, and the caller runs the module only for exactly 1.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  int32_t on = 0, output = 3, hardware = 0, prefetch = 0, advanced = 0, switching = 0;
  const struct {
    const char* key;
    int32_t* value;
  } keys[] = {{"Color.BackgroundBleach.Enable", &on},
              {kOutputFormatKey, &output},
              {kHardwareAvailableKey, &hardware},
              {"Prefetch.Active", &prefetch},
              {"AdvancedThreshold_Enabled", &advanced},
              {"QvxScsi.Color.Bitonal.Switching.Capable", &switching}};
  for (const auto& k : keys)
    if ((r = get_attribute_int(image_bag, k.key, kAttributeValue, k.value)) < 0) return r;
  const bool switching_hardware = hardware != 0 && switching != 0;
  // Format 3 always turns the bleach off, format 2 only with switching hardware, and format 1 only
  // when prefetch and the advanced threshold are both 0 as well. With hardware and switching set,
  // format 1 and prefetch 1, the stored switch stands.
  if (output == 3 || (output == 2 && switching_hardware) ||
      (output == 1 && switching_hardware && prefetch == 0 && advanced == 0))
    on = 0;
  *enabled = on;
  return 0;
}

// Fills the settings for one image; a nonzero colour selects the colour tables, 0 the grey ones.
// On a negative result the settings are only partly filled and must not be used.
int32_t Rql_LoadSettings(int32_t image_bag, bleach_settings* s, int32_t colour) {
  *s = bleach_settings{};
  int32_t turns = 0;
  int32_t r = CRotate::Rql_LoadSettings(image_bag, &turns);
  if (r < 0) return r;
  // Quarter turns become the degrees that bleach hands to rotate_quad_right_angle.
  s->rotation = 90 * turns;
  bleach_choices choices{};
  pageprep::apply_setting_defaults<bleach_choices>(kChoiceRows, &choices);
  if ((r = pageprep::read_setting_rows<bleach_choices>(image_bag, kChoiceRows, &choices)) < 0) return r;
  s->shading_removal = choices.shading_removal;
  s->co_occurrence_threshold = choices.co_occurrence_threshold;
  s->snap_to_white = choices.snap_to_white;
  const int32_t choice = choices.choice;
  s->fixed_snap = choice == 2 || choice == 3;
  // Stands in for the snap tables' defaults, which are not applied separately: 0 for black, 255
  // otherwise, the same values as in the tables.
  const uint8_t preset = choice == 3 ? 0 : 255;
  s->snap_red = s->snap_green = s->snap_blue = s->snap_grey = preset;
  if (choice == 2 || choice == 3 || s->snap_to_white == 1) {
    // Choice 3 takes the black table even when snapping to white is on.
    const std::span<const Row> snaps = choice == 3 ? std::span<const Row>(kSnapBlackRows) : kSnapWhiteRows;
    if ((r = pageprep::read_setting_rows(image_bag, snaps, s)) < 0) return r;
  }
  pageprep::apply_setting_defaults<bleach_settings>(kSnapWhiteThresholdRows, s);
  if ((r = pageprep::read_setting_rows<bleach_settings>(image_bag, kSnapWhiteThresholdRows, s)) < 0) return r;
  int32_t aggressiveness = 128;
  if ((r = pageprep::read_int_setting(image_bag, kAggressiveness, &aggressiveness)) < 0) return r;
  // The aggressiveness has to be read before this loop, since every value is scaled by it before
  // it is stored.
  for (const ScaledValue& v : colour ? std::span<const ScaledValue>(kColourValues) : kGreyValues) {
    int32_t value = static_cast<int32_t>(v.value.default_value);
    double scaler = v.scaler.default_value;
    if ((r = pageprep::read_int_setting(image_bag, v.value, &value)) < 0) return r;
    if ((r = pageprep::read_double_setting(image_bag, v.scaler, &scaler)) < 0) return r;
    s->*v.field = scale_bleach_value(value, scaler, aggressiveness);
  }
  return 0;
}

// Lists the keys of both the colour and grey tables and both snap tables, although one load reads
// only some of them. A new table has to be added here as well to be known.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out) {
  pageprep::append_setting_infos<bleach_choices>(kChoiceRows, out);
  for (const std::span<const Row> rows : {std::span<const Row>(kSnapWhiteRows), std::span<const Row>(kSnapBlackRows),
                                          std::span<const Row>(kSnapWhiteThresholdRows)})
    pageprep::append_setting_infos(rows, out);
  out->push_back(kAggressiveness);
  for (const std::span<const ScaledValue> values :
       {std::span<const ScaledValue>(kColourValues), std::span<const ScaledValue>(kGreyValues)})
    for (const ScaledValue& v : values) {
      out->push_back(v.value);
      out->push_back(v.scaler);
    }
}

namespace {

// Processes one side, with the cheap exits first: a disabled module or an image without rows gives
// 0 before any settings are read. The record is not stored back; the painting goes through its row
// pointers.
int32_t bleach_side(int32_t bag) {
  int32_t enabled = 0;
  int32_t r = GetRqlEnableFromAttributeStore(bag, &enabled);
  if (r < 0 || enabled != 1) return r < 0 ? r : 0;
  int32_t image_bag = kFrontImageBag, side_bag = kFrontSideBag;
  if ((r = get_current_image_bag(bag, 1, &image_bag)) < 0) return r;
  if ((r = get_current_side_bag(bag, 1, &side_bag)) < 0) return r;
  image_record image;
  init_image_record(&image);
  if ((r = get_image_attribute(image_bag, kImageKey, &image)) < 0) return r;
  if (image.rows == nullptr) return 0;
  bleach_settings settings{};
  // More than 8 bits a pixel counts as colour, so an 8-bit page gets the grey settings.
  if ((r = Rql_LoadSettings(image_bag, &settings, image.bits_per_pixel > 8)) < 0) return r;
  page_detect_results detection{};
  if ((r = load_page_detect_results(side_bag, 0, &detection, image)) < 0) return r;
  // The quadrilateral comes from the stored page detection, so that step has to have run before
  // this one.
  return map_module_error(bleach_page(settings, detection.processed_page, &image));
}

}  // namespace

// The module's entry point. Exceptions end here and are all reported as the no-memory error, so
// the timing is stopped on every path.
int32_t Rql_ProcessProc(int32_t bag) {
  module_timing_start(bag);
  int32_t r = 0;
  try {
    r = bleach_side(bag);
  } catch (...) {
    r = map_module_error(kPpNoMemory);
  }
  module_timing_stop(bag, "CBleach.rql", 0);
  return r;
}

}  // namespace CBleach
