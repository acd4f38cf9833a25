// Region reshaping on the block grid; see RegionEdges.h.
#include "pictures/RegionEdges.h"

#include <algorithm>
#include <new>
#include <vector>

namespace pageprep::pictures {
namespace {

// A record can stay in the table after its blocks are gone, with a count of 0 or an inverted box.
// The steps below use this test to pass over such records.
inline bool has_box(const region_record& r) { return r.count > 0 && r.left <= r.right && r.top <= r.bottom; }
inline int64_t box_area(const region_record& r) {
  return r.right < r.left || r.bottom < r.top ? 0 : int64_t{r.right - r.left + 1} * (r.bottom - r.top + 1);
}
inline bool within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The cut search along lines (columns for a column cut, rows for a row
// cut); cell(line, across) is the grid value.
template <typename Cell>
int32_t find_cut(Cell cell, int32_t number, int32_t lo, int32_t hi, int32_t lo_across, int32_t hi_across,
                 const cut_arrays& a, int32_t area_limit, int32_t* found, int32_t* first_end, int32_t* second_start) {
  *found = 0;
  // c runs from lo + 1 to hi - 1 below, so a box of fewer than three lines has no place to try.
  if (!(lo + 1 < hi) || hi_across < lo_across) return -1;
  for (int32_t line = lo; line <= hi; ++line) {
    // A line without a block of the region keeps first = hi_across and last = lo_across, the
    // values that leave the running minima and maxima below unchanged.
    int32_t f = hi_across, l = lo_across;
    for (int32_t c = lo_across; c <= hi_across; ++c)
      if (cell(line, c) == number) {
        f = c;
        break;
      }
    for (int32_t c = hi_across; c >= lo_across; --c)
      if (cell(line, c) == number) {
        l = c;
        break;
      }
    a.first[line] = f;
    a.last[line] = l;
  }
  // Running extents of the region from lo up to each line, and in the next loop from each line to
  // hi. They give the tight box on either side of a cut without another look at the grid.
  for (int32_t line = lo; line <= hi; ++line) {
    a.min_from_start[line] = line == lo ? a.first[line] : std::min(a.min_from_start[line - 1], a.first[line]);
    a.max_from_start[line] = line == lo ? a.last[line] : std::max(a.max_from_start[line - 1], a.last[line]);
  }
  for (int32_t line = hi; line >= lo; --line) {
    a.min_from_end[line] = line == hi ? a.first[line] : std::min(a.min_from_end[line + 1], a.first[line]);
    a.max_from_end[line] = line == hi ? a.last[line] : std::max(a.max_from_end[line + 1], a.last[line]);
  }
  // span is one less than the box's width across, so span minus (max - min) is the number of
  // blocks across that a part's tighter box gives up.
  const int64_t span = hi_across - lo_across;
  int64_t best = area_limit;
  bool improved = false;
  for (int32_t c = lo + 1; c < hi;) {
    int64_t saving = (span - (a.max_from_start[c - 1] - a.min_from_start[c - 1])) * int64_t{c - lo};
    int32_t k = c;
    // Empty lines at the cut go to neither part and save their full width. In a box one block
    // across, an empty line has the same first and last as a full one, so the grid itself must be
    // asked.
    while (k < hi && a.first[k] == hi_across && a.last[k] == lo_across && cell(k, lo_across) != number) {
      saving += span + 1;
      ++k;
    }
    if (k < hi) saving += (span - (a.max_from_end[k] - a.min_from_end[k])) * int64_t{hi - k + 1};
    if (saving > best) {
      best = saving;
      *first_end = c - 1;
      *second_start = k;
      improved = true;
    }
    c = k + 1;
  }
  if (!improved || *first_end == 0) return -1;
  *found = 1;
  return static_cast<int32_t>(std::min<int64_t>(best, INT32_MAX));
}

}  // namespace

// Takes columns as the lines of the search. The two boxes come back tightened in height, but their
// counts are still those of r, so the caller must recount.
int32_t find_column_cut(const int32_t* grid, int32_t nbx, const region_record& r, const cut_arrays& columns,
                        int32_t area_limit, int32_t* found, region_record* left, region_record* right) {
  *left = *right = r;
  int32_t end = 0, start = 0;
  auto cell = [&](int32_t x, int32_t y) { return grid[int64_t{y} * nbx + x]; };
  const int32_t saving =
      find_cut(cell, r.number, r.left, r.right, r.top, r.bottom, columns, area_limit, found, &end, &start);
  if (saving < 0) return -1;
  left->right = end;
  left->top = columns.min_from_start[end], left->bottom = columns.max_from_start[end];
  right->left = start;
  right->top = columns.min_from_end[start], right->bottom = columns.max_from_end[start];
  return saving;
}

int32_t find_row_cut(const int32_t* grid, int32_t nbx, const region_record& r, const cut_arrays& rows,
                     int32_t area_limit, int32_t* found, region_record* upper, region_record* lower) {
  *upper = *lower = r;
  int32_t end = 0, start = 0;
  auto cell = [&](int32_t y, int32_t x) { return grid[int64_t{y} * nbx + x]; };
  const int32_t saving =
      find_cut(cell, r.number, r.top, r.bottom, r.left, r.right, rows, area_limit, found, &end, &start);
  if (saving < 0) return -1;
  upper->bottom = end;
  upper->left = rows.min_from_start[end], upper->right = rows.max_from_start[end];
  lower->top = start;
  lower->left = rows.min_from_end[start], lower->right = rows.max_from_end[start];
  return saving;
}

// Gives the blocks of region number inside box a new number and a record at the end of the table.
// Blocks of other regions in the box are left alone. Returns the new index, or -1 with grid and
// table unchanged when the table is full or the box holds no such block.
int32_t split_off_region(int32_t* grid, int32_t nbx, region_table* table, int32_t number, const region_record& box) {
  if (!(table->last < table->limit - 1) || table->last + 1 >= table->capacity) return -1;
  region_record part = box;
  part.number = table->numbers + 1;
  part.count = 0;
  for (int32_t y = part.top; y <= part.bottom; ++y)
    for (int32_t x = part.left; x <= part.right; ++x) {
      int32_t& v = grid[int64_t{y} * nbx + x];
      if (v == number) v = part.number;
    }
  count_region_blocks(grid, nbx, &part);
  if (part.count == 0) return -1;
  table->records[++table->last] = part;
  table->numbers = part.number;
  return table->last;
}

// Cuts one region until no cut saves more than area_limit or the table is full. The first part of
// each cut takes over the region's record and is tried again at once; the second becomes a new
// record at the back of the work list. Returns 1 when anything was cut.
int32_t split_region(int32_t* grid, int32_t nbx, region_table* table, int32_t index, int32_t area_limit,
                     const cut_arrays& rows, const cut_arrays& columns, int64_t* saved) {
  region_record* records = table->records;
  if (records[index].split_done) return 0;
  std::vector<int32_t> work{index};
  int32_t cut = 0;
  for (size_t pos = 0; pos < work.size();) {
    const int32_t e = work[pos];
    const region_record r = records[e];
    region_record left, right, upper, lower;
    int32_t found_h = 0, found_v = 0;
    const int32_t h = has_box(r) ? find_column_cut(grid, nbx, r, columns, area_limit, &found_h, &left, &right) : -1;
    const int32_t v = has_box(r) ? find_row_cut(grid, nbx, r, rows, area_limit, &found_v, &upper, &lower) : -1;
    if ((found_h == 0 && found_v == 0) || !(table->last < table->limit - 1)) {
      records[e].split_done = 1;
      ++pos;
      continue;
    }
    const bool by_column = h > v;
    region_record first = by_column ? left : upper;
    const region_record second = by_column ? right : lower;
    *saved += by_column ? h : v;
    count_region_blocks(grid, nbx, &first);
    records[e] = first;
    const int32_t added = split_off_region(grid, nbx, table, r.number, second);
    if (added >= 0 && work.size() < 1000) work.push_back(added);
    cut = 1;
  }
  return cut;
}

int32_t longest_gap_in_column(const int32_t* grid, int32_t nbx, int32_t number, int32_t x, int32_t top,
                              int32_t bottom) {
  int32_t best = 0, run = 0;
  for (int32_t y = top; y <= bottom; ++y) {
    // Blocks of other regions count as gap too. Region blocks at rows 0 and 5 of rows 0-7 leave
    // gaps of 4 and 2, so the result is 4.
    run = grid[int64_t{y} * nbx + x] == number ? 0 : run + 1;
    best = std::max(best, run);
  }
  return best;
}

int32_t longest_gap_in_row(const int32_t* grid, int32_t nbx, int32_t number, int32_t y, int32_t left,
                           int32_t right) {
  int32_t best = 0, run = 0;
  for (int32_t x = left; x <= right; ++x) {
    run = grid[int64_t{y} * nbx + x] == number ? 0 : run + 1;
    best = std::max(best, run);
  }
  return best;
}

// Cuts a region with a large hole, such as a frame, which no single straight cut makes smaller: it
// is split into four at the middle of the hole and each part is cut further. The result is kept
// only if it saves enough; otherwise the old state is put back. Returns 1 when kept.
int32_t cross_split_region(int32_t* grid, int32_t nbx, int32_t nby, region_table* table, int32_t index,
                           int32_t a_small, int32_t a_large, const cut_arrays& rows, const cut_arrays& columns,
                           int64_t* saved) {
  (void)nby;
  const region_record r = table->records[index];
  if (!has_box(r) || r.left == r.right || r.top == r.bottom) return 0;
  const int64_t empty = box_area(r) - r.count;
  const int64_t need = std::max<int64_t>(4 * int64_t{a_large}, 112);
  if (!(empty > need)) return 0;

  // The cut arrays serve as scratch for the gaps. split_region overwrites them further down, so
  // the centre must be worked out first.
  int32_t* gap_c = columns.first;
  int32_t* gap_r = rows.first;
  for (int32_t x = r.left; x <= r.right; ++x) gap_c[x] = longest_gap_in_column(grid, nbx, r.number, x, r.top, r.bottom);
  for (int32_t y = r.top; y <= r.bottom; ++y) gap_r[y] = longest_gap_in_row(grid, nbx, r.number, y, r.left, r.right);
  int32_t gc = -1, xc = r.left, gr = -1, yc = r.top;
  // The last column and row are not candidates. So xc < r.right, cx comes out below r.right as
  // well, and the quadrants to its right have at least one column; likewise for the rows.
  for (int32_t x = r.left; x < r.right; ++x)
    if (gap_c[x] > gc) gc = gap_c[x], xc = x;
  for (int32_t y = r.top; y < r.bottom; ++y)
    if (gap_r[y] > gr) gr = gap_r[y], yc = y;
  if (!(int64_t{gc} * gr > need)) return 0;

  // Columns whose gap comes within 2 of the longest still count as part of the hole: gc = 12
  // accepts gaps of 10 and more. cx is then midway between the first and last such column.
  const int32_t t = std::max(gc - 2, 2);
  int32_t l = xc, rt = xc, u = yc, d = yc;
  for (int32_t x = r.left; x <= xc; ++x)
    if (gap_c[x] >= t) {
      l = x;
      break;
    }
  for (int32_t x = r.right; x >= xc; --x)
    if (gap_c[x] >= t) {
      rt = x;
      break;
    }
  for (int32_t y = r.top; y <= yc; ++y)
    if (gap_r[y] >= t) {
      u = y;
      break;
    }
  for (int32_t y = r.bottom; y >= yc; --y)
    if (gap_r[y] >= t) {
      d = y;
      break;
    }
  const int32_t cx = (l + rt) / 2, cy = (u + d) / 2;
  if (table->last >= table->limit - 8) return 0;

  std::vector<region_record> kept_records;
  std::vector<int32_t> kept_rows;
  try {
    kept_records.assign(table->records, table->records + table->last + 1);
    kept_rows.assign(grid + int64_t{r.top} * nbx, grid + int64_t{r.bottom + 1} * nbx);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const int32_t kept_last = table->last, kept_numbers = table->numbers;

  int64_t gain = 0;
  const int32_t quads[4][4] = {{r.left, r.top, cx, cy},
                               {cx + 1, r.top, r.right, cy},
                               {r.left, cy + 1, cx, r.bottom},
                               {cx + 1, cy + 1, r.right, r.bottom}};
  bool first = true;
  for (const auto& q : quads) {
    region_record part = r;
    part.left = q[0], part.top = q[1], part.right = q[2], part.bottom = q[3];
    const int64_t area = box_area(part);
    count_region_blocks(grid, nbx, &part);
    // An empty quadrant needs no record and saves its whole area.
    if (part.count == 0) {
      gain += area;
      continue;
    }
    gain += area - box_area(part);
    if (first) {
      table->records[index] = part;
      first = false;
    } else {
      split_off_region(grid, nbx, table, r.number, part);
    }
  }
  const int32_t quadrant_last = table->last;
  // The parts are copies of r, whose split_done may be 1 and would make split_region return at
  // once.
  table->records[index].split_done = 0;
  for (int32_t i = kept_last + 1; i <= quadrant_last; ++i) table->records[i].split_done = 0;
  split_region(grid, nbx, table, index, a_small, rows, columns, &gain);
  for (int32_t i = kept_last + 1; i <= quadrant_last; ++i)
    split_region(grid, nbx, table, i, a_small, rows, columns, &gain);

  // Each record added must pay for itself with a_small blocks: three new ones at a_small = 2 need
  // a gain of 6.
  if (gain >= int64_t{table->last - kept_last} * a_small) {
    *saved += gain;
    return 1;
  }
  std::copy(kept_records.begin(), kept_records.end(), table->records);
  std::copy(kept_rows.begin(), kept_rows.end(), grid + int64_t{r.top} * nbx);
  table->last = kept_last;
  table->numbers = kept_numbers;
  return 0;
}

// The region with the higher index is absorbed by the lower one, which keeps its number, shape and
// colour counters. The last record then moves into the freed place, so an index held by the caller
// may afterwards name another region.
void merge_region_pair(int32_t* grid, int32_t nbx, region_table* table, int32_t a, int32_t b) {
  region_record* records = table->records;
  const int32_t keep = std::min(a, b), other = std::max(a, b);
  region_record& k = records[keep];
  const region_record o = records[other];
  for (int32_t y = o.top; y <= o.bottom; ++y)
    for (int32_t x = o.left; x <= o.right; ++x) {
      int32_t& v = grid[int64_t{y} * nbx + x];
      if (v == o.number) v = k.number;
    }
  if (has_box(o)) {
    if (has_box(k)) {
      k.left = std::min(k.left, o.left), k.top = std::min(k.top, o.top);
      k.right = std::max(k.right, o.right), k.bottom = std::max(k.bottom, o.bottom);
    } else {
      k.left = o.left, k.top = o.top, k.right = o.right, k.bottom = o.bottom;
    }
  }
  k.count += o.count;
  records[other] = records[table->last];
  --table->last;
}

// Gives the keeper the part of other that lies in its box, where other reaches in with its rows or
// its columns fully inside the keeper's. An overlap at a corner only is left alone. other may end
// with no blocks; its record stays in the table.
void clip_region_against(int32_t* grid, int32_t nbx, region_table* table, int32_t keeper, int32_t other) {
  region_record& k = table->records[keeper];
  region_record& o = table->records[other];
  // Moves o's blocks of the rectangle to k and recounts o inside its new box.
  auto move = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t moved = 0;
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) {
        int32_t& v = grid[int64_t{y} * nbx + x];
        if (v == o.number) v = k.number, ++moved;
      }
    k.count += moved;
  };
  for (int32_t check = 0; check < 4; ++check) {
    if (!has_box(o)) return;
    const bool rows_in = o.top >= k.top && o.bottom <= k.bottom;
    const bool cols_in = o.left >= k.left && o.right <= k.right;
    if (check == 0 && within(o.left, k.left, k.right) && rows_in) {
      // With k on columns 2-9 and o on 7-14, columns 7-9 go to k and o then starts at 10.
      move(o.left, o.top, std::min(k.right, o.right), o.bottom);
      o.left = k.right + 1;
    } else if (check == 1 && within(o.right, k.left, k.right) && rows_in) {
      move(std::max(k.left, o.left), o.top, o.right, o.bottom);
      o.right = k.left - 1;
    } else if (check == 2 && within(o.top, k.top, k.bottom) && cols_in) {
      move(o.left, o.top, o.right, std::min(k.bottom, o.bottom));
      o.top = k.bottom + 1;
    } else if (check == 3 && within(o.bottom, k.top, k.bottom) && cols_in) {
      move(o.left, std::max(k.top, o.top), o.right, o.bottom);
      o.bottom = k.top - 1;
    } else {
      continue;
    }
    count_region_blocks(grid, nbx, &o);
  }
}

// Each round merges the pair whose common box wastes the fewest blocks, as long as that is below
// area_limit. Every merge removes a record, so the rounds end.
void merge_close_regions(int32_t* grid, int32_t nbx, region_table* table, int32_t area_limit) {
  region_record* records = table->records;
  for (;;) {
    int64_t best = area_limit;
    int32_t bi = -1, bj = -1;
    for (int32_t i = table->first; i <= table->last; ++i) {
      if (!has_box(records[i])) continue;
      for (int32_t j = i + 1; j <= table->last; ++j) {
        if (!has_box(records[j])) continue;
        const region_record& a = records[i];
        const region_record& b = records[j];
        const int32_t ul = std::min(a.left, b.left), ut = std::min(a.top, b.top);
        const int32_t ur = std::max(a.right, b.right), ub = std::max(a.bottom, b.bottom);
        // Columns 0-3 and 5-9 over the same 5 rows waste 50 - 20 - 25 = 5 blocks. Overlapping
        // boxes can bring the value below 0.
        int64_t waste = int64_t{ur - ul + 1} * (ub - ut + 1) - box_area(a) - box_area(b);
        for (int32_t k = table->first; k <= table->last; ++k) {
          if (k == i || k == j || !has_box(records[k])) continue;
          const region_record& c = records[k];
          const int64_t kw = c.right - c.left + 1, kh = c.bottom - c.top + 1;
          const bool rows_in = c.top >= ut && c.bottom <= ub;
          const bool cols_in = c.left >= ul && c.right <= ur;
          // Space that a third region fills is not counted as waste. One wholly inside the common
          // box also earns area_limit, and the loop after the merge absorbs it.
          if (rows_in && cols_in)
            waste -= box_area(c) + area_limit;
          else if (within(c.left, ul, ur) && rows_in)
            waste -= kh * (ur - c.left + 1);
          else if (within(c.right, ul, ur) && rows_in)
            waste -= kh * (c.right - ul + 1);
          else if (within(c.top, ut, ub) && cols_in)
            waste -= kw * (ub - c.top + 1);
          else if (within(c.bottom, ut, ub) && cols_in)
            waste -= kw * (c.bottom - ut + 1);
        }
        if (waste < best) best = waste, bi = i, bj = j;
      }
    }
    if (bi < 0) return;
    merge_region_pair(grid, nbx, table, bi, bj);
    int32_t keep = bi;
    // Regions now inside the merged box join it as well. The box does not grow by this, so records
    // already passed need no second look. keep follows each merge, since the lower index survives.
    for (int32_t k = table->first; k <= table->last;) {
      const region_record& u = records[keep];
      const region_record& c = records[k];
      if (k != keep && has_box(c) && c.left >= u.left && c.right <= u.right && c.top >= u.top &&
          c.bottom <= u.bottom) {
        const int32_t removed = std::max(keep, k);
        merge_region_pair(grid, nbx, table, keep, k);
        keep = std::min(keep, k);
        if (removed == k) continue;  // the last record moved into place k
      }
      ++k;
    }
    for (int32_t k = table->last; k >= table->first; --k)
      if (k != keep) clip_region_against(grid, nbx, table, keep, k);
  }
}

// Works in stages: cut with the low limit a_small, cross split, merge close regions, cut again
// with a_large, and merge once more if that cut anything. Returns -1 before touching the grid when
// the scratch arrays cannot be allocated.
int32_t refine_region_edges(int32_t* grid, int32_t nbx, int32_t nby, region_table* table, int32_t a_small,
                            int32_t a_large) {
  if (table->last < table->first) return 0;
  std::vector<int32_t> store;
  try {
    store.assign(6 * (static_cast<size_t>(nbx) + nby), 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  int32_t* p = store.data();
  auto take = [&](int32_t size) {
    int32_t* q = p;
    p += size;
    return q;
  };
  cut_arrays columns{take(nbx), take(nbx), take(nbx), take(nbx), take(nbx), take(nbx)};
  cut_arrays rows{take(nby), take(nby), take(nby), take(nby), take(nby), take(nby)};
  region_record* records = table->records;
  int64_t saved = 0;
  for (int32_t i = table->first; i <= table->last; ++i) records[i].split_done = 0;
  for (int32_t i = table->first; i <= table->last; ++i)
    split_region(grid, nbx, table, i, a_small, rows, columns, &saved);
  // A kept cross split shrinks the region's box or adds records, so the
  // repeats end; the bound only guards the loop.
  const int64_t repeat_bound = int64_t{nbx} * nby + 1;
  int64_t repeats = 0;
  for (int32_t i = table->first; i <= table->last;) {
    if (cross_split_region(grid, nbx, nby, table, i, a_small, a_large, rows, columns, &saved) == 1 &&
        ++repeats < repeat_bound)
      continue;
    repeats = 0;
    ++i;
  }
  merge_close_regions(grid, nbx, table, a_large);
  // Merging gave regions new outlines, so the marks left by the first round of cuts no longer
  // hold.
  for (int32_t i = table->first; i <= table->last; ++i) records[i].split_done = 0;
  int32_t cut = 0;
  for (int32_t i = table->first; i <= table->last; ++i)
    cut |= split_region(grid, nbx, table, i, a_large, rows, columns, &saved);
  if (cut) merge_close_regions(grid, nbx, table, a_large);
  return 0;
}

}  // namespace pageprep::pictures
