// Colour clustering of the page; see ColorClustering.h.
#include "pictures/ColorClustering.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pageprep/ImageRecord.h"

namespace pageprep::pictures {
namespace {

// The padding must cover the farthest reach from a peak: a radius of 2 plus one neighbour step.
// Cell coordinate 0 lies at 3 and reaches down to 0, coordinate 31 lies at 34 and reaches up to
// 37, the last index of a side, so the growth needs no bounds checks.
constexpr int32_t kPad = 3;
constexpr int32_t kSide = 38;
constexpr int32_t kCube = kSide * kSide * kSide;

inline int32_t cube_index(int32_t c2, int32_t c1, int32_t c0) { return (c2 * kSide + c1) * kSide + c0; }
// A cell packs three 5-bit coordinates, the one for level2 on top; each is shifted by the padding.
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
    // Multiplying before dividing keeps the fraction of the mean: three pixels at coordinate 10
    // and one at 11 give 41 x 8 / 4 = 82, not 80. Levels therefore run from 0 to 248.
    c.level2 = s[3] > 0 ? static_cast<int32_t>(s[0] * 8 / s[3]) : 0;
    c.level1 = s[3] > 0 ? static_cast<int32_t>(s[1] * 8 / s[3]) : 0;
    c.level0 = s[3] > 0 ? static_cast<int32_t>(s[2] * 8 / s[3]) : 0;
  }
}

inline bool pixels_differ(const uint8_t* a, const uint8_t* b, int32_t samples) {
  // A step of exactly 32 is no difference, 33 is. The vector test in mark_row uses the same limit
  // and must change together with this one.
  if (samples == 1) return std::abs(a[0] - b[0]) > 32;
  return std::abs(a[0] - b[0]) > 32 || std::abs(a[1] - b[1]) > 32 || std::abs(a[2] - b[2]) > 32;
}

}  // namespace

// Adds to what the histogram already holds, so the caller clears it first.
void count_page_colors(image_record page, int32_t* histogram) {
  const int32_t s = page.samples_per_pixel;
  for (int32_t y = 0; y < page.height; ++y)
    for_each_pixel_run(page.rows[y], 0, page.width, s,
                       [&](const uint8_t* p, int32_t run) { histogram[pixel_cell(p, s)] += run; });
}

// Greedy clustering: the fullest cell without a label becomes a peak, takes the free cells within
// the radius, and these take their free, less filled neighbours. With keep_labels the labels
// passed in stay and block the growth, so successive passes fill only what earlier ones left free.
// *count receives one past the last label used, or limit when the labels run out; cells still
// unreached then stay free.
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
  // A larger radius would step out of the padding of the cube.
  radius = std::clamp(radius, 0, kPad - 1);
  for (int32_t cell = 0; cell < kCells; ++cell) {
    counts[cube_of_cell(cell)] = histogram[cell];
    if (keep_labels) cube[cube_of_cell(cell)] = labels[cell];
    // Only cells that hold pixels can become peaks, though empty cells near a peak receive its
    // label as well.
    if (histogram[cell] > 0) order.push_back(cell);
  }
  // Highest count first, cell order among equals: the peak scan's order.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return histogram[a] > histogram[b]; });

  *count = limit;
  // Labels in the cube are never taken back, so the search for the next peak can go on from where
  // it stopped.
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
          // This also skips cells that the neighbour step below has just labelled for the same
          // peak, and those do not spread further. The result therefore depends on the order of
          // these loops.
          if (cube[at] != kFreeCell) continue;
          cube[at] = label;
          const int32_t here = counts[at];
          for (int32_t e2 = -1; e2 <= 1; ++e2)
            for (int32_t e1 = -1; e1 <= 1; ++e1)
              for (int32_t e0 = -1; e0 <= 1; ++e0) {
                const int32_t nb = at + (e2 * kSide + e1) * kSide + e0;
                // Growth goes strictly downhill: beside a cell of 5 pixels a neighbour of 4 joins,
                // one of 5 stays free and may become a peak itself.
                if (cube[nb] == kFreeCell && counts[nb] < here) cube[nb] = label;
              }
        }
  }
  for (int32_t cell = 0; cell < kCells; ++cell) {
    const int32_t v = cube[cube_of_cell(cell)];
    // Padding cells may have been labelled too; they are dropped here because only the real cells
    // are copied back.
    labels[cell] = (v >= 0 && v < limit) ? v : kFreeCell;
  }
  return 0;
}

