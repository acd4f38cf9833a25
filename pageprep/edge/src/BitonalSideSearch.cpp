// The page's sides on a 1-bit image; see BitonalSideSearch.h.
#include "pageprep/BitonalSideSearch.h"
#include "pageprep/SideSearchStages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "pageprep/BitonalUtils.h"
#include "pageprep/NumericConstants.h"
#include "pageprep/NumericGeometry.h"

namespace bitonal {
namespace {

// Table entries are positions 0..7, so 255 cannot be mistaken for one.
constexpr uint8_t kNone = 255;
constexpr double kFar = 100000.0;
// The tags are compared by size as well as for equality: below 0 is dropped, from kBend up a point
// can support a side, and from kStraight up it counts towards the side's extent. A new tag must
// keep this order.
constexpr int32_t kBorder = 2;
constexpr int32_t kBend = 3;
constexpr int32_t kStraight = 11;
constexpr int32_t kBeyond = 21;
constexpr int32_t kRemoved = -1;

// The tables depend on a run length only through its class: below 1 (every
// pair matches at once), 1 .. 16 (runs that fit in a byte pair) or above 16
// (no pair holds such a run). A pair of classes has one table, built on its
// first use and then only read, so that concurrent searches share it.
constexpr int32_t kLongestRun = 16;
constexpr int32_t kRunClasses = kLongestRun + 2;
constexpr size_t kRunTablePairs = static_cast<size_t>(kRunClasses) * kRunClasses;

// Maps -5 to class 0 and 40 to class 17, so that any run length is a valid table index.
int32_t run_class(int32_t run) { return std::clamp(run, 0, kLongestRun + 1); }

// The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 shifted right by 5. There is
// no bounds check.
inline int32_t pixel(const image_record& image, int32_t x, int32_t y) {
  return (image.rows[y][x >> 3] >> (7 - (x & 7))) & 1;
}

// A missing streak array, or a column outside the image, counts as no streak.
bool streak_at(const int32_t* streaks, int32_t width, int32_t x) {
  return streaks != nullptr && x >= 0 && x < width && streaks[x] == 1;
}

// Sides are numbered 0 left, 1 right, 2 top, 3 bottom throughout. The tests side < 2, the
// intercept arrays and kSentinel all depend on this order.
edge_point_list* side_list(page_edge_state* edges, int side) {
  edge_point_list* lists[4] = {&edges->left, &edges->right, &edges->top, &edges->bottom};
  return lists[side];
}
const edge_point_list* side_list(const page_edge_state& edges, int side) {
  const edge_point_list* lists[4] = {&edges.left, &edges.right, &edges.top, &edges.bottom};
  return lists[side];
}

double intercept_of(const rect_fit& r, int side) {
  const double v[4] = {r.left, r.right, r.top, r.bottom};
  return v[side];
}
void set_intercept(rect_fit* r, int side, double value) {
  double* v[4] = {&r->left, &r->right, &r->top, &r->bottom};
  *v[side] = value;
}
// A side without a line is placed far outside the image, in its own outward direction, so that
// comparisons against it do not cut off points.
const double kSentinel[4] = {-kFar, kFar, -kFar, kFar};

// Left and right sides: x + a y; top and bottom: y - a x.
double side_value(int side, double a, const fit_point& p) { return side < 2 ? p.x + a * p.y : p.y - a * p.x; }
// Measured along x for the left and right sides and along y for the other two, not at right angles
// to the line.
double residual(int side, const rect_fit& r, const fit_point& p) {
  return std::fabs(side_value(side, r.slope, p) - intercept_of(r, side));
}

// These are means, not sums: fit_page_rect takes the covariance as mxy - mx * my.
struct Moments {
  double mx = 0, my = 0, mxy = 0, mxx = 0, myy = 0;
  int32_t n = 0;
};

}  // namespace

/*---------------------------------------------------------------------*
 *                              Run tables                             *
 *---------------------------------------------------------------------*/

namespace {

// For each byte pair, start holds the first pixel in 0..7 where a run of n wanted pixels begins,
// and end the last pixel in 8..15 where one finishes, stored less 8. Index c is 0 for a black
// background and 1 for a white one.
void fill_run_tables(int32_t black_run, int32_t white_run, bitonal_run_tables* t) {
  build_black_count_table(t->black_count);
  const int32_t runs[2] = {black_run, white_run};
  for (int c = 0; c < 2; ++c) {
    const int32_t n = runs[c];
    // The range check keeps the shift below the width of the type. Class 17 gets an empty mask,
    // and run_from then refuses it by length.
    const uint32_t ones = n >= 1 && n <= kLongestRun ? (1u << n) - 1u : 0u;
    for (uint32_t bits = 0; bits < 65536; ++bits) {
      const uint32_t b0 = bits >> 8, b1 = bits & 0xFF;
      // A run of length 0 matches at once: at the first pixel coming from the left, at the last
      // coming from the right.
      if (n < 1) {
        t->start[c][b0][b1] = 0;
        t->end[c][b0][b1] = 7;
        continue;
      }
      // Bit 15 - p is pixel p; the wanted pixels differ from the background.
      const uint32_t wanted = (c == 0 ? bits : ~bits) & 0xFFFFu;
      // With n = 4 and first = 6 the run covers pixels 6..9, which are bits 9..6, hence the shift
      // by 16 - 6 - 4 = 6.
      auto run_from = [&](int first) {
        return n <= kLongestRun && first >= 0 && first + n <= 16 && ((wanted >> (16 - first - n)) & ones) == ones;
      };
      uint8_t start = kNone, end = kNone;
      // Starts in the second byte are left out because the next pair begins with that byte and
      // will find them. The loop below omits ends in the first byte for the same reason, walking
      // the other way.
      for (int p = 0; p <= 7 && start == kNone; ++p) {
        if (run_from(p)) start = static_cast<uint8_t>(p);
      }
      for (int q = 15; q >= 8 && end == kNone; --q) {
        if (run_from(q - n + 1)) end = static_cast<uint8_t>(q - 8);
      }
      t->start[c][b0][b1] = start;
      t->end[c][b0][b1] = end;
    }
  }
}

}  // namespace

// The returned reference stays valid for later calls, because a table is not replaced once stored.
// Lengths of one class, such as 17 and 40, share a table.
const bitonal_run_tables& bitonal_run_tables_for(int32_t black_run, int32_t white_run) {
  // Built once per pair of run-length classes, 256 KB each, kept for the
  // life of the process; std::call_once makes a concurrent first use wait.
  static std::array<std::once_flag, kRunTablePairs> built;
  static std::array<std::unique_ptr<bitonal_run_tables>, kRunTablePairs> tables;
  const int32_t black = run_class(black_run), white = run_class(white_run);
  const size_t pair = static_cast<size_t>(black) * kRunClasses + static_cast<size_t>(white);
  // If the allocation throws, the flag stays unset and the next call tries again. The table is
  // stored after it has been filled.
  std::call_once(built[pair], [&] {
    auto made = std::make_unique<bitonal_run_tables>();
    fill_run_tables(black, white, made.get());
    tables[pair] = std::move(made);
  });
  return *tables[pair];
}

// Any nonzero colour selects the white-background tables, so both 1 and 255 may be passed.
uint8_t run_start(const bitonal_run_tables& tables, int32_t colour, uint8_t b0, uint8_t b1) {
  return tables.start[colour != 0][b0][b1];
}
uint8_t run_end(const bitonal_run_tables& tables, int32_t colour, uint8_t b0, uint8_t b1) {
  return tables.end[colour != 0][b0][b1];
}

/*---------------------------------------------------------------------*
 *                        Row and column tracing                       *
 *---------------------------------------------------------------------*/

void trace_bitonal_row_edges(const bitonal_run_tables& tables, const page_detect_settings& settings,
                             const image_record& image, uint8_t background, const int32_t* streak_columns, int32_t y,
                             int32_t* left_edge, int32_t* right_edge) {
  // An entry of -1 means not traced yet, so repeating a row costs nothing. The arrays must
  // therefore be reset before a new image.
  if (y < 0 || y >= image.height || left_edge[y] != -1) return;
  // Stays at -2 when no left edge is found, which tells a row traced in vain from one not yet
  // traced.
  left_edge[y] = -2;
  const int32_t w = image.width;
  const uint8_t* row = image.rows[y];
  // Whole bytes are compared with background further on, so it has to be exactly 0 or 255.
  const int c = background != 0 ? 1 : 0;
  const int32_t last = (w + 7) / 8 - 1;
  auto mostly_black = [&](uint8_t a, uint8_t b, int32_t bound) {
    return 2 * (tables.black_count[a] + tables.black_count[b]) > bound;
  };
  for (int32_t i = 0; i < last; ++i) {
    // A byte of pure background cannot contain the start of a wanted run, so the table lookup is
    // skipped for it.
    if (row[i] == background) continue;
    const uint8_t p = tables.start[c][row[i]][row[i + 1]];
    if (p == kNone) continue;
    const int32_t x = 8 * i + p;
    // On a streak column a run may come from the streak itself, so it is accepted only where the
    // byte pair is mostly black; otherwise the scan goes on with the next byte.
    if (streak_at(streak_columns, w, x) && !mostly_black(row[i], row[i + 1], 16 - p)) continue;
    left_edge[y] = x;
    // An edge found close to the image border is moved outward to just after the nearest white
    // pixel. If there is none, it stays where the run began.
    if (x <= settings.offsets.left + 1) {
      for (int32_t k = x - 1; k >= 0; --k) {
        if (pixel(image, k, y) == 1) {
          left_edge[y] = k + 1;
          break;
        }
      }
    }
    break;
  }
  int32_t found = -1;
  const int32_t r = w % 8;
  int32_t start = last;
  if (r != 0) {
    // The unused low bits of a partial last byte are forced to background so that padding cannot
    // form a run. At width 19, r is 3 and the low five bits are overwritten.
    const uint8_t value = background != 0 ? static_cast<uint8_t>(row[last] | (0xFF >> r))
                                          : static_cast<uint8_t>(row[last] & (0xFF << (8 - r)));
    if (last >= 1 && value != background) {
      const uint8_t q = tables.end[c][row[last - 1]][value];
      if (q != kNone) {
        // w - r is the first pixel of the partial byte, and q counts from there.
        const int32_t x = w - r + q;
        if (!streak_at(streak_columns, w, x) || mostly_black(value, row[last - 1], q + 8)) found = x;
      }
    }
    // The partial byte has been dealt with above, so the whole-byte scan begins one byte earlier.
    start = last - 1;
  }
  for (int32_t i = start; found < 0 && i >= 1; --i) {
    if (row[i] == background) continue;
    const uint8_t q = tables.end[c][row[i - 1]][row[i]];
    if (q == kNone) continue;
    const int32_t x = 8 * i + q;
    if (!streak_at(streak_columns, w, x) || mostly_black(row[i - 1], row[i], q + 8)) found = x;
  }
  // A row without a right edge keeps the value its entry had on entry, while its left edge may
  // still be set.
  if (found < 0) return;
  right_edge[y] = found;
  if (found >= w - settings.offsets.right - 1) {
    for (int32_t k = found + 1; k < w; ++k) {
      if (pixel(image, k, y) == 1) {
        right_edge[y] = k;
        break;
      }
    }
  }
}

void trace_bitonal_column_edges(const page_detect_settings& settings, const image_record& image, int32_t n,
                                uint8_t background, int32_t x, int32_t* top_edge, int32_t* bottom_edge) {
  // As with the rows, an entry other than -1 has been traced already. Both arrays are guarded by
  // the top entry alone.
  if (x < 0 || x >= image.width || top_edge[x] != -1) return;
  const int32_t h = image.height;
  // A run length of 0 would stop the loops below from advancing, and one above the height could
  // not fit in the column.
  n = std::clamp(n, 1, std::max(1, h));
  const int32_t target = background != 0 ? 0 : 1;
  auto is_target = [&](int32_t y) { return pixel(image, x, y) == target; };
  // Counts wanted pixels from y in direction dir, including y itself, and stops at most or at the
  // image border.
  auto count_run = [&](int32_t y, int32_t dir, int32_t most) {
    int32_t k = 0;
    while (k < most && y + dir * k >= 0 && y + dir * k < h && is_target(y + dir * k)) ++k;
    return k;
  };
  int32_t top = -1;
  // Probing one pixel in n is enough, because a run of n pixels must cover one of the probes.
  for (int32_t y = n - 1; y < h - n; y += n) {
    if (!is_target(y)) continue;
    const int32_t c1 = count_run(y, -1, n);
    // The probed pixel is in both counts, hence the + 1. With n = 8 and 3 pixels found upward, 6
    // are needed downward: 3 + 6 - 1 = 8.
    const int32_t need = n - c1 + 1;
    const int32_t c2 = count_run(y, 1, need);
    if (c2 == need) {
      top = y - c1 + 1;
      break;
    }
    // y moves to the pixel that ended the short run. The loop then adds n, which is the last pixel
    // of a full run starting just after that one, so none is jumped over.
    y += c2;
  }
  // When no run is found from above, the column is marked -2 in both arrays and the search from
  // below is left out.
  if (top < 0) {
    top_edge[x] = bottom_edge[x] = -2;
    return;
  }
  top_edge[x] = top;
  if (top <= settings.offsets.top + 1) {
    for (int32_t k = top - 1; k >= 0; --k) {
      if (is_target(k)) {
        top_edge[x] = k + 1;
        break;
      }
    }
  }
  // The same search from below, with the roles of the two directions exchanged.
  for (int32_t y = h - n; y >= n - 1; y -= n) {
    if (!is_target(y)) continue;
    const int32_t c1 = count_run(y, 1, n);
    const int32_t need = n - c1 + 1;
    const int32_t c2 = count_run(y, -1, need);
    if (c2 == need) {
      const int32_t bottom = y + c1 - 1;
      bottom_edge[x] = bottom;
      if (bottom >= h - settings.offsets.bottom - 1) {
        for (int32_t k = bottom + 1; k < h; ++k) {
          if (is_target(k)) {
            bottom_edge[x] = k - 1;
            break;
          }
        }
      }
      break;
    }
    y -= c2;
  }
}

/*---------------------------------------------------------------------*
 *                     Edge arrays into side points                    *
 *---------------------------------------------------------------------*/

namespace {

// Accepts two successive steps that go the same way and each stay below jump, or that differ
// little from one another. With step 16 and jump 32, 10 and 20 pass, while -3 and 2 fail, as they
// differ by 5 and only 4 is allowed.
bool steady(int32_t d0, int32_t d1, int32_t jump, int32_t step) {
  if (d0 >= 0 && d1 >= 0 && d0 < jump && d1 < jump) return true;
  if (d0 <= 0 && d1 <= 0 && -d0 < jump && -d1 < jump) return true;
  return std::abs(d0 - d1) <= std::max(step / 4, 2);
}

// One walk over a pair of edge arrays (left/right along the rows, or
// top/bottom along the columns).
struct pair_walk {
  sampled_lines lines;
  int32_t limit;                 // a high edge within 3 of it lies on the image border
  int32_t window_lo, window_hi;  // the outermost edges of the pass
  int32_t band;                  // a low edge within 4 of it lies on the border band
  int32_t size;                  // entries of each edge array
  bool rows;
};

// The edge values of one sampled position and its neighbours one step away;
// fills a list from a pair of edge arrays.
void collect_pairs(const page_detect_settings& s, const pair_walk& walk, const int32_t* low_edge,
                   const int32_t* high_edge, edge_point_list* low_list, edge_point_list* high_list) {
  const int32_t step = std::max(walk.lines.step, 1), first = walk.lines.first, last = walk.lines.last;
  const int32_t limit = walk.limit, window_lo = walk.window_lo, window_hi = walk.window_hi, band = walk.band;
  const int32_t size = walk.size;
  const bool rows = walk.rows;
  const int32_t jump = s.max_edge_jump_mult * step;
  int32_t n_low = 0, n_high = 0;
  auto tag_for = [&](bool border, int32_t d0, int32_t d1) {
    if (border) return kBorder;
    // A change of 2 * step over two steps means the edge runs at 45 degrees or more to its side,
    // as at a corner. With step 16 that is 32 pixels.
    return std::abs(d0 + d1) >= 2 * step ? kBend : kStraight;
  };
  auto append = [&](edge_point_list* list, int32_t* n, int32_t pos, int32_t edge, int32_t tag) {
    fit_point& p = list->points[(*n)++];
    p = fit_point{};
    p.x = rows ? edge : pos;
    p.y = rows ? pos : edge;
    p.tag = tag;
  };
  // The start and the end condition keep both neighbours inside the arrays. first must lie on the
  // grid that was traced, as the neighbours would otherwise be untraced entries and the point
  // would be lost.
  for (int32_t v = std::max(first, step); v <= last && v + step < size; v += step) {
    const int32_t lo = low_edge[v], hi = high_edge[v];
    bool want_low = true, want_high = true;
    // Edges under 100 pixels apart are not taken as two page sides; the one nearer to its own
    // outermost edge is kept. In a window of 100..1700, edges at 1500 and 1560 are 1400 and 140
    // away, so the high one stays.
    if (lo >= 0 && hi >= 0 && hi - lo < 100) {
      if (lo - window_lo >= window_hi - hi) {
        want_low = false;
      } else {
        want_high = false;
      }
    }
    if (lo >= 0 && want_low && low_edge[v - step] >= 0 && low_edge[v + step] >= 0) {
      const int32_t d0 = lo - low_edge[v - step], d1 = low_edge[v + step] - lo;
      if (steady(d0, d1, jump, step)) append(low_list, &n_low, v, lo, tag_for(lo <= band + 4, d0, d1));
    }
    if (hi >= 0 && want_high && high_edge[v - step] >= 0 && high_edge[v + step] >= 0) {
      const int32_t d0 = hi - high_edge[v - step], d1 = high_edge[v + step] - hi;
      // limit is the image size less 2, so for a width of 1000 the right border zone begins at x =
      // 995.
      const bool border = hi >= limit - 3;
      if (steady(d0, d1, jump, step)) append(high_list, &n_high, v, hi, tag_for(border, d0, d1));
    }
  }
  // The counts are overwritten, not added to, so an earlier search leaves no points behind in the
  // lists.
  low_list->count = n_low;
  high_list->count = n_high;
}

}  // namespace

void collect_row_edge_points(const page_detect_settings& settings, const sampled_lines& rows, int32_t x_limit,
                             int32_t min_l, int32_t max_r, const side_search::edge_arrays& arrays,
                             page_edge_state* edges) {
  const pair_walk walk{rows, x_limit, min_l, max_r, settings.band_left, static_cast<int32_t>(arrays.left.size()), true};
  collect_pairs(settings, walk, arrays.left.data(), arrays.right.data(), &edges->left, &edges->right);
}

void collect_column_edge_points(const page_detect_settings& settings, const sampled_lines& columns, int32_t y_limit,
                                int32_t min_t, int32_t max_b, const side_search::edge_arrays& arrays,
                                page_edge_state* edges) {
  const pair_walk walk{columns, y_limit, min_t, max_b, settings.band_top, static_cast<int32_t>(arrays.top.size()),
                       false};
  collect_pairs(settings, walk, arrays.top.data(), arrays.bottom.data(), &edges->top, &edges->bottom);
}

namespace {
// The scan stops at the first point outside the window, so the points must be in ascending order
// along the side, as collect_pairs appends them. The point itself is counted, and so are removed
// ones, so the result does not depend on the order in which points are dropped.
int32_t count_neighbours(const fit_point* points, int32_t count, int32_t i, int32_t window, bool by_y) {
  auto along = [&](const fit_point& p) { return by_y ? p.y : p.x; };
  auto across = [&](const fit_point& p) { return by_y ? p.x : p.y; };
  int32_t n = 1;
  for (int32_t j = i + 1; j < count && along(points[j]) - along(points[i]) < window; ++j) {
    if (std::fabs(across(points[j]) - across(points[i])) < window) ++n;
  }
  for (int32_t j = i - 1; j >= 0 && along(points[i]) - along(points[j]) < window; --j) {
    if (std::fabs(across(points[j]) - across(points[i])) < window) ++n;
  }
  return n;
}
}  // namespace

int32_t count_neighbours_by_y(const fit_point* points, int32_t count, int32_t i, int32_t window) {
  return count_neighbours(points, count, i, window, true);
}
int32_t count_neighbours_by_x(const fit_point* points, int32_t count, int32_t i, int32_t window) {
  return count_neighbours(points, count, i, window, false);
}

void remove_isolated_edge_points(int32_t min_neighbours, int32_t width, int32_t height, page_edge_state* edges,
                                 int32_t step) {
  // For 6 neighbours and step 16 the window is (3 + 2) * 16 = 80. An unbroken straight side then
  // has four points on either side of a point plus itself, 9 in all, so some gaps are tolerated.
  const int32_t window = (min_neighbours / 2 + 2) * step;
  for (int side = 0; side < 4; ++side) {
    edge_point_list* list = side_list(edges, side);
    for (int32_t i = 0; i < list->count; ++i) {
      fit_point& p = list->points[i];
      // Once a group has won, its own points are exempt from this test. With best_group at -1, no
      // point that is still in use is touched.
      if (edges->best_group > 0 && p.tag == edges->best_group) continue;
      if (edges->best_group == -1 && p.tag >= 0) continue;
      // Points on or next to the image border are kept however few neighbours they have.
      const bool away = side == 0 ? p.x > 3.0 : side == 1 ? p.x < width - 4 : side == 2 ? p.y > 1.0 : p.y < height - 2;
      if (!away) continue;
      const int32_t n = side < 2 ? count_neighbours_by_y(list->points, list->count, i, window)
                                 : count_neighbours_by_x(list->points, list->count, i, window);
      if (n < min_neighbours) p.tag = kRemoved;
    }
  }
}

// Takes points out of the winning group when they lie on a side's line but past its ends, such as
// a left point above the top line. They get kBeyond instead of being removed, so they still count
// as usable points.
void mark_points_beyond_rect(page_edge_state* edges, const rect_fit& r) {
  if (edges->best_group < 1) return;
  const double a = r.slope;
  for (int side = 0; side < 4; ++side) {
    edge_point_list* list = side_list(edges, side);
    for (int32_t i = 0; i < list->count; ++i) {
      fit_point& p = list->points[i];
      if (p.tag != edges->best_group) continue;
      const bool beyond = side < 2 ? (p.y < a * p.x + r.top || p.y > a * p.x + r.bottom)
                                   : (p.x < r.left - a * p.y || p.x > r.right - a * p.y);
      if (beyond) p.tag = kBeyond;
    }
  }
}

// Removes points lying more than margin outside the rectangle when their column carries a streak.
// For left and right points the sign of the slope decides whether the top or the bottom streak
// flags apply, and at slope 0 neither does.
void drop_outside_points_on_streaks(page_edge_state* edges, const rect_fit& r, double margin) {
  const double a = r.slope;
  const int32_t columns = edges->column_count;
  auto flag = [&](const int32_t* array, int32_t c) { return array != nullptr && c >= 0 && c < columns && array[c] == 1; };
  for (int side = 0; side < 4; ++side) {
    edge_point_list* list = side_list(edges, side);
    for (int32_t i = 0; i < list->count; ++i) {
      fit_point& p = list->points[i];
      // Points already dropped have a negative tag and are left as they are.
      if (p.tag < 0) continue;
      const int32_t c = static_cast<int32_t>(p.x);
      const bool top = flag(edges->top_streak_columns, c), bottom = flag(edges->bottom_streak_columns, c);
      if (p.x < r.left - a * p.y - margin && ((a > 0 && top) || (a < 0 && bottom))) p.tag = kRemoved;
      if (p.x > r.right - a * p.y + margin && ((a < 0 && top) || (a > 0 && bottom))) p.tag = kRemoved;
      if (p.y < a * p.x + r.top - margin && top) p.tag = kRemoved;
      if (p.y > a * p.x + r.bottom + margin && bottom) p.tag = kRemoved;
    }
  }
}

/*---------------------------------------------------------------------*
 *                 The rectangle fit of the four sides                 *
 *---------------------------------------------------------------------*/

void side_tolerances(const page_edge_state& edges, double* tolerances) {
  for (int side = 0; side < 4; ++side) {
    const edge_point_list* list = side_list(edges, side);
    // With no straight point the range stays inverted, the extent is negative and the tolerance
    // falls back to 1.
    double lo = kFar, hi = -kFar;
    for (int32_t i = 0; i < list->count; ++i) {
      const fit_point& p = list->points[i];
      if (p.tag < kStraight) continue;
      const double v = side < 2 ? p.y : p.x;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    const double extent = hi - lo;
    // The tolerance grows with the side's length: 1 pixel up to an extent of 400, 3 at 1300 and 5
    // from 2200 on.
    tolerances[side] = std::min(5.0, 1.0 + std::max(0.0, extent - 400.0) * (1.0 / 450.0));
  }
}

// Fits four lines that share one slope, dropping the worst outlier and refitting until the group's
// points are within tolerance. Returns the best share of a side's points that survived, in
// percent, or 0 when fewer than min_support remain.
int32_t fit_page_rect(int32_t min_support, int32_t group, page_edge_state* edges, rect_fit* rect) {
  rect->support = 0;
  rect->slope = 0.0;
  // The sentinels are set before the first return, so a failed fit still leaves a defined
  // rectangle.
  for (int side = 0; side < 4; ++side) set_intercept(rect, side, kSentinel[side]);
  rect->left_support = rect->right_support = rect->top_support = rect->bottom_support = 0;
  double tol[4];
  side_tolerances(*edges, tol);
  Moments m[4];
  int32_t total = 0;
  for (int side = 0; side < 4; ++side) {
    const edge_point_list* list = side_list(*edges, side);
    line_fit_moments(group, list->points, list->count, &m[side].mx, &m[side].my, &m[side].mxy, &m[side].mxx,
                     &m[side].myy, &m[side].n);
    total += m[side].n;
  }
  if (total < min_support) return 0;
  // Ends when no group point exceeds its side's tolerance. Progress depends on a removed point
  // losing the group tag, since the scan for outliers selects points by tag.
  for (;;) {
    double num = 0.0, den = 0.0;
    for (int side = 0; side < 4; ++side) {
      if (m[side].n < 1) continue;
      const double cov = m[side].mxy - m[side].mx * m[side].my;
      if (side < 2) {
        // Left and right lines are x = left - a * y, so their covariance enters with a minus sign;
        // top and bottom are y = top + a * x. Adding the parts gives one slope that keeps
        // neighbouring sides at right angles.
        num -= cov;
        den += m[side].myy - m[side].my * m[side].my;
      } else {
        num += cov;
        den += m[side].mxx - m[side].mx * m[side].mx;
      }
    }
    // The denominator is 0 when no side has points spread along its length, for example with one
    // point on each, and the rectangle is then taken as upright.
    const double a = den != 0.0 ? num / den : 0.0;
    rect->slope = a;
    for (int side = 0; side < 4; ++side) {
      if (m[side].n < 1) continue;
      // With the slope fixed, the best line passes through the mean point of the side. For a =
      // 0.01 and a left mean of (100, 500) the intercept is 105.
      set_intercept(rect, side, side < 2 ? m[side].mx + a * m[side].my : m[side].my - a * m[side].mx);
    }
    int worst_side = -1;
    int32_t worst_index = -1;
    double worst_ratio = 1.0;
    for (int side = 0; side < 4; ++side) {
      const edge_point_list* list = side_list(*edges, side);
      double far = 0.0;
      int32_t index = -1;
      for (int32_t i = 0; i < list->count; ++i) {
        if (list->points[i].tag != group) continue;
        const double d = residual(side, *rect, list->points[i]);
        if (d > tol[side] && d > far) {
          far = d;
          index = i;
        }
      }
      // Sides are compared by how many times the tolerance is exceeded, not by pixels: 3 pixels at
      // tolerance 2 is 1.5 and goes before 6 pixels at tolerance 5, which is 1.2.
      const double ratio = far / tol[side];
      if (index >= 0 && ratio > worst_ratio) {
        worst_ratio = ratio;
        worst_side = side;
        worst_index = index;
      }
    }
    if (worst_side < 0) break;
    Moments& w = m[worst_side];
    remove_point_from_moments(side_list(edges, worst_side)->points, worst_index, &w.mx, &w.my, &w.mxy, &w.mxx,
                              &w.myy, &w.n);
  }
  total = m[0].n + m[1].n + m[2].n + m[3].n;
  // Too few points survived. Sides left with fewer than two go back to their sentinel, and the
  // support counts stay at 0.
  if (total < min_support) {
    for (int side = 0; side < 4; ++side) {
      if (m[side].n < 2) set_intercept(rect, side, kSentinel[side]);
    }
    return 0;
  }
  int32_t percentage = 0;
  int32_t* supports[4] = {&rect->left_support, &rect->right_support, &rect->top_support, &rect->bottom_support};
  for (int side = 0; side < 4; ++side) {
    const edge_point_list* list = side_list(*edges, side);
    if (m[side].n > 0 && list->count > 0) percentage = std::max(percentage, m[side].n * 100 / list->count);
    int32_t support = 0;
    for (int32_t i = 0; i < list->count; ++i) {
      // Support counts points of other groups too, provided they are not border points and lie
      // near the line, so it can exceed the number of points fitted.
      if (list->points[i].tag >= kBend && residual(side, *rect, list->points[i]) <= tol[side]) ++support;
    }
    *supports[side] = support;
    rect->support += support;
  }
  for (int side = 0; side < 4; ++side) {
    // Fewer than two supporting points do not fix a line. The side is moved out to the outermost
    // group or border point, measured at the shared slope, or to the sentinel if there is none.
    if (*supports[side] >= 2) continue;
    const edge_point_list* list = side_list(*edges, side);
    const bool lowest = side == 0 || side == 2;
    double outer = lowest ? kFar : -kFar;
    for (int32_t i = 0; i < list->count; ++i) {
      const fit_point& p = list->points[i];
      if (p.tag != group && p.tag != kBorder) continue;
      const double v = side_value(side, rect->slope, p);
      outer = lowest ? std::min(outer, v) : std::max(outer, v);
    }
    set_intercept(rect, side, (outer > -kFar && outer < kFar) ? outer : kSentinel[side]);
  }
  return percentage;
}

// Points of other groups, border points included, join the winning group when they lie near its
// rectangle. The tolerances are taken first, so the relabelling does not alter them midway.
void relabel_points_near_rect(page_edge_state* edges, const rect_fit& rect) {
  double tol[4];
  side_tolerances(*edges, tol);
  for (int side = 0; side < 4; ++side) {
    edge_point_list* list = side_list(edges, side);
    for (int32_t i = 0; i < list->count; ++i) {
      fit_point& p = list->points[i];
      if (p.tag >= kBorder && residual(side, rect, p) <= tol[side]) p.tag = edges->best_group;
    }
  }
}

// Compares the points in the winning group with the number the sampling step should have produced,
// for each side and for the whole outline. Support counts from the fit are replaced by the group
// counts.
int32_t rect_fit_confidence(const page_edge_state& edges, int32_t step, rect_fit* rect) {
  const int32_t k = edges.best_group;
  step = std::max(step, 1);
  int32_t* supports[4] = {&rect->left_support, &rect->right_support, &rect->top_support, &rect->bottom_support};
  int32_t* percents[4] = {&rect->left_percent, &rect->right_percent, &rect->top_percent, &rect->bottom_percent};
  int32_t all_lo_x = INT32_MAX, all_hi_x = INT32_MIN, all_lo_y = INT32_MAX, all_hi_y = INT32_MIN;
  int64_t all_border = 0, all_group = 0;
  for (int side = 0; side < 4; ++side) {
    const edge_point_list* list = side_list(edges, side);
    int32_t lo_x = INT32_MAX, hi_x = INT32_MIN, lo_y = INT32_MAX, hi_y = INT32_MIN;
    int32_t border = 0, in_group = 0;
    for (int32_t i = 0; i < list->count; ++i) {
      const fit_point& p = list->points[i];
      if (p.tag < 0) continue;
      const int32_t x = static_cast<int32_t>(p.x), y = static_cast<int32_t>(p.y);
      lo_x = std::min(lo_x, x);
      hi_x = std::max(hi_x, x);
      lo_y = std::min(lo_y, y);
      hi_y = std::max(hi_y, y);
      if (p.tag == kBorder) ++border;
      if (p.tag == k) ++in_group;
    }
    *supports[side] = in_group;
    *percents[side] = 0;
    if (lo_x <= hi_x) {
      // A straight side spans much in one direction and little in the other, so the sum
      // approximates its length in steps. From y = 0 to 3200 at step 16 that is 200; with 20
      // border points taken off, 162 group points give 90 percent.
      const int64_t expected = (static_cast<int64_t>(hi_y) - lo_y) / step + (static_cast<int64_t>(hi_x) - lo_x) / step - border;
      if (expected >= 1) *percents[side] = static_cast<int32_t>(in_group * int64_t{100} / expected);
      all_lo_x = std::min(all_lo_x, lo_x);
      all_hi_x = std::max(all_hi_x, hi_x);
      all_lo_y = std::min(all_lo_y, lo_y);
      all_hi_y = std::max(all_hi_y, hi_y);
    }
    all_border += border;
    all_group += in_group;
  }
  if (all_lo_x > all_hi_x) return 0;
  // The whole outline is taken as twice the width and height of the box around the points of all
  // sides, so a side that is missing lowers this result although its own percentage is just 0.
  const int64_t expected =
      ((static_cast<int64_t>(all_hi_x) - all_lo_x) / step + (static_cast<int64_t>(all_hi_y) - all_lo_y) / step) * 2 -
      all_border;
  return expected >= 1 ? static_cast<int32_t>(all_group * 100 / expected) : 0;
}

// Solves x + a * y = side_x and y - a * x = side_y for the crossing point, which brings in the
// divisor 1 + a * a. It cannot be 0, and at slope 0 the corner is simply (side_x, side_y).
void rect_fit_corners(const rect_fit& r, page_quad* quad) {
  const double a = r.slope, d = 1.0 + a * a;
  auto corner = [&](double side_x, double side_y) { return quad_point{(side_x - a * side_y) / d, (a * side_x + side_y) / d}; };
  quad->lms_tl = corner(r.left, r.top);
  quad->lms_tr = corner(r.right, r.top);
  quad->lms_bl = corner(r.left, r.bottom);
  quad->lms_br = corner(r.right, r.bottom);
}

/*---------------------------------------------------------------------*
 *                  Corner points and the deskewed box                 *
 *---------------------------------------------------------------------*/

void add_general_point(page_edge_state* edges, double x, double y) {
  // Points beyond the capacity are dropped without notice, and a negative count is refused as
  // well.
  if (edges->general_count < 0 || edges->general_count >= kGeneralPointCapacity) return;
  fit_point& g = edges->general_points[edges->general_count++];
  g = fit_point{};
  g.x = x;
  g.y = y;
  g.tag = kBorder;
}

void deskewed_bounds_and_corners(double snap_angle, int32_t width, int32_t height, const page_edge_state& edges,
                                 const page_edge_state* other_edges, page_skew_result* skew, page_quad* quad) {
  double pad_x = 0.0, pad_y = 0.0;
  // An angle below the snap limit is treated as none. The box then gets 3 columns more on the left
  // and right and 1 row more at the top and bottom.
  if (skew->angle != 0.0 && std::fabs(skew->angle) < snap_angle) {
    skew->angle = 0.0;
    pad_x = 3.0;
    pad_y = 1.0;
  }
  const double r = skew->angle * pageprep::kPagePi / 180.0;
  const double c = std::cos(r), s = std::sin(r);
  double min_x = kFar, max_x = -kFar, min_y = kFar, max_y = -kFar;
  auto extend = [&](int32_t mask, double x, double y) {
    const double rx = c * x + s * y, ry = c * y - s * x;
    // The mask bits are 1 left, 2 right, 4 top and 8 bottom; 15 lets a point move all four bounds.
    if (mask & 1) min_x = std::min(min_x, rx);
    if (mask & 2) max_x = std::max(max_x, rx);
    if (mask & 4) min_y = std::min(min_y, ry);
    if (mask & 8) max_y = std::max(max_y, ry);
  };
  const int32_t general = std::clamp(edges.general_count, 0, kGeneralPointCapacity);
  for (int32_t i = 0; i < general; ++i) {
    if (edges.general_points[i].x >= 0) extend(15, edges.general_points[i].x, edges.general_points[i].y);
  }
  // Every edge of the sheet lies in the scan: a point that a stretch of the
  // search carried beyond the image is held at its border, so that the box
  // never grows past the image (a page that is neither cropped nor turned
  // keeps its size).
  const double last_x = std::max(0, width - 1), last_y = std::max(0, height - 1);
  for (int side = 0; side < 4; ++side) {
    const edge_point_list* list = side_list(edges, side);
    for (int32_t i = 0; i < list->count; ++i) {
      const fit_point& p = list->points[i];
      if (p.tag >= 0) extend(15, std::clamp(p.x, 0.0, last_x), std::clamp(p.y, 0.0, last_y));
    }
  }
  // Points of the other image are mirrored in x and shifted before use, and they move just the
  // bounds named in merge_mask. With merge_width 1700 and merge_dx 20, x = 80 lands at 1600.
  if (edges.merge_mask != 0 && other_edges != nullptr) {
    for (int side = 0; side < 4; ++side) {
      const edge_point_list* list = side_list(*other_edges, side);
      for (int32_t i = 0; i < list->count; ++i) {
        const fit_point& p = list->points[i];
        if (p.tag < 0) continue;
        extend(edges.merge_mask, other_edges->merge_width - (other_edges->merge_dx + p.x), other_edges->merge_dy + p.y);
      }
    }
  }
  if (max_x < min_x || max_y < min_y) {
    // No point: the image itself, whose last pixel is at width - 1.
    min_x = min_y = 0.0;
    max_x = c * (width - 1.0) + s * (height - 1.0);
    max_y = c * (height - 1.0) - s * (width - 1.0);
    pad_x = pad_y = 0.0;
  }
  // After the shift the smallest rotated coordinate falls on the padding, so the box begins at 0.
  skew->shift_x = pad_x - min_x;
  skew->shift_y = pad_y - min_y;
  // A box through whole-pixel positions p0 .. p1 holds p1 - p0 + 1 pixels.
  skew->rot_width = static_cast<int32_t>(std::floor(2 * pad_x + max_x - min_x + 1e-6)) + 1;
  // The 1e-6 stops a rounding error from costing a row: an extent computed as 99.9999999 still
  // gives 101 rows.
  skew->rot_height = static_cast<int32_t>(std::floor(2 * pad_y + max_y - min_y + 1e-6)) + 1;
  // The inverse of the mapping in extend: it takes off the shift and then turns back, giving the
  // box corners in image coordinates.
  auto back = [&](double X, double Y) {
    const double dx = X - skew->shift_x, dy = Y - skew->shift_y;
    return quad_point{dx * c - dy * s, dy * c + dx * s};
  };
  const double right = skew->rot_width - 1.0, bottom = skew->rot_height - 1.0;
  quad->tl = back(0.0, 0.0);
  quad->tr = back(right, 0.0);
  quad->bl = back(0.0, bottom);
  quad->br = back(right, bottom);
}

/*---------------------------------------------------------------------*
 *                Bounded settings and the binarized rim               *
 *---------------------------------------------------------------------*/

page_detect_settings bounded_search_settings(page_detect_settings s, int32_t w, int32_t h) {
  // The bound keeps the product of the jump factor and the step within 32 bits for steps below
  // 32768.
  constexpr int32_t kMaxFactor = 1 << 16;
  s.offsets.left = std::clamp(s.offsets.left, 0, w);
  s.offsets.right = std::clamp(s.offsets.right, 0, w);
  s.offsets.top = std::clamp(s.offsets.top, 0, h);
  s.offsets.bottom = std::clamp(s.offsets.bottom, 0, h);
  s.band_left = std::clamp(s.band_left, 0, w);
  s.band_top = std::clamp(s.band_top, 0, h);
  // 17 already stands for longer than the tables can hold, so clamping to it selects the same
  // table as the original value would.
  s.bw_black_skip = std::clamp(s.bw_black_skip, 0, 17);
  s.bw_white_skip = std::clamp(s.bw_white_skip, 0, 17);
  s.max_edge_jump_mult = std::clamp(s.max_edge_jump_mult, 0, kMaxFactor);
  s.min_num_edge_neighbors_black_bkg = std::clamp(s.min_num_edge_neighbors_black_bkg, 0, kMaxFactor);
  s.min_num_edge_neighbors_white_bkg = std::clamp(s.min_num_edge_neighbors_white_bkg, 0, kMaxFactor);
  return s;
}

// Moves an edge inward over a thin dark rim to the first white pixel behind it. With reach 4 and
// black pixels at 50..52, an edge at 50 becomes 53 if 53..56 are white. In the other cases the
// edge comes back unchanged.
int32_t step_across_rim(const image_record& image, bool rows, int32_t line, int32_t edge, int32_t direction,
                        int32_t reach) {
  const int32_t length = rows ? image.width : image.height;
  if (reach < 1 || line < 0 || line >= (rows ? image.height : image.width) || edge < 0 || edge >= length) return edge;
  auto white = [&](int32_t at) { return rows ? pixel(image, at, line) == 1 : pixel(image, line, at) == 1; };
  auto inside = [&](int32_t at) { return at >= 0 && at < length; };
  int32_t run = 0;
  while (run <= reach && inside(edge + direction * run) && !white(edge + direction * run)) ++run;
  // No dark pixel means there is no rim, and a dark run longer than reach is taken as content.
  if (run < 1 || run > reach) return edge;
  // The white behind the rim must hold for reach pixels inside the image, so a small gap within
  // dark content is not mistaken for the sheet.
  for (int32_t k = 0; k < reach; ++k) {
    const int32_t at = edge + direction * (run + k);
    if (!inside(at) || !white(at)) return edge;
  }
  return edge + direction * run;
}

/*---------------------------------------------------------------------*
 *                           The whole search                          *
 *---------------------------------------------------------------------*/

int32_t find_page_sides_bitonal(const image_record& image, const page_detect_settings& given, uint8_t background,
                                page_skew_result* skew, page_quad* quad, page_edge_state* edges, int32_t rim_reach) {
  const int32_t w = image.width, h = image.height;
  // An image without pixels or rows is refused with -4 before its settings or edge lists are
  // touched.
  if (w <= 0 || h <= 0 || image.rows == nullptr) return -4;
  const page_detect_settings s = bounded_search_settings(given, w, h);
  const bitonal_run_tables& tables = bitonal_run_tables_for(s.bw_black_skip, s.bw_white_skip);
  const bool black = background == 0;
  // Any nonzero background becomes 255, the byte value that the row tracing compares with.
  const uint8_t b = black ? 0 : 255;
  const int32_t n = black ? s.bw_black_skip : s.bw_white_skip;
  const int32_t min_neighbours = black ? s.min_num_edge_neighbors_black_bkg : s.min_num_edge_neighbors_white_bkg;
  const int32_t step = side_search::page_size_step(s, black ? s.step_black_bkg : s.step_white_bkg, w, h);
  side_search::edge_arrays arrays;
  if (side_search::prepare_side_search(w, h, &arrays, edges) != 0) return -1;
  // The reset has to come before the tracing, which skips entries that are not -1.
  arrays.reset();
  int32_t* left_edge = arrays.left.data();
  int32_t* right_edge = arrays.right.data();
  int32_t* top_edge = arrays.top.data();
  int32_t* bottom_edge = arrays.bottom.data();
  // Streak flags for fewer columns than the image has are ignored altogether.
  const int32_t* streaks = edges->column_count >= w ? edges->streak_columns : nullptr;

  // Rows, then the columns between the outermost row edges. The rim of a
  // binarized form lies on a white backing only.
  const int32_t rim = black ? 0 : std::clamp(rim_reach, 0, 16);
  int32_t min_l = INT32_MAX, max_r = -1;
  bool any_left = false;
  for (int32_t y = 0; y < h; y += step) {
    trace_bitonal_row_edges(tables, s, image, b, streaks, y, left_edge, right_edge);
    if (rim > 0 && left_edge[y] >= 0) left_edge[y] = step_across_rim(image, true, y, left_edge[y], 1, rim);
    if (rim > 0 && right_edge[y] >= 0) right_edge[y] = step_across_rim(image, true, y, right_edge[y], -1, rim);
    // Rows without a left edge do not widen the window that limits the column pass.
    if (left_edge[y] >= 0) {
      any_left = true;
      min_l = std::min(min_l, left_edge[y]);
      max_r = std::max(max_r, right_edge[y]);
    }
  }
  if (!any_left || max_r == -1) {
    min_l = max_r = 0;
  } else {
    // The window is widened by about 8 pixels and put on multiples of 16: 100 becomes 80 and 1000
    // becomes 1008. The right end is held to the last such multiple inside the image, so that it
    // is a valid column index.
    min_l = std::max(0, ((min_l - 8) / 16) * 16);
    max_r = std::min(((max_r + 8) / 16) * 16, ((w - 1) / 16) * 16);
  }
  int32_t min_t = INT32_MAX, max_b = -1;
  bool any_top = false;
  // Columns are traced at min_l plus multiples of step, the grid on which the column collection
  // below must start. Without row edges the window is 0..0 and column 0 alone is traced.
  for (int32_t x = min_l; x <= max_r; x += step) {
    trace_bitonal_column_edges(s, image, n, b, x, top_edge, bottom_edge);
    if (rim > 0 && top_edge[x] >= 0) top_edge[x] = step_across_rim(image, false, x, top_edge[x], 1, rim);
    if (rim > 0 && bottom_edge[x] >= 0) bottom_edge[x] = step_across_rim(image, false, x, bottom_edge[x], -1, rim);
    if (top_edge[x] >= 0) {
      any_top = true;
      min_t = std::min(min_t, top_edge[x]);
      max_b = std::max(max_b, bottom_edge[x]);
    }
  }
  if (min_l > max_r || !any_top || max_b == -1) {
    min_t = max_b = 0;
  } else {
    min_t = std::max(((min_t - 8) / 16) * 16, 0);
    max_b = std::min(((max_b + 8) / 16) * 16, ((h - 1) / 16) * 16);
  }
  // One step is left free at either end, so that each sampled row has a traced neighbour on both
  // sides.
  collect_row_edge_points(s, {step, h - step - 1, step}, w - 2, min_l, max_r, arrays, edges);
  collect_column_edge_points(s, {min_l + step, max_r - step, step}, h - 2, min_t, max_b, arrays, edges);

  // The rectangle is chosen while the arguments are evaluated, so it has worked on the point lists
  // before the finishing step starts. The function returns 0 even when no edge was found.
  side_search::finish_side_search(s, {w, h, step, min_neighbours, pageprep::kDegreesPerRadianTwelveDigits},
                                  side_search::choose_page_rect(s, edges), skew, quad, edges);
  return 0;
}

}  // namespace bitonal
