// Colour sampling and clustering; see ColourClusters.h.
#include "pageprep/ColourClusters.h"

#include "ColourSimd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

double color_channel_spread(color_cluster_stats c) {
  return std::max({std::fabs(c.level2 - c.level1), std::fabs(c.level2 - c.level0), std::fabs(c.level1 - c.level0)});
}

int32_t color_channel_max(color_cluster_stats c) {
  return static_cast<int32_t>(std::max({c.level2, c.level1, c.level0}));
}

void set_cluster_luminance(color_cluster_stats* c) {
  c->luminance = (2 * c->level2 + 7 * c->level1 + c->level0) / 10;
  c->spread = color_channel_spread(*c);
}

void reduce_half_darkest(image_record source, const int32_t* left, const int32_t* right,
                         image_record* destination) {
  const int32_t stride = source.samples_per_pixel;
  const int32_t rows = std::min(source.height / 2, destination->height);
  for (int32_t i = 0; i < rows; ++i) {
    const uint8_t* top = source.rows[2 * i];
    const uint8_t* bottom = source.rows[2 * i + 1];
    uint8_t* out = destination->rows[i];
    const int32_t end = std::min(right[i], destination->width);
    int32_t x = std::max(left[i], 0);
    if (stride == 3) x = colour_darkest_of_four_vector(top, bottom, out, x, end);
    // Branch-free choice of the darkest of the four (the last of equals wins):
    // on grainy paper the darkest is a coin toss that a branch mispredicts.
    for (; x < end; ++x) {
      const uint8_t* a = top + 2 * x * stride;
      const uint8_t* b = a + stride;
      const uint8_t* c = bottom + 2 * x * stride;
      const uint8_t* d = c + stride;
      const uint8_t* chosen = a;
      int32_t value = pixel_brightness(a);
      const int32_t vb = pixel_brightness(b), vc = pixel_brightness(c), vd = pixel_brightness(d);
      chosen = vb <= value ? b : chosen;
      value = vb <= value ? vb : value;
      chosen = vc <= value ? c : chosen;
      value = vc <= value ? vc : value;
      chosen = vd <= value ? d : chosen;
      out[3 * x] = chosen[0];
      out[3 * x + 1] = chosen[1];
      out[3 * x + 2] = chosen[2];
    }
  }
}