int32_t find_dominant_color_clusters(image_record page, int32_t slot_counts[kDominantSlots],
                                     int32_t slot_flags[kDominantSlots], int32_t* largest, color_cluster* clusters,
                                     int32_t* ns, int32_t* histogram, int32_t* labels) {
  // Needed because count_page_colors only adds.
  std::fill(histogram, histogram + kCells, 0);
  count_page_colors(page, histogram);
  int32_t made = 0;
  int32_t r = cluster_color_histogram(histogram, labels, 0, kDominantSlots, 2, false, &made);
  if (r < 0) return r;

  std::fill(clusters, clusters + kCells, color_cluster{});
  int64_t sums[kDominantSlots][4] = {};
  // Rebuilds the sums from the current labels, so it has to run again after the slots are joined
  // or freed.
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
      // Levels are in cell units (0 .. 31) at this stage, which is what the distances of up to 3
      // below are measured in. The scale of 0 .. 248 comes with the second round of sums.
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
  // The fullest slot is dominant even when it holds no more than 15 % of the page, so there is a
  // largest cluster in every case; among equal counts the lowest slot wins.
  slot_flags[best] = 1;
  *largest = best;

  // Small slots close to a dominant one join it.
  int32_t map[kDominantSlots];
  for (int32_t k = 0; k < kDominantSlots; ++k) map[k] = k;
  for (int32_t i = 0; i < kDominantSlots; ++i) {
    if (slot_flags[i] != 0) continue;
    for (int32_t j = 0; j < kDominantSlots; ++j) {
      // Joined slots carry flag 2 and are no target, so no chains of joins arise. The search runs
      // on after a match, so the last fitting dominant slot is the one that counts.
      if (slot_flags[j] != 1) continue;
      const int32_t d[3] = {clusters[i].level2 - clusters[j].level2, clusters[i].level1 - clusters[j].level1,
                            clusters[i].level0 - clusters[j].level0};
      const bool above = d[0] >= 0 && d[0] <= 3 && d[1] >= 0 && d[1] <= 3 && d[2] >= 0 && d[2] <= 3;
      // On the lower side the three channels must also drop almost evenly: (-3, -2, -2) joins,
      // (-3, -1, -2) does not because two channels differ by 2. On the upper side (3, 0, 0) is
      // accepted.
      const bool below = d[0] >= -3 && d[0] <= 0 && d[1] >= -3 && d[1] <= 0 && d[2] >= -3 && d[2] <= 0 &&
                         std::abs(d[0] - d[1]) <= 1 && std::abs(d[0] - d[2]) <= 1 && std::abs(d[1] - d[2]) <= 1;
      if (above || below) {
        slot_flags[i] = 2;
        map[i] = j;
      }
    }
  }
  // The cells of a joined slot move to its target just below, so the slot itself sums to nothing,
  // fails the level test further down and ends with flag 0.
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
  // Cells of small slots that joined nothing become free again for the later clustering passes.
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
    // Dark slots lose their dominance unless they are the largest: a mean coordinate of 7 gives 56
    // and is dropped, 7.5 gives 60 and stays. Their cells are freed by the second call below.
    if (i != best && c.level2 < 60 && c.level1 < 60 && c.level0 < 60) slot_flags[i] = 0;
  }
  free_unflagged();
  for (int32_t i = 0; i < kDominantSlots; ++i)
    if (slot_flags[i] == 0) clusters[i] = color_cluster{}, slot_counts[i] = 0;
  *ns = 0;
  // One past the highest dominant slot, not the number of them: slots below it may be unflagged
  // and hold no cells. New labels start from here.
  for (int32_t i = 0; i < kDominantSlots; ++i)
    if (slot_flags[i] == 1) *ns = i + 1;
  return 0;
}

namespace {

// The colour-edge marks, row pair by row pair. Every adjacent pair of
// pixels is met once, from its upper or left pixel p towards q = p + d for
// d right, lower-left, lower and lower-right. On a page dominated by one
// colour a pair is compared when either pixel is an interior pixel of
// another colour (that is what comparing such pixels with all 8 neighbours
// amounts to); otherwise when p is interior. Blocks of 16 bytes without any
// byte step above 32 are passed over whole.
class edge_marker {
 public:
  // Keeps a reference to the page and the bare label pointer, so both must outlive the marker and
  // the labels must not change while rows are being marked.
  edge_marker(const image_record& page, const int32_t* labels, int32_t largest, bool dominated)
      : page_(page), labels_(labels), largest_(largest), dominated_(dominated), s_(page.samples_per_pixel) {}

