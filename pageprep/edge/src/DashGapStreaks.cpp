// The dash-and-gap pass of the streak search on 1-bit pages: dashed thin
// lines (type 3) and light lines inside dark bands (type 0), the lines a
// dirty sensor leaves that the line pass does not see because they are
// broken along their length. See BitonalStreaks.h.
#include <algorithm>
#include <vector>

#include "pageprep/BitonalStreaks.h"

namespace {

bool black(const image_record& r, int32_t x, int32_t y) {
  return ((r.rows[y][x >> 3] >> (7 - (x & 7))) & 1) == 0;
}

struct DashGapCounts {
  int64_t black = 0;
  int64_t dash = 0;      // total length of counted thin dashes
  int64_t gap = 0;       // total length of counted light gaps
  int32_t enclosed = 0;  // gaps with a black pixel at both ends
  int32_t open = 0;      // gaps open at one end
};

// Counts one segment [s, e) of page column x (1 <= x <= width - 2).
void count_segment(const image_record& r, int32_t x, int32_t s, int32_t e, int32_t max_dash, DashGapCounts* n) {
  const int64_t max_gap = int64_t{e} - s - 1;
  int64_t dash = 0, gap = 0;
  bool in_dash = false, in_gap = false, gap_after_black = false;
  // A gap that ends on a black pixel is enclosed when a black pixel also
  // comes before it, else open; one that ends otherwise (a neighbour turns
  // white, or the segment ends) is open when a black pixel comes before it.
  auto end_gap = [&](bool at_black) {
    if (gap >= 3) {
      if (at_black) {
        ++(gap_after_black ? n->enclosed : n->open);
      } else if (gap_after_black) {
        ++n->open;
      }
    }
    if (gap >= 3 && gap <= max_gap) n->gap += gap;
    gap = 0;
    in_gap = false;
  };
  for (int32_t y = std::max(1, s); y < e; ++y) {
    const bool p = black(r, x, y), left = black(r, x - 1, y), right = black(r, x + 1, y);
    if (p) ++n->black;
    // Thin dashes: black with both neighbours white, begun after a row that
    // is white across, counted when they end on such a row.
    if (in_dash) {
      if (p && !left && !right) {
        ++dash;
      } else {
        if (!p && !left && !right && dash >= 4 && dash <= max_dash) n->dash += dash;
        in_dash = false;
        dash = 0;
      }
    }
    if (!in_dash && p && !left && !right && !black(r, x, y - 1) && !black(r, x - 1, y - 1) &&
        !black(r, x + 1, y - 1)) {
      in_dash = true;
      dash = 1;
    }
    // Light gaps: white with both neighbours black.
    if (in_gap) {
      if (!p && left && right) {
        ++gap;
        continue;
      }
      end_gap(p);
    }
    if (!p && left && right) {
      in_gap = true;
      gap = 1;
      gap_after_black = black(r, x, y - 1);
    }
  }
  if (in_gap) end_gap(false);
}

int32_t gap_class(const DashGapCounts& n) {
  if (n.black > 15 && n.gap < n.black) return 0;
  if (n.gap > 10 && n.gap >= n.black) return 4;
  if (n.gap > 0 && n.gap >= n.black) return 3;
  return n.black == 0 ? 2 : 1;
}

bool gap_test(const int32_t classes[7], int64_t total, int32_t enclosed, int32_t open) {
  int32_t strong = 0, clear = 0;
  for (int k = 0; k < 7; ++k) strong += classes[k] >= 3, clear += classes[k] == 0;
  return total >= 35 && (total >= 50 || enclosed + open >= 2) && strong >= 1 &&
         (clear < 2 || (strong >= 2 && clear < 3));
}

}  // namespace

void find_dash_gap_streaks(const image_record& r, const uint8_t* candidates, int32_t capacity, streak_entry* entries,
                           int32_t* count) {
  const int32_t W = r.width, H = r.height;
  if (W < 3 || H < 2 || *count >= capacity) return;
  std::vector<uint8_t> listed(static_cast<size_t>(W), 0);
  for (int32_t i = 0; i < *count; ++i) {
    if (entries[i].position >= 0 && entries[i].position < W) listed[static_cast<size_t>(entries[i].position)] = 1;
  }
  const int32_t max_dash = std::max(0, r.y_dpi) / 4 - 1;
  for (int32_t x = 1; x <= W - 2 && *count < capacity; ++x) {
    if (listed[static_cast<size_t>(x)] != 0 || (candidates != nullptr && candidates[x] == 0)) continue;
    int32_t dash[7], gap[7], dash_sum = 0, gap_sum = 0, strong_dashes = 0, enclosed = 0, open = 0;
    int64_t gap_total = 0;
    for (int k = 0; k < 7; ++k) {
      const int32_t s = static_cast<int32_t>(int64_t{k} * H / 7), e = static_cast<int32_t>(int64_t{k + 1} * H / 7);
      DashGapCounts n;
      count_segment(r, x, s, e, max_dash, &n);
      dash[k] = n.dash < 10 ? 0 : 4;
      gap[k] = gap_class(n);
      dash_sum += dash[k];
      gap_sum += gap[k];
      strong_dashes += dash[k] == 4;
      gap_total += n.gap;
      enclosed += n.enclosed;
      open += n.open;
    }
    if (strong_dashes >= 2) entries[(*count)++] = {x, 3, dash_sum};
    if (*count < capacity && gap_test(gap, gap_total, enclosed, open)) entries[(*count)++] = {x, 0, gap_sum};
  }
}
