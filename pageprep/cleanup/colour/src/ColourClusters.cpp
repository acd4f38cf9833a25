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

namespace {

// The darkest of each 2 x 2 of source rows 2 i and 2 i + 1 into row i of the
// destination, for from <= x < to.
void reduce_half_darkest_row(const image_record& source, int32_t i, int32_t from, int32_t to,
                             image_record* destination) {
  const int32_t stride = source.samples_per_pixel;
  const uint8_t* top = source.rows[2 * i];
  const uint8_t* bottom = source.rows[2 * i + 1];
  uint8_t* out = destination->rows[i];
  int32_t x = from;
  if (stride == 3) x = colour_darkest_of_four_vector(top, bottom, out, x, to);
  // Branch-free choice of the darkest of the four (the last of equals wins):
  // on grainy paper the darkest is a coin toss that a branch mispredicts.
  for (; x < to; ++x) {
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

// Largest channel difference, without a branch per channel: almost no pair
// of neighbours is an edge, so only the rare hit takes a branch.
inline int32_t channel_gap(const uint8_t* p, const uint8_t* n) {
  const int32_t d0 = std::abs(p[0] - n[0]), d1 = std::abs(p[1] - n[1]), d2 = std::abs(p[2] - n[2]);
  return std::max(d0, std::max(d1, d2));
}

// Pixel x of row y against its left, lower-left, lower and lower-right
// neighbours: of each pair that differs by edge_strength, the brighter gets
// the mark (the neighbour on equal brightness).
void mark_edge_pixel(const image_record& image, int32_t y, int32_t x, int32_t edge_strength, uint8_t* mask) {
  const int32_t w = image.width;
  const uint8_t* p = image.rows[y] + 3 * x;
  const uint8_t* next = image.rows[y + 1];
  const uint8_t* n[4] = {p - 3, next + 3 * (x - 1), next + 3 * x, next + 3 * (x + 1)};
  const int32_t gaps[4] = {channel_gap(p, n[0]), channel_gap(p, n[1]), channel_gap(p, n[2]), channel_gap(p, n[3])};
  if (std::max(std::max(gaps[0], gaps[1]), std::max(gaps[2], gaps[3])) < edge_strength) return;
  uint8_t* own = mask + int64_t{y} * w + x;
  uint8_t* marks[4] = {own - 1, own + w - 1, own + w, own + w + 1};
  const int32_t pb = pixel_brightness(p);
  for (int32_t k = 0; k < 4; ++k) {
    if (gaps[k] < edge_strength) continue;
    if (pb > pixel_brightness(n[k]))
      *own = 1;
    else
      *marks[k] = 1;
  }
}

// The edge marks of row y's pixels against rows y and y + 1 (y + 1 < height).
// The vector scan skips the steps without an edge and names the pixels of
// a step that may hold one; the portable test decides those and the tail.
void mark_edge_row(const image_record& image, int32_t y, int32_t from, int32_t to, int32_t edge_strength,
                   uint8_t* mask) {
  const int32_t w = image.width;
  const int32_t end = std::min(to - 1, w - 1);
  int32_t x = std::max(from + 1, 1);
  while (x < end) {
    uint32_t hits = 0;
    x = colour_edge_scan(image.rows[y], image.rows[y + 1], x, end, w, edge_strength, &hits);
    if (hits == 0) break;
    // Eight pixels from the first that may hold an edge at once, or else
    // each pixel named.
    const int32_t at = x + __builtin_ctz(hits);
    uint8_t* marks = mask + int64_t{y} * w;
    if (at + 8 <= end &&
        colour_edge_marks_vector(image.rows[y], image.rows[y + 1], marks, marks + w, at, w, edge_strength)) {
      x = at + 8;
      continue;
    }
    for (uint32_t h = hits; h != 0; h &= h - 1) mark_edge_pixel(image, y, x + __builtin_ctz(h), edge_strength, mask);
    x += 32 - __builtin_clz(hits);
  }
  for (; x < end; ++x) mark_edge_pixel(image, y, x, edge_strength, mask);
}

// Edges are not looked for along the image border: its marks are cleared
// once row y has all of them.
void clear_border_marks(int32_t w, int32_t h, int32_t y, uint8_t* mask) {
  uint8_t* row = mask + int64_t{y} * w;
  if (y == 0 || y == h - 1) {
    std::fill(row, row + w, uint8_t{0});
    return;
  }
  row[0] = 0;
  row[w - 1] = 0;
}

// The histogram counted in interleaved copies (see ColourSimd.h): flat
// print and paper give runs of one cell, and one counter added to pixel
// after pixel would wait on each addition. A masked pixel goes to the spare
// counter instead of taking a branch, which the edges around print would
// mispredict.
class cell_counter {
 public:
  cell_counter() : counts_(size_t(kCellCopies) * kCellCopyStride, 0) {}

  // The unmasked pixels of row y, from <= x < to; answers how many.
  int64_t count_row(const image_record& image, int32_t y, int32_t from, int32_t to, const uint8_t* mask) {
    const uint8_t* row = image.rows[y];
    const uint8_t* marks = mask + int64_t{y} * image.width;
    int32_t* counts = counts_.data();
    int64_t n = 0;
    int32_t x = from;
    // The vector steps start on a pixel of the first copy.
    for (; x < to && x % kCellCopies != 0; ++x) count_pixel(row, marks, x, &n);
    x = colour_count_cells_vector(row, marks, x, to, image.width, counts, &n);
    for (; x < to; ++x) count_pixel(row, marks, x, &n);
    return n;
  }

  void add_to(int32_t* histogram) const {
    for (int32_t k = 0; k < kCellCopies; ++k)
      for (int32_t cell = 0; cell < kColorCells; ++cell)
        histogram[cell] += counts_[size_t(k) * kCellCopyStride + cell];
  }

 private:
  void count_pixel(const uint8_t* row, const uint8_t* marks, int32_t x, int64_t* n) {
    const bool kept = marks[x] == 0;
    const size_t cell = kept ? size_t(color_cell(row + 3 * x)) : size_t(kSpareCell);
    ++counts_[size_t(x % kCellCopies) * kCellCopyStride + cell];
    *n += kept;
  }

  std::vector<int32_t> counts_;
};

}  // namespace

void reduce_half_darkest(image_record source, const int32_t* left, const int32_t* right,
                         image_record* destination) {
  const int32_t rows = std::min(source.height / 2, destination->height);
  for (int32_t i = 0; i < rows; ++i)
    reduce_half_darkest_row(source, i, std::max(left[i], 0), std::min(right[i], destination->width), destination);
}

void mark_edge_bright_pixels(image_record image, const int32_t* left, const int32_t* right,
                             int32_t edge_strength, uint8_t* mask) {
  const int32_t w = image.width;
  const int32_t h = image.height;
  if (w <= 0 || h <= 0) return;
  for (int32_t y = 0; y + 1 < h; ++y) mark_edge_row(image, y, left[y], right[y], edge_strength, mask);
  for (int32_t y = 0; y < h; ++y) clear_border_marks(w, h, y, mask);
}

int64_t reduce_mark_and_count(image_record source, const int32_t* left, const int32_t* right, int32_t edge_strength,
                              image_record* half, uint8_t* mask, int32_t* histogram) {
  const int32_t w = half->width, h = std::min(source.height / 2, half->height);
  if (w <= 0 || h <= 0) return 0;
  auto from = [&](int32_t y) { return std::max(left[y], 0); };
  auto to = [&](int32_t y) { return std::min(right[y], w); };
  int64_t sampled = 0;
  cell_counter counter;
  reduce_half_darkest_row(source, 0, from(0), to(0), half);
  std::fill(mask, mask + w, uint8_t{0});
  // Row y is reduced, and its mask row cleared, before the edges of row
  // y - 1 look at it and mark it; it has all its marks once its own edges
  // are marked.
  for (int32_t y = 0; y < h; ++y) {
    if (y + 1 < h) {
      reduce_half_darkest_row(source, y + 1, from(y + 1), to(y + 1), half);
      std::fill(mask + int64_t{y + 1} * w, mask + int64_t{y + 2} * w, uint8_t{0});
      mark_edge_row(*half, y, left[y], right[y], edge_strength, mask);
    }
    clear_border_marks(w, h, y, mask);
    sampled += counter.count_row(*half, y, from(y), to(y), mask);
  }
  counter.add_to(histogram);
  // Rows the source has no pair of rows for carry no marks.
  std::fill(mask + int64_t{h} * w, mask + int64_t{half->height} * w, uint8_t{0});
  return sampled;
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
  int64_t n_sampled = 0;
  cell_counter counter;
  for (int32_t y = 0; y < image.height; ++y)
    n_sampled += counter.count_row(image, y, std::max(left[y], 0), std::min(right[y], image.width), mask);
  counter.add_to(histogram);
  *sampled = n_sampled;
  return cluster_color_histogram(histogram, cluster_distance, limit, first_label, largest, clusters, cell_labels,
                                 label_count);
}

int32_t cluster_color_histogram(const int32_t* histogram, int32_t cluster_distance, int32_t limit,
                                int32_t first_label, int32_t* largest, color_cluster_stats* clusters,
                                int32_t* cell_labels, int32_t* label_count) {
  const int32_t radius = std::clamp(cluster_distance, 1, 16);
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