  // Marks the pairs from row y (within row y and towards row y + 1). The
  // four directions are checked together, 16 bytes of row y at a time.
  void mark_row(int32_t y, uint8_t* marks_y, uint8_t* marks_next) const {
    const int32_t w = page_.width, h = page_.height;
    static constexpr int32_t kDx[4] = {1, -1, 0, 1}, kDy[4] = {0, 1, 1, 1};
    // Range of p for each direction, chosen so that q stays inside the page. When one colour
    // dominates, p may be a border pixel because q can still be the interior one; a pair within
    // the first or last row has no interior pixel and is left out.
    int32_t first[4], last[4];
    bool any = false;
    for (int32_t k = 0; k < 4; ++k) {
      first[k] = 1, last[k] = 0;  // empty
      if (y + kDy[k] >= h) continue;
      if (dominated_) {
        if (kDy[k] == 0 && (y < 1 || y > h - 2)) continue;
        first[k] = kDx[k] < 0 ? 1 : 0;
        last[k] = kDx[k] > 0 ? w - 2 : w - 1;
      } else {
        if (y < 1 || y > h - 2) continue;
        first[k] = 1;
        last[k] = w - 2;
      }
      any |= first[k] <= last[k];
    }
    // On the last row all four ranges are empty, so marks_next, which may be null there, is not
    // touched.
    if (!any) return;
    // Clips a span to the range of each direction. Spans may overlap, since marking a pixel twice
    // changes nothing.
    auto scalar = [&](int32_t x0, int32_t x1) {
      for (int32_t k = 0; k < 4; ++k)
        for (int32_t x = std::max(x0, first[k]); x <= std::min(x1, last[k]); ++x)
          pair(x, y, kDx[k], kDy[k], marks_y, kDy[k] == 0 ? marks_y : marks_next);
    };
    const uint8_t* a = page_.rows[y];
    const uint8_t* below = y + 1 < h ? page_.rows[y + 1] : nullptr;
    int32_t x = 0;
#if defined(__SSE2__)
    // Chunks whose every pixel and neighbour lie inside the rows: pixels
    // 1 .. w - 2 (the neighbours reach one pixel either side).
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    // SSE2 compares bytes only as signed, so both sides have their top bit flipped: a step of 33
    // becomes -95, above the limit of -96, while 32 becomes -96 and fails.
    const __m128i limit = _mm_set1_epi8(static_cast<char>(32 ^ 0x80));
    auto steps = [&](const uint8_t* p, const uint8_t* q) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      // One of the two saturating differences is zero, so their OR is the absolute difference.
      const __m128i step = _mm_or_si128(_mm_subs_epu8(va, vb), _mm_subs_epu8(vb, va));
      return _mm_cmpgt_epi8(_mm_xor_si128(step, bias), limit);
    };
    const int64_t s = s_;
    int64_t i = s;  // pixel 1
    // The loads reach one pixel to either side; stopping at the end of pixel w - 2 keeps the last
    // of them within the row.
    const int64_t end = int64_t{w - 1} * s;  // bytes of pixels 1 .. w - 2
    scalar(0, 0);
    for (; i + 16 <= end; i += 16) {
      __m128i above = steps(a + i, a + i + s);
      if (below != nullptr)
        above = _mm_or_si128(_mm_or_si128(above, steps(a + i, below + i - s)),
                             _mm_or_si128(steps(a + i, below + i), steps(a + i, below + i + s)));
      if (_mm_movemask_epi8(above) == 0) continue;
      // A chunk can begin or end inside a pixel. With 3 samples the first covers bytes 3 .. 18,
      // pixels 1 .. 6, and the next starts at byte 19, again in pixel 6. A fourth sample can
      // trigger a chunk, but the pair test ignores it.
      scalar(static_cast<int32_t>(i / s), static_cast<int32_t>((i + 15) / s));
    }
    // Rounds down, so a pixel cut by the last chunk is looked at again with the tail.
    x = static_cast<int32_t>(i / s);
#endif
    scalar(x, w - 1);
  }

 private:
  bool interior(int32_t x, int32_t y) const {
    return x > 0 && y > 0 && x < page_.width - 1 && y < page_.height - 1;
  }
  bool other_colour(int32_t x, int32_t y) const {
    // Cells without a cluster count as another colour, border pixels do not.
    return interior(x, y) && labels_[pixel_cell(page_.rows[y] + int64_t{x} * s_, s_)] != largest_;
  }
  void pair(int32_t x, int32_t y, int32_t dx, int32_t dy, uint8_t* marks_y, uint8_t* marks_q) const {
    const uint8_t* p = page_.rows[y] + int64_t{x} * s_;
    const uint8_t* q = page_.rows[y + dy] + int64_t{x + dx} * s_;
    if (!pixels_differ(p, q, s_)) return;
    if (dominated_ ? !(other_colour(x, y) || other_colour(x + dx, y + dy)) : !interior(x, y)) return;
    marks_y[x] = 255;
    marks_q[x + dx] = 255;
  }

  const image_record& page_;
  const int32_t* labels_;
  int32_t largest_;
  bool dominated_;
  int32_t s_;
};

