// Colour clustering of the page; see ColorClustering.h.
#include "pictures/ColorClustering.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "pageprep/ImageRecord.h"

namespace pageprep::pictures {
namespace {

constexpr int32_t kPad = 3;
constexpr int32_t kSide = 38;
constexpr int32_t kCube = kSide * kSide * kSide;

inline int32_t cube_index(int32_t c2, int32_t c1, int32_t c0) { return (c2 * kSide + c1) * kSide + c0; }
inline int32_t cube_of_cell(int32_t cell) {
  return cube_index((cell >> 10) + kPad, ((cell >> 5) & 31) + kPad, (cell & 31) + kPad);
}

// Sums of cell coordinates and counts per label, for labels from `from`
// below `to`, written as mean levels (sum x 8 / count) into the table.
void store_cluster_levels(const int32_t* histogram, const int32_t* labels, int32_t from, int32_t to,
                          color_cluster* clusters) {
  if (to <= from) return;
  std::vector<int64_t> sums(static_cast<size_t>(to - from) * 4, 0);
  for (int32_t cell = 0; cell < kCells; ++cell) {
    const int32_t l = labels[cell];
    if (l < from || l >= to || histogram[cell] == 0) continue;
    int64_t* s = &sums[static_cast<size_t>(l - from) * 4];
    const int64_t k = histogram[cell];
    s[0] += k * (cell >> 10);
    s[1] += k * ((cell >> 5) & 31);
    s[2] += k * (cell & 31);
    s[3] += k;
  }
  for (int32_t l = from; l < to; ++l) {
    const int64_t* s = &sums[static_cast<size_t>(l - from) * 4];
    color_cluster& c = clusters[l];
    c.count = static_cast<int32_t>(std::min<int64_t>(s[3], INT32_MAX));
    c.level2 = s[3] > 0 ? static_cast<int32_t>(s[0] * 8 / s[3]) : 0;
    c.level1 = s[3] > 0 ? static_cast<int32_t>(s[1] * 8 / s[3]) : 0;
    c.level0 = s[3] > 0 ? static_cast<int32_t>(s[2] * 8 / s[3]) : 0;
  }
}

inline bool pixels_differ(const uint8_t* a, const uint8_t* b, int32_t samples) {
  if (samples == 1) return std::abs(a[0] - b[0]) > 32;
  return std::abs(a[0] - b[0]) > 32 || std::abs(a[1] - b[1]) > 32 || std::abs(a[2] - b[2]) > 32;
}

}  // namespace

void count_page_colors(image_record page, int32_t* histogram) {
  const int32_t s = page.samples_per_pixel;
  for (int32_t y = 0; y < page.height; ++y) {
    const uint8_t* row = page.rows[y];
    if (s == 1) {
      for (int32_t x = 0; x < page.width; ++x) ++histogram[(row[x] >> 3) * 1057];
    } else {
      for (int32_t x = 0; x < page.width; ++x, row += s) ++histogram[pixel_cell(row, s)];
    }
  }
}

int32_t cluster_color_histogram(const int32_t* histogram, int32_t* labels, int32_t first_label, int32_t limit,
                                int32_t radius, bool keep_labels, int32_t* count) {
  std::vector<int32_t> counts, cube;
  std::vector<int32_t> order;
  try {
    counts.assign(kCube, 0);
    cube.assign(kCube, kFreeCell);
    order.reserve(kCells);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  radius = std::clamp(radius, 0, kPad - 1);
  for (int32_t cell = 0; cell < kCells; ++cell) {
    counts[cube_of_cell(cell)] = histogram[cell];
    if (keep_labels) cube[cube_of_cell(cell)] = labels[cell];
    if (histogram[cell] > 0) order.push_back(cell);
  }
  // Highest count first, cell order among equals: the peak scan's order.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return histogram[a] > histogram[b]; });

  *count = limit;
  size_t next = 0;
  for (int32_t label = first_label; label < limit; ++label) {
    while (next < order.size() && cube[cube_of_cell(order[next])] != kFreeCell) ++next;
    if (next == order.size()) {
      *count = label;
      break;
    }
    const int32_t peak = cube_of_cell(order[next]);
    cube[peak] = label;
    for (int32_t d2 = -radius; d2 <= radius; ++d2)
      for (int32_t d1 = -radius; d1 <= radius; ++d1)
        for (int32_t d0 = -radius; d0 <= radius; ++d0) {
          const int32_t at = peak + (d2 * kSide + d1) * kSide + d0;
          if (cube[at] != kFreeCell) continue;
          cube[at] = label;
          const int32_t here = counts[at];
          for (int32_t e2 = -1; e2 <= 1; ++e2)
            for (int32_t e1 = -1; e1 <= 1; ++e1)
              for (int32_t e0 = -1; e0 <= 1; ++e0) {
                const int32_t nb = at + (e2 * kSide + e1) * kSide + e0;
                if (cube[nb] == kFreeCell && counts[nb] < here) cube[nb] = label;
              }
        }
  }
  for (int32_t cell = 0; cell < kCells; ++cell) {
    const int32_t v = cube[cube_of_cell(cell)];
    labels[cell] = (v >= 0 && v < limit) ? v : kFreeCell;
  }
  return 0;
}

int32_t find_dominant_color_clusters(image_record page, int32_t slot_counts[kDominantSlots],
                                     int32_t slot_flags[kDominantSlots], int32_t* largest, color_cluster* clusters,
                                     int32_t* ns, int32_t* histogram, int32_t* labels) {
  std::fill(histogram, histogram + kCells, 0);
  count_page_colors(page, histogram);
  int32_t made = 0;
  int32_t r = cluster_color_histogram(histogram, labels, 0, kDominantSlots, 2, false, &made);
  if (r < 0) return r;

  std::fill(clusters, clusters + kCells, color_cluster{});
  int64_t sums[kDominantSlots][4] = {};
  auto add_up = [&] {
    for (auto& s : sums) s[0] = s[1] = s[2] = s[3] = 0;
    for (int32_t cell = 0; cell < kCells; ++cell) {
      const int32_t l = labels[cell];
      if (l < 0 || l >= kDominantSlots) continue;
      const int64_t k = histogram[cell];
      sums[l][0] += k * (cell >> 10);
      sums[l][1] += k * ((cell >> 5) & 31);
      sums[l][2] += k * (cell & 31);
      sums[l][3] += k;
    }
  };
  add_up();
  for (int32_t i = 0; i < kDominantSlots; ++i) {
    color_cluster& c = clusters[i];
    if (sums[i][3] > 0) {
      c.level2 = static_cast<int32_t>(sums[i][0] / sums[i][3]);
      c.level1 = static_cast<int32_t>(sums[i][1] / sums[i][3]);
      c.level0 = static_cast<int32_t>(sums[i][2] / sums[i][3]);
      c.count = static_cast<int32_t>(std::min<int64_t>(sums[i][3], INT32_MAX));
    }
    slot_counts[i] = c.count;
  }

  const double big = static_cast<double>(page.width) * page.height * 15 / 100;
  int32_t best = 0;
  for (int32_t i = 0; i < kDominantSlots; ++i) {
    slot_flags[i] = slot_counts[i] > big ? 1 : 0;
    if (slot_counts[i] > slot_counts[best]) best = i;
  }
  slot_flags[best] = 1;
  *largest = best;

  // Small slots close to a dominant one join it.
  int32_t map[kDominantSlots];
  for (int32_t k = 0; k < kDominantSlots; ++k) map[k] = k;
  for (int32_t i = 0; i < kDominantSlots; ++i) {
    if (slot_flags[i] != 0) continue;
    for (int32_t j = 0; j < kDominantSlots; ++j) {
      if (slot_flags[j] != 1) continue;
      const int32_t d[3] = {clusters[i].level2 - clusters[j].level2, clusters[i].level1 - clusters[j].level1,
                            clusters[i].level0 - clusters[j].level0};
      const bool above = d[0] >= 0 && d[0] <= 3 && d[1] >= 0 && d[1] <= 3 && d[2] >= 0 && d[2] <= 3;
      const bool below = d[0] >= -3 && d[0] <= 0 && d[1] >= -3 && d[1] <= 0 && d[2] >= -3 && d[2] <= 0 &&
                         std::abs(d[0] - d[1]) <= 1 && std::abs(d[0] - d[2]) <= 1 && std::abs(d[1] - d[2]) <= 1;
      if (above || below) {
        slot_flags[i] = 2;
        map[i] = j;
      }
    }
  }
  for (int32_t i = 0; i < kDominantSlots; ++i) slot_flags[i] = slot_flags[i] == 2 ? 1 : slot_flags[i];
  for (int32_t cell = 0; cell < kCells; ++cell) {
    const int32_t l = labels[cell];
    if (l >= 0 && l < kDominantSlots) labels[cell] = map[l];
  }

  auto free_unflagged = [&] {
    for (int32_t cell = 0; cell < kCells; ++cell) {
      const int32_t l = labels[cell];
      if (l >= 0 && l < kDominantSlots && slot_flags[l] == 0) labels[cell] = kFreeCell;
    }
  };
  free_unflagged();
  add_up();
  for (int32_t i = 0; i < kDominantSlots; ++i) {
    if (slot_flags[i] == 0) continue;
    color_cluster& c = clusters[i];
    if (sums[i][3] > 0) {
      c.level2 = static_cast<int32_t>(sums[i][0] * 8 / sums[i][3]);
      c.level1 = static_cast<int32_t>(sums[i][1] * 8 / sums[i][3]);
      c.level0 = static_cast<int32_t>(sums[i][2] * 8 / sums[i][3]);
      c.count = static_cast<int32_t>(std::min<int64_t>(sums[i][3], INT32_MAX));
    } else {
      c = color_cluster{};
    }
    slot_counts[i] = c.count;
    if (i != best && c.level2 < 60 && c.level1 < 60 && c.level0 < 60) slot_flags[i] = 0;
  }
  free_unflagged();
  for (int32_t i = 0; i < kDominantSlots; ++i)
    if (slot_flags[i] == 0) clusters[i] = color_cluster{}, slot_counts[i] = 0;
  *ns = 0;
  for (int32_t i = 0; i < kDominantSlots; ++i)
    if (slot_flags[i] == 1) *ns = i + 1;
  return 0;
}

void build_color_edge_mask(image_record page, image_record* edge_mask, const int32_t* labels, int32_t largest,
                           const color_cluster* clusters) {
  const int32_t w = page.width, h = page.height, s = page.samples_per_pixel;
  const int64_t area = int64_t{w} * h;
  const int64_t share = area > 0 ? int64_t{clusters[largest].count} * 100 / area : 0;
  auto px = [&](int32_t x, int32_t y) { return page.rows[y] + int64_t{x} * s; };
  auto mark = [&](int32_t x, int32_t y) { edge_mask->rows[y][x] = 255; };
  for (int32_t y = 1; y + 1 < h; ++y) {
    for (int32_t x = 1; x + 1 < w; ++x) {
      const uint8_t* p = px(x, y);
      if (share > 60) {
        if (labels[pixel_cell(p, s)] == largest) continue;
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            if ((dx | dy) == 0) continue;
            if (pixels_differ(p, px(x + dx, y + dy), s)) mark(x, y), mark(x + dx, y + dy);
          }
      } else {
        static constexpr int32_t kNext[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (const auto& d : kNext)
          if (pixels_differ(p, px(x + d[0], y + d[1]), s)) mark(x, y), mark(x + d[0], y + d[1]);
      }
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    edge_mask->rows[y][0] = 0;
    edge_mask->rows[y][w - 1] = 0;
  }
  std::fill(edge_mask->rows[0], edge_mask->rows[0] + w, uint8_t{0});
  std::fill(edge_mask->rows[h - 1], edge_mask->rows[h - 1] + w, uint8_t{0});
}

int32_t cluster_edge_colors(image_record page, int32_t largest, color_cluster* clusters, int32_t ns, int32_t* ne,
                            int32_t* labels, int32_t* edge_histogram) {
  image_record mask;
  init_image_record(&mask);
  int32_t r = alloc_image(&mask, 8, 1, page.width, page.height, page.x_dpi, page.y_dpi, page.reserved, 1);
  if (r < 0) {
    free_image_record(&mask);
    return r;
  }
  build_color_edge_mask(page, &mask, labels, largest, clusters);
  std::fill(edge_histogram, edge_histogram + kCells, 0);
  const int32_t s = page.samples_per_pixel;
  for (int32_t y = 0; y < page.height; ++y) {
    const uint8_t* row = page.rows[y];
    const uint8_t* m = mask.rows[y];
    for (int32_t x = 0; x < page.width; ++x)
      if (m[x] == 0) ++edge_histogram[pixel_cell(row + int64_t{x} * s, s)];
  }
  free_image_record(&mask);
  r = cluster_color_histogram(edge_histogram, labels, ns, kOpenLabelLimit, 2, true, ne);
  if (r < 0) return r;
  store_cluster_levels(edge_histogram, labels, ns, std::min(*ne, kCells), clusters);
  return 0;
}

int32_t cluster_remaining_colors(color_cluster* clusters, int32_t ne, int32_t* n, const int32_t* histogram,
                                 int32_t* labels) {
  const int32_t r = cluster_color_histogram(histogram, labels, ne, kOpenLabelLimit, 2, true, n);
  if (r < 0) return r;
  store_cluster_levels(histogram, labels, ne, std::min(*n, kCells), clusters);
  return 0;
}

}  // namespace pageprep::pictures
