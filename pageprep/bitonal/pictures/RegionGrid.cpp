// The region grid and the picture classification; see RegionGrid.h.
#include "pictures/RegionGrid.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "pictures/RegionEdges.h"

namespace pageprep::pictures {
namespace {

// Turns a grid of candidate blocks into numbered regions, decides which of them could be pictures,
// and marks those by negating their blocks. build_picture_region_grid drives the work: it thins
// the candidates, floods them into regions twice with label_block_regions, tallies the colour
// clusters of each region, discards plain ones, closes holes and hands the table to
// refine_region_edges. Grid and records are the shared state: a block holds its region's number,
// and the record with that number holds the box and the tallies. Index and number agree only
// straight after a grouping, because the drop functions move records, so later code compares
// blocks with the record's number. mark_picture_regions belongs after the build, whose table it
// reads.
inline int32_t box_width(const region_record& r) { return r.right - r.left + 1; }
inline int32_t box_height(const region_record& r) { return r.bottom - r.top + 1; }
inline int32_t shape_width(const region_record& r) { return r.shape_right - r.shape_left + 1; }
inline int32_t shape_height(const region_record& r) { return r.shape_bottom - r.shape_top + 1; }

// Counts of labels 0 .. n - 1 that are reset where they were raised.
class label_counter {
 public:
  // The extra entry at index n stays 0, so the value top() returns for an empty count can still be
  // used as an index.
  explicit label_counter(int32_t n) : counts_(static_cast<size_t>(n) + 1, 0), n_(n) {}
  void add(int32_t label) {
    // Labels outside 0 .. n - 1, such as the n that stands for no label, are ignored and so can
    // never win top().
    if (label < 0 || label >= n_) return;
    // A label enters touched_ only on its first count, which keeps the list free of duplicates and
    // lets clear() cost only as much as was counted.
    if (counts_[label]++ == 0) touched_.push_back(label);
  }
  int32_t operator[](int32_t label) const { return counts_[label]; }
  const std::vector<int32_t>& touched() const { return touched_; }
  void clear() {
    for (const int32_t l : touched_) counts_[l] = 0;
    touched_.clear();
  }
  // The first label of highest count, or n when nothing was counted.
  int32_t top() const {
    int32_t best = n_;
    for (const int32_t l : touched_)
      if (best == n_ || counts_[l] > counts_[best] || (counts_[l] == counts_[best] && l < best)) best = l;
    return best;
  }