bool dominated_by_largest(const image_record& page, const color_cluster* clusters, int32_t largest) {
  const int64_t area = int64_t{page.width} * page.height;
  // The percentage is cut to a whole number, so 61 % is needed: of 1000 pixels 609 give 60 and
  // fail, 610 pass.
  return area > 0 && int64_t{clusters[largest].count} * 100 / area > 60;
}

}  // namespace

// The marker writes only 255, so the mask must come in cleared, with one byte per pixel. The page
// needs at least one row and one column.
void build_color_edge_mask(image_record page, image_record* edge_mask, const int32_t* labels, int32_t largest,
                           const color_cluster* clusters) {
  const int32_t w = page.width, h = page.height;
  const edge_marker marker(page, labels, largest, dominated_by_largest(page, clusters, largest));
  for (int32_t y = 0; y < h; ++y) marker.mark_row(y, edge_mask->rows[y], y + 1 < h ? edge_mask->rows[y + 1] : nullptr);
  // Pairs with an interior pixel can mark the border as well; the border is cleared once all rows
  // are done.
  for (int32_t y = 0; y < h; ++y) {
    edge_mask->rows[y][0] = 0;
    edge_mask->rows[y][w - 1] = 0;
  }
  std::fill(edge_mask->rows[0], edge_mask->rows[0] + w, uint8_t{0});
  std::fill(edge_mask->rows[h - 1], edge_mask->rows[h - 1] + w, uint8_t{0});
}

// The edge histogram is counted row by row as the marks of each row become
// final (after the pairs towards the next row), so the marks need only two
// rows.
int32_t cluster_edge_colors(image_record page, int32_t largest, color_cluster* clusters, int32_t ns, int32_t* ne,
                            int32_t* labels, int32_t* edge_histogram) {
  const int32_t w = page.width, h = page.height, s = page.samples_per_pixel;
  std::vector<uint8_t> ring;
  try {
    ring.assign(2 * static_cast<size_t>(w), 0);
  } catch (const std::bad_alloc&) {
    return kPpNoMemory;
  }
  std::fill(edge_histogram, edge_histogram + kCells, 0);
  const edge_marker marker(page, labels, largest, dominated_by_largest(page, clusters, largest));
  for (int32_t y = 0; y < h; ++y) {
    // Row y finds here the marks that row y - 1 set towards it. After its own mark_row they are
    // final, as later rows mark only themselves and the row below.
    uint8_t* marks = ring.data() + size_t(y & 1) * w;
    uint8_t* next = ring.data() + size_t((y + 1) & 1) * w;
    marker.mark_row(y, marks, next);
    const uint8_t* row = page.rows[y];
    if (y == 0 || y == h - 1) {
      // The border rows are counted whole whatever their marks, in line with the cleared border of
      // the edge mask.
      for_each_pixel_run(row, 0, w, s, [&](const uint8_t* p, int32_t run) { edge_histogram[pixel_cell(p, s)] += run; });
    } else {
      // The border columns count as unmarked as well.
      marks[0] = marks[w - 1] = 0;
      // Runs of unmarked pixels, found a machine word of marks at a time.
      for (int32_t x = 0; x < w;) {
        if (marks[x] != 0) {
          ++x;
          continue;
        }
        int32_t end = x + 1;
        while (end + 8 <= w) {
          uint64_t word;
          std::memcpy(&word, marks + end, 8);
          // Some byte of the eight is marked; the byte loop below finds which one.
          if (word != 0) break;
          end += 8;
        }
        while (end < w && marks[end] == 0) ++end;
        for_each_pixel_run(row, x, end, s, [&](const uint8_t* p, int32_t run) { edge_histogram[pixel_cell(p, s)] += run; });
        x = end;
      }
    }
    // This half of the ring serves row y + 2 next and must start empty.
    std::fill(marks, marks + w, uint8_t{0});
  }
  // Runs only after the last row is marked, because it rewrites the labels the marker reads.
  // Dominant cells keep their labels; free cells are clustered by the unmarked and border pixels
  // from ns on.
  int32_t r = cluster_color_histogram(edge_histogram, labels, ns, kOpenLabelLimit, 2, true, ne);
  if (r < 0) return r;
  // The table has kCells entries, so labels beyond that get no levels.
  store_cluster_levels(edge_histogram, labels, ns, std::min(*ne, kCells), clusters);
  return 0;
}

int32_t cluster_remaining_colors(color_cluster* clusters, int32_t ne, int32_t* n, const int32_t* histogram,
                                 int32_t* labels) {
  // Last pass, over the histogram passed in: cells still free get labels from ne on, while the
  // dominant and edge clusters keep their labels and levels.
  const int32_t r = cluster_color_histogram(histogram, labels, ne, kOpenLabelLimit, 2, true, n);
  if (r < 0) return r;
  store_cluster_levels(histogram, labels, ne, std::min(*n, kCells), clusters);
  return 0;
}

}  // namespace pageprep::pictures