void mark_edge_bright_pixels(image_record image, const int32_t* left, const int32_t* right,
                             int32_t edge_strength, uint8_t* mask) {
  const int32_t w = image.width;
  const int32_t h = image.height;
  if (w <= 0 || h <= 0) return;
  // Largest channel difference, without a branch per channel: almost no
  // pair of neighbours is an edge, so only the rare hit takes a branch.
  auto channel_gap = [](const uint8_t* p, const uint8_t* n) {
    const int32_t d0 = std::abs(p[0] - n[0]), d1 = std::abs(p[1] - n[1]), d2 = std::abs(p[2] - n[2]);
    return std::max(d0, std::max(d1, d2));
  };
  for (int32_t y = 0; y + 1 < h; ++y) {
    const uint8_t* row = image.rows[y];
    const uint8_t* next = image.rows[y + 1];
    uint8_t* mask_row = mask + int64_t{y} * w;
    uint8_t* mask_next = mask_row + w;
    const int32_t end = std::min(right[y] - 1, w - 1);
    int32_t checked = std::max(left[y] + 1, 1);  // pixels before it need no test
    for (int32_t x = std::max(left[y] + 1, 1); x < end; ++x) {
      if (x >= checked) {
        x = colour_edge_free_run(row, next, x, end, w, edge_strength);
        checked = x + 5;
        if (x >= end) break;
      }
      const uint8_t* p = row + 3 * x;
      const uint8_t* n[4] = {row + 3 * (x - 1), next + 3 * (x - 1), next + 3 * x, next + 3 * (x + 1)};
      const int32_t g0 = channel_gap(p, n[0]), g1 = channel_gap(p, n[1]), g2 = channel_gap(p, n[2]),
                    g3 = channel_gap(p, n[3]);
      if (std::max(std::max(g0, g1), std::max(g2, g3)) < edge_strength) continue;
      const int32_t pb = pixel_brightness(p);
      uint8_t* marks[4] = {mask_row + x - 1, mask_next + x - 1, mask_next + x, mask_next + x + 1};
      const int32_t gaps[4] = {g0, g1, g2, g3};
      for (int32_t k = 0; k < 4; ++k) {
        if (gaps[k] < edge_strength) continue;
        if (pb > pixel_brightness(n[k]))
          mask_row[x] = 1;
        else
          *marks[k] = 1;
      }
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    mask[int64_t{y} * w] = 0;
    mask[int64_t{y} * w + w - 1] = 0;
  }
  std::fill(mask, mask + w, uint8_t{0});
  std::fill(mask + int64_t{h - 1} * w, mask + int64_t{h} * w, uint8_t{0});
}

namespace {

constexpr int32_t kSide = 66;
constexpr int32_t kPad = 17;
constexpr int32_t kCube = kSide * kSide * kSide;

inline int32_t cube_index(int32_t plane, int32_t row, int32_t column) {
  return (plane * kSide + row) * kSide + column;
}

inline int32_t cube_index_of_cell(int32_t cell) {
  return cube_index((cell >> 10) + kPad, ((cell >> 5) & 31) + kPad, (cell & 31) + kPad);
}

// The populated cells in the order the peaks are taken: most samples first,
// the lower cell first among equals (the order of a scan in cell order that
// keeps the first maximum). Each key is count x 2^15 + (32767 - cell), so
// one descending sort gives that order.
std::vector<uint64_t> cells_by_count(const int32_t* histogram) {
  std::vector<uint64_t> order;
  for (int32_t cell = 0; cell < kColorCells; ++cell)
    if (histogram[cell] > 0) order.push_back(uint64_t(histogram[cell]) << 15 | uint64_t(kColorCells - 1 - cell));
  std::sort(order.begin(), order.end(), std::greater<uint64_t>());
  return order;
}

inline int32_t cell_of_key(uint64_t key) { return kColorCells - 1 - int32_t(key & (kColorCells - 1)); }

// Gives `label` to the free cells of the cube around the peak and to their
// free downhill neighbours, by the rule's order.
void claim_around_peak(const std::vector<int32_t>& counts, std::vector<int32_t>& labels, int32_t peak,
                       int32_t label, int32_t radius, int32_t free_mark, peak_rule rule) {
  const int32_t pp = peak / (kSide * kSide);
  const int32_t pr = (peak / kSide) % kSide;
  const int32_t pc = peak % kSide;
  for (int32_t dp = -radius; dp <= radius; ++dp)
    for (int32_t dr = -radius; dr <= radius; ++dr)
      for (int32_t dc = -radius; dc <= radius; ++dc) {
        const int32_t at = cube_index(pp + dp, pr + dr, pc + dc);
        if (rule == peak_rule::kDetection) {
          if (labels[at] == free_mark) labels[at] = label;
          if (labels[at] != label) continue;
        } else {
          if (labels[at] != free_mark) continue;
          labels[at] = label;
        }
        const int32_t here = counts[at];
        for (int32_t ep = -1; ep <= 1; ++ep)
          for (int32_t er = -1; er <= 1; ++er)
            for (int32_t ec = -1; ec <= 1; ++ec) {
              const int32_t nb = at + (ep * kSide + er) * kSide + ec;
              if (labels[nb] == free_mark && counts[nb] < here) labels[nb] = label;
            }
      }
}

}  // namespace

int32_t cluster_color_peaks(const int32_t* histogram, int32_t* cell_labels, int32_t first_label, int32_t limit,
                            int32_t radius, int32_t* label_count, peak_rule rule) {
  std::vector<int32_t> counts, labels;
  std::vector<uint64_t> order;
  const int32_t free_mark = rule == peak_rule::kDetection ? limit : -1;
  try {
    counts.assign(kCube, 0);
    labels.assign(kCube, free_mark);
    order = cells_by_count(histogram);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (int32_t cell = 0; cell < kColorCells; ++cell) counts[cube_index_of_cell(cell)] = histogram[cell];
  // The next peak is the first cell of the order still free: cells are only
  // ever taken, so the search goes on from where the last one stopped.
  size_t next = 0;
  int32_t n = limit;
  for (int32_t label = first_label; label < limit; ++label) {
    while (next < order.size() && labels[cube_index_of_cell(cell_of_key(order[next]))] != free_mark) ++next;
    if (next == order.size()) {
      n = label;
      break;
    }
    const int32_t peak = cube_index_of_cell(cell_of_key(order[next]));
    labels[peak] = label;
    claim_around_peak(counts, labels, peak, label, radius, free_mark, rule);
  }
  for (int32_t cell = 0; cell < kColorCells; ++cell) {
    const int32_t v = labels[cube_index_of_cell(cell)];
    cell_labels[cell] = (v >= limit || v < 0) ? limit : v;
  }
  *label_count = n;
  return 0;
}

int32_t build_color_clusters(image_record image, int32_t cluster_distance, int32_t limit, int32_t first_label,
                             const int32_t* left, const int32_t* right, const uint8_t* mask, int64_t* sampled,
                             int32_t* largest, color_cluster_stats* clusters, int32_t* histogram,
                             int32_t* cell_labels, int32_t* label_count) {
  const int32_t radius = std::clamp(cluster_distance, 1, 16);
  int64_t n_sampled = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.rows[y];
    const int32_t end = std::min(right[y], image.width);
    for (int32_t x = std::max(left[y], 0); x < end; ++x) {
      if (mask[int64_t{y} * image.width + x] != 0) continue;
      ++histogram[color_cell(row + 3 * x)];
      ++n_sampled;
    }
  }
  *sampled = n_sampled;
  *largest = 0;
  int32_t n = first_label;
  const int32_t r = cluster_color_peaks(histogram, cell_labels, first_label, limit, radius, &n);
  if (r < 0) return r;
  *label_count = n;
  std::vector<double> sums(static_cast<size_t>(std::max(limit, 0)) * 3, 0.0);
  std::vector<int64_t> counts(static_cast<size_t>(std::max(limit, 0)), 0);
  for (int32_t l = 0; l < limit; ++l) clusters[l] = color_cluster_stats{};
  for (int32_t cell = 0; cell < kColorCells; ++cell) {
    const int32_t k = histogram[cell];
    const int32_t l = cell_labels[cell];
    if (k == 0 || l == limit || l < 0 || l >= limit) continue;
    sums[3 * l] += double(k) * (cell >> 10);
    sums[3 * l + 1] += double(k) * ((cell >> 5) & 31);
    sums[3 * l + 2] += double(k) * (cell & 31);
    counts[l] += k;
  }
  int32_t best = 0;
  for (int32_t l = first_label; l < n; ++l) {
    if (counts[l] <= 0) continue;
    color_cluster_stats& c = clusters[l];
    c.count = static_cast<int32_t>(counts[l]);
    const double k = double(counts[l]);
    c.level2 = std::floor(8 * sums[3 * l] / k + 7);
    c.level1 = std::floor(8 * sums[3 * l + 1] / k + 7);
    c.level0 = std::floor(8 * sums[3 * l + 2] / k + 7);
    set_cluster_luminance(&c);
    if (best == 0 || c.count > clusters[best].count) best = l;
  }
  *largest = best;
  return 0;
}