 private:
  std::vector<int32_t> counts_;
  std::vector<int32_t> touched_;
  int32_t n_;
};

}  // namespace

int32_t block_colors_differ(int32_t a, int32_t b) {
  const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  // The lowest byte is left out of the comparison. A difference of exactly 8 still counts as
  // similar: 100 against 108 passes, 100 against 109 differs.
  for (const int shift : {24, 16, 8}) {
    const int32_t d = static_cast<int32_t>((ua >> shift) & 255) - static_cast<int32_t>((ub >> shift) & 255);
    if (d > 8 || d < -8) return 1;
  }
  return 0;
}

// Scans row by row and floods breadth-first from each cell below first_number, joining only cells
// that hold the seed's own value. Returns -1 when the queue cannot be allocated, with grid and
// outputs still untouched.
int32_t label_block_regions(int32_t* grid, int32_t width, int32_t height, int32_t stride, region_record* records,
                            int32_t capacity, int32_t first_number, int32_t* last_number, int32_t column_reach,
                            int32_t row_reach, int32_t min_width, int32_t min_height, int32_t min_blocks,
                            int32_t region_limit, int32_t* count) {
  std::vector<int32_t> queue;
  try {
    queue.resize(static_cast<size_t>(width) * height);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  int32_t number = first_number;
  int32_t kept = 0;
  bool stop = false;
  for (int32_t y = 0; y < height && !stop; ++y) {
    for (int32_t x = 0; x < width && !stop; ++x) {
      const int32_t seed = grid[int64_t{y} * stride + x];
      // Cells at or above first_number are either numbered already or excluded. kDroppedBlock has
      // to lie in that range too, or rejected cells would be seeded again.
      if (seed >= first_number) continue;
      if (number >= capacity) {
        stop = true;
        break;
      }
      region_record& r = records[number];
      r = region_record{};
      r.number = number;
      r.seed_value = seed;
      r.seed_x = x;
      r.seed_y = y;
      r.left = r.right = x;
      r.top = r.bottom = y;
      size_t head = 0, tail = 0;
      // Cells are renumbered when queued, not when taken out. Since number is never below
      // first_number and the seed is, no cell can enter twice, and width * height queue entries
      // are enough.
      grid[int64_t{y} * stride + x] = number;
      queue[tail++] = y * width + x;
      while (head < tail) {
        const int32_t cy = queue[head] / width, cx = queue[head] % width;
        ++head;
        r.left = std::min(r.left, cx), r.right = std::max(r.right, cx);
        r.top = std::min(r.top, cy), r.bottom = std::max(r.bottom, cy);
        // The reach is a window, not a path: with a reach of 2, blocks in columns 3 and 5 join
        // although column 4 is empty. Clamping keeps the window on the grid.
        const int32_t y0 = std::max(cy - row_reach, 0), y1 = std::min(cy + row_reach, height - 1);
        const int32_t x0 = std::max(cx - column_reach, 0), x1 = std::min(cx + column_reach, width - 1);
        for (int32_t yy = y0; yy <= y1; ++yy)
          for (int32_t xx = x0; xx <= x1; ++xx) {
            int32_t& v = grid[int64_t{yy} * stride + xx];
            if (v != seed) continue;
            v = number;
            queue[tail++] = yy * width + xx;
          }
      }
      r.count = static_cast<int32_t>(tail);
      // The block count is a hard minimum, while the box needs to reach only one of the two
      // lengths, so a long thin region is kept here.
      const bool keep = number < 0x7FFFFFFD && r.count >= min_blocks &&
                        (box_width(r) >= min_width || box_height(r) >= min_height);
      if (keep) {
        ++kept;
        ++number;
        if (kept > region_limit) stop = true;
      } else {
        // The number is not advanced after a rejection, so these cells must lose it before the
        // next region takes the same number and overwrites the record.
        for (int32_t yy = r.top; yy <= r.bottom; ++yy)
          for (int32_t xx = r.left; xx <= r.right; ++xx) {
            int32_t& v = grid[int64_t{yy} * stride + xx];
            if (v == number) v = kDroppedBlock;
          }
      }
    }
  }
  *last_number = number - 1;
  *count = kept;
  return 0;
}

// Adds one cluster to exactly one of the four tallies. Dark and light are tested before the
// spread, so (60, 0, 0) counts as dark although its channels lie 60 apart.
void classify_region_color(int32_t c2, int32_t c1, int32_t c0, bool dominant, region_record* record) {
  if (dominant) record->holds_dominant = 1;
  if (c2 <= 60 && c1 <= 60 && c0 <= 60) {
    ++record->dark;
  } else if (c2 >= 224 && c1 >= 224 && c0 >= 224) {
    ++record->light;
  } else {
    const int32_t spread = std::max({c2, c1, c0}) - std::min({c2, c1, c0});
    // Between those extremes the spread decides: (120, 130, 136) spreads 16 and is grey, (120,
    // 130, 137) spreads 17 and is coloured.
    if (spread <= 16) {
      ++record->grey;
    } else {
      ++record->coloured;
      if (!dominant) record->foreign_colour = 1;
    }
  }
}

void count_region_blocks(const int32_t* grid, int32_t stride, region_record* r) {
  // The new bounds start at the opposite sides of the old box, so the first block found pulls all
  // four into place. The box can only shrink: blocks of this number outside it are not seen.
  int32_t n = 0, l = r->right, t = r->bottom, rt = r->left, b = r->top;
  for (int32_t y = r->top; y <= r->bottom; ++y)
    for (int32_t x = r->left; x <= r->right; ++x)
      if (grid[int64_t{y} * stride + x] == r->number) {
        ++n;
        l = std::min(l, x), rt = std::max(rt, x), t = std::min(t, y), b = std::max(b, y);
      }
  r->count = n;
  if (n == 0) {
    // Right and bottom fall one short of left and top, giving width and height 0, so loops over
    // the box do nothing.
    r->right = r->left - 1;
    r->bottom = r->top - 1;
  } else {
    r->left = l, r->top = t, r->right = rt, r->bottom = b;
  }
}

void drop_small_regions(region_record* records, int32_t first, int32_t* last) {
  // Kept records move down in their old order. From here on a record's index may be lower than its
  // number.
  int32_t to = first;
  for (int32_t i = first; i <= *last; ++i)
    if (box_width(records[i]) >= 4 && box_height(records[i]) >= 4) records[to++] = records[i];
  *last = to - 1;
}

// Works on the shape fields, not the current box, so a box changed by count_region_blocks does not
// alter the verdict.
int32_t picture_kind(const region_record& r) {
  const int32_t w = shape_width(r), h = shape_height(r);
  if (w < 4 || h < 4) return 0;
  const int32_t big = std::max(w, h) > 20 ? 1 : 0;
  // Integer division: 15 x 8 blocks give ratio 1, 16 x 8 give 2.
  const int32_t ratio = std::max(w, h) / std::min(w, h);
  const int32_t s = r.light + r.dark + r.grey + r.coloured;
  const int32_t d = r.holds_dominant ? 1 : 0;
  // Longer shapes need more clusters. For 30 x 10 blocks big is 1 and ratio 3, so with a dominant
  // colour s must reach 1 - 1 + 3 + 3 = 6; the grey test below also asks for 3 - 1 + 4 = 6.
  if (s >= d - big + ratio + 3 && (r.coloured > 1 || (r.coloured == 1 && r.foreign_colour))) return 1;
  if (s >= ratio - big + 4 && r.grey >= 1) return 2;
  return 0;
}

void drop_plain_regions(region_record* records, int32_t first, int32_t* last) {
  int32_t i = first;
  while (i <= *last) {
    const region_record& r = records[i];
    if (shape_width(r) < 4 || shape_height(r) < 4 || picture_kind(r) != 0) {
      ++i;
      continue;
    }
    // The last record fills the gap and i stays put, so the moved record is tested next. The order
    // of the records is not kept, and the dropped region's blocks keep their number in the grid.
    records[i] = records[*last];
    --*last;
  }
}

// Each region is handled on copies the size of its box, and the result is written back to the
// grid. A return of -1 can leave earlier regions already closed and the records not yet recounted.
int32_t close_region_holes(int32_t* grid, int32_t nbx, int32_t nby, int32_t a_large, region_record* records,
                           int32_t first, int32_t* last) {
  const int32_t limit = static_cast<int32_t>(int64_t{nbx} * nby / 4);
  for (int32_t i = first; i <= *last; ++i) {
    region_record& r = records[i];
    const int32_t bw = box_width(r), bh = box_height(r);
    if (bw <= 0 || bh <= 0) continue;
    const size_t area = static_cast<size_t>(bw) * bh;
    std::vector<uint8_t> mark, grown;
    std::vector<int32_t> holes_grid;
    std::vector<region_record> holes;
    try {
      mark.assign(area, 0);
      grown.assign(area, 0);
      holes_grid.assign(area, 0);
      // Holes are numbered from 1 and a single cell is enough for one, so there can be at most as
      // many as the box has cells; the spare entries keep the numbers below the capacity.
      holes.resize(area + 3);
    } catch (const std::bad_alloc&) {
      return -1;
    }
    auto g = [&](int32_t x, int32_t y) -> int32_t& { return grid[int64_t{r.top + y} * nbx + r.left + x]; };
    for (int32_t y = 0; y < bh; ++y)
      for (int32_t x = 0; x < bw; ++x) mark[size_t(y) * bw + x] = g(x, y) == r.number;
    // Closing: dilate, then erode, both with the 3 x 3 neighbourhood inside the box.
    for (int32_t pass = 0; pass < 2; ++pass) {
      // The first pass reads mark and fills grown, the second reads grown and refills mark. A
      // one-block gap between two region blocks is filled by the first pass and survives the
      // second. Cells beyond the box are skipped rather than taken as empty, so the box's sides do
      // not wear the region away.
      const std::vector<uint8_t>& from = pass == 0 ? mark : grown;
      std::vector<uint8_t>& to = pass == 0 ? grown : mark;
      for (int32_t y = 0; y < bh; ++y)
        for (int32_t x = 0; x < bw; ++x) {
          bool any = false, all = true;
          for (int32_t yy = std::max(y - 1, 0); yy <= std::min(y + 1, bh - 1); ++yy)
            for (int32_t xx = std::max(x - 1, 0); xx <= std::min(x + 1, bw - 1); ++xx) {
              const bool m = from[size_t(yy) * bw + xx] != 0;
              any |= m;
              all &= m;
            }
          to[size_t(y) * bw + x] = pass == 0 ? any : all;
        }
    }
    for (int32_t y = 0; y < bh; ++y)
      for (int32_t x = 0; x < bw; ++x) {
        const bool m = mark[size_t(y) * bw + x] != 0;
        // The closed shape is written whatever the block held before, so a region can take blocks
        // from another whose box overlaps its own.
        if (m) g(x, y) = r.number;
        // Region cells get a value far above the first number, so the grouping passes over them
        // and floods only the zeros.
        holes_grid[size_t(y) * bw + x] = m ? 0x7FFFFFFF : 0;
      }
    int32_t last_hole = 0, count = 0;
    // Both reaches are 1, so empty cells that meet only at a corner belong to the same hole. Cells
    // left over once the region limit stops the grouping keep 0 and are not filled.
    if (label_block_regions(holes_grid.data(), bw, bh, bw, holes.data(), static_cast<int32_t>(holes.size()), 1,
                            &last_hole, 1, 1, 1, 1, 1, limit, &count) < 0)
      return -1;
    for (int32_t k = 1; k <= last_hole; ++k) {
      const region_record& h = holes[k];
      // An area that reaches a side of the box is open to the outside and is no hole. With a_large
      // = 50 a hole of 49 blocks is filled and one of 50 stays.
      if (h.left == 0 || h.top == 0 || h.right == bw - 1 || h.bottom == bh - 1 || h.count >= a_large) continue;
      for (int32_t y = h.top; y <= h.bottom; ++y)
        for (int32_t x = h.left; x <= h.right; ++x)
          if (holes_grid[size_t(y) * bw + x] == k) g(x, y) = r.number;
    }
  }
  // The recount waits until all regions are closed, because a later region may have taken blocks
  // from an earlier one. Regions left without blocks are then removed.
  for (int32_t i = first; i <= *last; ++i) count_region_blocks(grid, nbx, &records[i]);
  int32_t i = first;
  while (i <= *last) {
    if (records[i].count > 0) {
      ++i;
      continue;
    }
    records[i] = records[*last];
    --*last;
  }
  return 0;
}

int32_t build_picture_region_grid(int32_t nbx, int32_t nby, int32_t ns, const int32_t slot_flags[kDominantSlots],
                                  int32_t n, int32_t* grid, const int32_t* means, const color_cluster* clusters,
                                  const int32_t* first_labels, const int32_t* second_labels, int32_t a_small,
                                  int32_t a_large, region_table* table, const int32_t* background,
                                  int32_t background_count) {
  const int64_t nblocks = int64_t{nbx} * nby;
  const int32_t limit = static_cast<int32_t>(nblocks / 4);
  auto at = [&](int32_t x, int32_t y) -> int32_t& { return grid[int64_t{y} * nbx + x]; };
  // The table reads as empty until the grouping and closing have succeeded, so a return of -1
  // before that leaves no half-built regions listed.
  table->last = table->first - 1;

  // 1. Strip candidates that continue an even-coloured non-candidate area.
  int64_t candidates = 0;
  for (int64_t i = 0; i < nblocks; ++i) candidates += grid[i] == 1;
  if (candidates > nblocks * 50 / 100) {
    static constexpr int32_t kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                              {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    for (bool changed = true; changed;) {
      changed = false;
      // Border blocks are left out so that all eight neighbours exist. A stripped block counts as
      // a non-candidate at once, so the row below can already continue from it in the same sweep.
      for (int32_t y = 1; y + 1 < nby; ++y)
        for (int32_t x = 1; x + 1 < nbx; ++x) {
          if (at(x, y) != 1) continue;
          bool strip = false;
          for (const auto& d : kAround) {
            const int32_t v = at(x + d[0], y + d[1]);
            if (v != 1 && block_colors_differ(means[int64_t{y} * nbx + x],
                                              means[int64_t{y + d[1]} * nbx + x + d[0]]) == 0) {
              strip = true;
              break;
            }
          }
          if (!strip) continue;
          at(x, y) = kNotCandidate;
          changed = true;
          break;
        }
    }
  }

  // 2. Candidates of one background colour.
  std::vector<uint8_t> is_background;
  std::vector<uint8_t> is_border;
  try {
    is_background.assign(static_cast<size_t>(n) + 1, 0);
    is_border.assign(static_cast<size_t>(n) + 1, 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Entries outside 0 .. n - 1 are skipped, as they would index past the flags.
  for (int32_t i = 0; i < background_count; ++i)
    if (background[i] >= 0 && background[i] < n) is_background[background[i]] = 1;
  // A second label of n means none, so a block showing a background colour together with a second
  // labelled colour remains a candidate.
  for (int64_t i = 0; i < nblocks; ++i)
    if (grid[i] == 1 && first_labels[i] >= 0 && first_labels[i] < n && is_background[first_labels[i]] &&
        second_labels[i] == n)
      grid[i] = kNotCandidate;

  // 3. First grouping.
  region_record* records = table->records;
  int32_t last = 0, count = 0;
  if (label_block_regions(grid, nbx, nby, nbx, records, table->capacity, 2, &last, 2, 2, 4, 4, 8, limit, &count) <
      0)
    return -1;
  try {
    label_counter labels(n);
    // Regions of more than 1000 blocks give up their one-colour majority.
    for (int32_t i = 2; i <= last; ++i) {
      // No record has been moved since the grouping, so index and number still agree here.
      const region_record& r = records[i];
      if (r.count <= 1000) continue;
      for (int32_t y = r.top; y <= r.bottom; ++y)
        for (int32_t x = r.left; x <= r.right; ++x)
          if (at(x, y) == r.number) labels.add(first_labels[int64_t{y} * nbx + x]);
      const int32_t top = labels.top();
      // With 1500 blocks the top label must hold more than 1050. The test for n comes first
      // because n means that no block had a usable label.
      if (top != n && labels[top] > 0.7 * r.count) {
        for (int32_t y = r.top; y <= r.bottom; ++y)
          for (int32_t x = r.left; x <= r.right; ++x)
            if (at(x, y) == r.number && first_labels[int64_t{y} * nbx + x] == top) at(x, y) = kNotCandidate;
      }
      labels.clear();
    }
    // A region widens over the free blocks inside its box that are not of
    // the colours around it.
    label_counter above(n), below(n), left(n), right(n);
    for (int32_t i = 2; i <= last; ++i) {
      const region_record& r = records[i];
      const int32_t bw = box_width(r), bh = box_height(r);
      // A box above nine tenths of the page in both directions is left alone; one that is wide but
      // low is still widened.
      if (bw > nbx * 9 / 10 && bh > nby * 9 / 10) continue;
      // At the page's edge the clamped line is the region's own outermost row or column, so its
      // colours stand in for the surroundings.
      const int32_t ya = std::max(r.top - 1, 0), yb = std::min(r.bottom + 1, nby - 1);
      const int32_t xl = std::max(r.left - 1, 0), xr = std::min(r.right + 1, nbx - 1);
      for (int32_t x = r.left; x <= r.right; ++x) {
        above.add(first_labels[int64_t{ya} * nbx + x]);
        below.add(first_labels[int64_t{yb} * nbx + x]);
      }
      for (int32_t y = r.top; y <= r.bottom; ++y) {
        left.add(first_labels[int64_t{y} * nbx + xl]);
        right.add(first_labels[int64_t{y} * nbx + xr]);
      }
      int32_t borders = 0;
      std::vector<int32_t> marked;
      // A label must hold more than half of a side, so each side can add at most one. The
      // is_border check keeps a label found on two sides from being counted twice.
      auto mark_line = [&](const label_counter& c, int32_t need) {
        for (const int32_t l : c.touched())
          if (c[l] > need && !is_border[l]) is_border[l] = 1, ++borders, marked.push_back(l);
      };
      mark_line(above, bw * 50 / 100);
      mark_line(below, bw * 50 / 100);
      mark_line(left, bh * 50 / 100);
      mark_line(right, bh * 50 / 100);
      if (borders < n) {
        for (int32_t y = r.top; y <= r.bottom; ++y)
          for (int32_t x = r.left; x <= r.right; ++x) {
            const int32_t l = first_labels[int64_t{y} * nbx + x];
            // Blocks without a valid label are taken in as well. They get 1 rather than the
            // region's number because everything is regrouped afterwards.
            if (at(x, y) == kNotCandidate && !(l >= 0 && l < n && is_border[l])) at(x, y) = 1;
          }
      }
      // The flags are shared by all regions, so only those set for this one are cleared before the
      // next begins.
      for (const int32_t l : marked) is_border[l] = 0;
      above.clear(), below.clear(), left.clear(), right.clear();
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }

  // 4. Regroup everything that is not free, after thinning the grid's border.
  for (int64_t i = 0; i < nblocks; ++i)
    if (grid[i] != kNotCandidate) grid[i] = 1;
  // A block in an outer column stays only if its inner neighbour is occupied; otherwise it would
  // hang on the page's edge and stretch a region's box.
  if (nbx > 1)
    for (int32_t y = 0; y < nby; ++y) {
      if (at(0, y) == 1 && at(1, y) == kNotCandidate) at(0, y) = kNotCandidate;
      if (at(nbx - 1, y) == 1 && at(nbx - 2, y) == kNotCandidate) at(nbx - 1, y) = kNotCandidate;
    }
  if (nby > 1)
    for (int32_t x = 0; x < nbx; ++x) {
      // The rows follow the columns, so a block freed in an outer column of the second or
      // second-last row also frees the corner next to it.
      if (at(x, 1) == kNotCandidate) at(x, 0) = kNotCandidate;
      if (at(x, nby - 2) == kNotCandidate) at(x, nby - 1) = kNotCandidate;
    }
  // Blocks dropped by the first grouping were set back to 1 as well and get a second chance here.
  // With a reach of 1 only touching blocks join, so regions bridged over a gap before may now come
  // apart.
  if (label_block_regions(grid, nbx, nby, nbx, records, table->capacity, 2, &last, 1, 1, 4, 4, 8, limit, &count) <
      0)
    return -1;
  // Taken before any record is dropped: the blocks of dropped regions keep their numbers, and a
  // region created later must not reuse one of them.
  table->numbers = last;
  drop_small_regions(records, 2, &last);

  try {
    label_counter labels(n);
    for (int32_t i = 2; i <= last; ++i) {
      region_record& r = records[i];
      // Fixes the shape as grouped, for picture_kind; closing holes afterwards changes only the
      // working box and count.
      r.shape_count = r.count;
      r.shape_left = r.left, r.shape_top = r.top, r.shape_right = r.right, r.shape_bottom = r.bottom;
      r.number_copy = r.number;
      r.light = r.dark = r.grey = r.coloured = 0;
      r.holds_dominant = r.foreign_colour = 0;
      for (int32_t y = r.top; y <= r.bottom; ++y)
        for (int32_t x = r.left; x <= r.right; ++x)
          if (at(x, y) == r.number) labels.add(first_labels[int64_t{y} * nbx + x]);
      // Each label is listed once however many blocks carry it, so the tallies count clusters, not
      // blocks.
      std::vector<int32_t> present = labels.touched();
      std::sort(present.begin(), present.end());
      for (const int32_t l : present) {
        const color_cluster& c = clusters[l];
        // Both bounds are tested before slot_flags is read, since labels can run past its
        // kDominantSlots entries.
        const bool dominant = l < ns && l < kDominantSlots && slot_flags[l] == 1;
        classify_region_color(c.level2, c.level1, c.level0, dominant, &r);
      }
      labels.clear();
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Plain regions go before the closing, so they cannot claim blocks of the regions that remain.
  drop_plain_regions(records, 2, &last);
  if (close_region_holes(grid, nbx, nby, a_large, records, 2, &last) < 0) return -1;
  // The refinement reads its regions from the table, so the final index must be stored before the
  // call.
  table->last = last;
  return refine_region_edges(grid, nbx, nby, table, a_small, a_large);
}

// The picture test is repeated on the refined table. Blocks of regions that fail it keep their
// positive number, so the sign alone tells the two apart.
void mark_picture_regions(int32_t nbx, const region_table& table, int32_t* grid) {
  for (int32_t i = table.first; i <= table.last; ++i) {
    const region_record& r = table.records[i];
    if (picture_kind(r) == 0) continue;
    for (int32_t y = r.top; y <= r.bottom; ++y)
      for (int32_t x = r.left; x <= r.right; ++x) {
        int32_t& v = grid[int64_t{y} * nbx + x];
        // Boxes may overlap, so only blocks with this region's number are negated; an already
        // negated block no longer matches and is not flipped back.
        if (v == r.number) v = -r.number;
      }
  }
}

}  // namespace pageprep::pictures
