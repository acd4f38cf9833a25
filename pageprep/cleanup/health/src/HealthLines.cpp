// Tracing of the two thick lines of the health target; see HealthTarget.h.
// The page is thresholded and run-length coded; in each row a pair of thick
// black stretches (each up to three runs, to bridge specks) of the expected
// width and gap is looked for; page-wide medians and a 45-degree course test
// keep the rows that belong to the lines, which become per-column edges.
#include <algorithm>
#include <cstring>
#include <vector>

#include "pageprep/HealthTarget.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/QuarterTurn.h"
#include "pageprep/RunLists.h"

namespace {

int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

// Settings are pixels at 200 dpi, so 30 becomes 45 at 300 dpi. The result is held to half the
// 32-bit range, so doubling it still fits.
int32_t scaled(int64_t value, int64_t dpi) {
  return static_cast<int32_t>(std::clamp<int64_t>(value * dpi / 200, INT32_MIN / 2, INT32_MAX / 2));
}

// A stretch of runs first..last of one row.
struct stretch {
  int32_t width;
  int32_t white;
};

// Run ends are inclusive columns: runs 10..14 and 17..20 give a width of 11 with 2 white pixels
// inside. A single run has no white.
stretch measure_stretch(const bitonal_run* runs, int32_t first, int32_t last) {
  stretch s{runs[last].last_x - runs[first].first_x + 1, 0};
  for (int32_t n = first; n < last; ++n) s.white += std::max(0, runs[n + 1].first_x - runs[n].last_x - 1);
  return s;
}

// Both width limits are strict, so a D of 0 rejects every stretch. The white share is a whole per
// cent: 3 white in a width of 40 counts as 7.
bool stretch_qualifies(const stretch& s, int32_t M, int32_t D, int32_t gap_thr_black) {
  if (!(M - 2 * D < s.width && s.width < M + 2 * D)) return false;
  return int64_t{s.white} * 100 / s.width < gap_thr_black;
}

// The first stretch of a row spans a1..a2, the second a3..a4, and 0 stands for no edge. count
// holds the course test's failures, one decimal digit per edge.
struct line_rows {
  std::vector<int32_t> a1, a2, a3, a4, count;
  explicit line_rows(size_t n) : a1(n), a2(n), a3(n), a4(n), count(n) {}
};

}  // namespace

line_scales scale_line_settings(const health_settings& s, int32_t x_dpi) {
  line_scales k{};
  k.W = scaled(s.ThickLineWidth, x_dpi);
  k.D = scaled(s.Delta, x_dpi);
  k.G = scaled(s.ThickLineGap, x_dpi);
  // The gap's tolerance keeps the ratio of D to the width: width 20, gap 40 and D 5 give 10.
  k.GD = s.ThickLineWidth != 0
             ? static_cast<int32_t>(std::clamp<int64_t>(int64_t{s.ThickLineGap} * k.D / s.ThickLineWidth,
                                                        INT32_MIN / 2, INT32_MAX / 2))
             : 0;
  return k;
}

// Finds the nearest set value up to three entries back and ahead, and asks that values fall by one
// per step. In 52, unset, 50, 49 the entry 50 passes: 52 - 50 equals its distance of 2, and 50 -
// 49 equals 1. An entry without a neighbour on either side fails.
int32_t is_diagonal_continuation(const int32_t* values, int32_t count, int32_t index, int32_t tolerance) {
  if (index < 0 || index >= count || values[index] < 1) return 0;
  int32_t p = -1, q = -1;
  for (int32_t k = index - 1; k >= std::max(0, index - 3); --k)
    if (values[k] > 0) {
      p = k;
      break;
    }
  for (int32_t k = index + 1; k <= std::min(count - 1, index + 3); ++k)
    if (values[k] > 0) {
      q = k;
      break;
    }
  if (p < 0 || q < 0) return 0;
  return iabs((values[p] - values[index]) - (index - p)) < tolerance &&
                 iabs((values[index] - values[q]) - (q - index)) < tolerance
             ? 1
             : 0;
}

// A negative code means that thresholding, turning or run coding failed; a page without lines
// returns 0 with line_width at 0. The edge arrays must come in zeroed, since columns without an
// edge are not written.
int32_t trace_target_lines(const health_settings& s, image_record image, target_trace* trace, int32_t threshold,
                           const char* decoded_text) {
  trace->line_width = 0;
  line_scales k = scale_line_settings(s, image.x_dpi);
  if (k.W < 1) return 0;  // no line width to look for
  // Both records and the run lists are initialised before the first step that can fail, because
  // finish frees all three whichever step was reached.
  image_record bitonal, turned;
  init_image_record(&bitonal);
  init_image_record(&turned);
  run_lists runs;
  init_run_lists(&runs);
  int32_t r = threshold_to_bitonal(image, &bitonal, static_cast<uint8_t>(std::clamp(threshold, 0, 255)));
  // Height in inches, rounded to nearest: at 300 dpi 3150 rows, or 10.5 inches, already count as
  // 11.
  const bool tall = image.y_dpi > 0 && (image.y_dpi / 2 + image.height) / image.y_dpi >= 11;
  const bool turn = std::strcmp(decoded_text, s.portrait_text) == 0 ||
                    (std::strcmp(decoded_text, s.header_text) == 0 && tall);
  if (r >= 0 && turn) r = rotate_image_quarter_turns(bitonal, &turned, 3);
  const image_record& work = turn ? turned : bitonal;
  if (r >= 0) r = build_run_lists(work, &runs);
  auto finish = [&](int32_t result) {
    free_run_lists(&runs);
    free_image_record(&turned);
    free_image_record(&bitonal);
    return result;
  };
  if (r < 0) return finish(r);
  const int32_t width = work.width, height = work.height, r_dpi = work.x_dpi, v_dpi = work.y_dpi;
  const int32_t band_top = v_dpi / 4, band_bottom = height - v_dpi / 4;
  bitonal_run* all = runs.black.runs;
  const int32_t total = runs.black.count;
  // Candidate marks.
  std::vector<uint8_t> marked(static_cast<size_t>(std::max(total, 1)), 0);
  for (int32_t n = 0; n + 1 < total; ++n) {
    const bitonal_run& run = all[n];
    const int32_t length = run.last_x - run.first_x + 1;
    // There is no lower limit on the length: a line broken by specks arrives as short runs, which
    // measure_stretch joins.
    marked[n] = length < int64_t{2} * k.W && run.first_x >= 2 && run.last_x < width - 2 && run.row > band_top &&
                run.row < band_bottom;
  }
  // Line width estimate M: the median length of the plausible runs.
  // Runs are never longer than the row: the histogram need not be longer.
  const int32_t longest = static_cast<int32_t>(std::min<int64_t>(int64_t{2} * k.W, int64_t{width} + 1));
  std::vector<int32_t> lengths(static_cast<size_t>(longest + 1), 0);
  int32_t counted = 0;
  for (int32_t n = 0; n < total; ++n) {
    const bitonal_run& run = all[n];
    const int32_t length = run.last_x - run.first_x + 1;
    // Runs of half the expected width or less, or close to the sides, have no vote in the median.
    // The test against longest also keeps the index inside lengths.
    if (length > k.W / 2 && length < longest && run.first_x > r_dpi / 2 && run.last_x < width - r_dpi / 2 &&
        run.row > band_top && run.row < band_bottom) {
      ++lengths[length];
      ++counted;
    }
  }
  int32_t M = -1, sum = 0;
  // The median is the first length at which the sum passes half the count: of 18, 19, 20, 21 and
  // 30 it is 20, where 3 exceeds 5 / 2 = 2. With nothing counted M stays -1.
  for (int32_t length = std::max(0, k.W / 2); length < longest; ++length) {
    sum += lengths[length];
    if (sum > counted / 2) {
      M = length;
      break;
    }
  }
  if (M < 1) return finish(0);
  // The expected gap follows the measured width: M 44 against W 40 turns a gap of 80 into 88. D
  // stays as scaled.
  const int32_t G = static_cast<int32_t>(int64_t{M} * k.G / k.W);
  const int32_t GD = static_cast<int32_t>(int64_t{M} * k.GD / k.W);
  const int32_t D = k.D;
  line_rows rows(static_cast<size_t>(std::max(height, 1)));
  // Pair search, row by row.
  for (int32_t row_first = 0, row_end = 0; row_first < total; row_first = row_end) {
    const int32_t y = all[row_first].row;
    row_end = row_first + 1;
    while (row_end < total && all[row_end].row == y) ++row_end;
    for (int32_t i = row_first; i < row_end; ++i) {
      if (!marked[i]) continue;
      for (int32_t kk = i; kk < std::min(i + 3, row_end); ++kk) {
        if (!marked[kk]) continue;
        const stretch first = measure_stretch(all, i, kk);
        if (!stretch_qualifies(first, M, D, s.GapThrBlack)) continue;
        for (int32_t m = kk + 1; m < std::min(kk + 4, row_end); ++m) {
          if (!marked[m]) continue;
          int32_t black = 0;
          for (int32_t n = kk + 1; n < m; ++n) black += all[n].last_x - all[n].first_x;
          const int32_t gap = all[m].first_x - all[kk].last_x;
          for (int32_t p = m; p < std::min(m + 3, row_end); ++p) {
            if (!marked[p]) continue;
            const stretch second = measure_stretch(all, m, p);
            if (!stretch_qualifies(second, M, D, s.GapThrBlack)) continue;
            if (gap <= 0 || int64_t{black} * 100 / gap >= s.GapThrWhite) continue;
            if (iabs(second.width - first.width) >= D) continue;
            if (!(G - 2 * GD < gap && gap < G + 2 * GD)) continue;
            const int32_t deviation = iabs(second.width - M) + iabs(gap - G) + iabs(first.width - M);
            const size_t row = static_cast<size_t>(y);
            // An a1 of 0 can mean an empty row because marked runs start at column 2 or later. A
            // stored pair gives way only to one with a smaller summed deviation from M and G.
            if (rows.a1[row] != 0) {
              const int32_t stored = iabs(rows.a4[row] - rows.a3[row] - M) + iabs(rows.a3[row] - rows.a2[row] - G) +
                                     iabs(rows.a2[row] - rows.a1[row] - M);
              if (deviation >= stored) continue;
            }
            rows.a1[row] = all[i].first_x;
            rows.a2[row] = all[kk].last_x;
            rows.a3[row] = all[m].first_x;
            rows.a4[row] = all[p].last_x;
          }
        }
      }
    }
  }
  // Page medians of the widths and the gap.
  std::vector<int32_t> width_hist(static_cast<size_t>(width + 1), 0), gap_hist(static_cast<size_t>(width + 1), 0);
  int32_t pairs = 0;
  for (size_t y = 0; y < rows.a1.size(); ++y) {
    if (rows.a1[y] <= 0 || rows.a2[y] <= 0 || rows.a3[y] <= 0 || rows.a4[y] <= 0) continue;
    ++pairs;
    ++width_hist[static_cast<size_t>(rows.a2[y] - rows.a1[y] + 1)];
    ++width_hist[static_cast<size_t>(rows.a4[y] - rows.a3[y] + 1)];
    ++gap_hist[static_cast<size_t>(rows.a3[y] - rows.a2[y])];
  }
  int32_t M2 = -1, G2 = -1;
  sum = 0;
  for (int32_t v = 0; v <= width; ++v) {
    sum += width_hist[static_cast<size_t>(v)];
    // Each pair adds two widths, so half of them is pairs: three pairs give six widths, and the
    // fourth smallest is taken.
    if (sum > pairs) {
      M2 = v;
      break;
    }
  }
  if (M2 < 1) return finish(0);
  // Set before the row filter, so the width stays reported even if no row survives it.
  trace->line_width = M2;
  sum = 0;
  for (int32_t v = 0; v <= width; ++v) {
    sum += gap_hist[static_cast<size_t>(v)];
    if (sum > pairs / 2) {
      G2 = v;
      break;
    }
  }
  // Row filter.
  for (size_t y = 0; y < rows.a1.size(); ++y) {
    const int32_t w1 = rows.a2[y] - rows.a1[y] + 1, w2 = rows.a4[y] - rows.a3[y] + 1, gap = rows.a3[y] - rows.a2[y];
    // Tighter than the search: one tolerance around the page medians instead of two around the
    // estimates. An empty row may pass or fail; its edges are 0 either way.
    const bool keep = M2 - D < w1 && w1 < M2 + D && M2 - D < w2 && w2 < M2 + D && iabs(w2 - w1) < D / 2 &&
                      G2 - GD < gap && gap < G2 + GD;
    if (!keep) rows.a1[y] = rows.a2[y] = rows.a3[y] = rows.a4[y] = 0;
  }
  // Course test: a doubtful edge clears itself and the edges after it.
  std::vector<int32_t>* arrays[4] = {&rows.a1, &rows.a2, &rows.a3, &rows.a4};
  static constexpr int32_t kWeights[4] = {1, 10, 100, 1000};
  // Failures are only noted here; clearing an edge at once would take a neighbour from the rows
  // still to be tested.
  for (int32_t y = 1; y < height - 1; ++y)
    for (int e = 0; e < 4; ++e) {
      const std::vector<int32_t>& a = *arrays[e];
      if (a[static_cast<size_t>(y)] > 0 && !is_diagonal_continuation(a.data(), height, y, D))
        rows.count[static_cast<size_t>(y)] += kWeights[e];
    }
  // A remainder sees its own digit and the lower ones. A count of 100 says a3 failed: modulo 10
  // and 100 give 0 and keep a1 and a2, modulo 1000 and 10000 give 100 and clear a3 and a4.
  static constexpr int32_t kModuli[4] = {10, 100, 1000, 10000};
  for (size_t y = 0; y < rows.count.size(); ++y)
    for (int e = 0; e < 4; ++e)
      if (rows.count[y] % kModuli[e] != 0) (*arrays[e])[y] = 0;
  for (std::vector<int32_t>* a : arrays) {
    a->front() = 0;
    a->back() = 0;
  }
  // Per-column edges of the page.
  trace->edge_columns = image.width;
  if (turn) {
    const int32_t rows_used = std::min(height, image.width);
    for (int32_t x = 0; x < rows_used; ++x) {
      const size_t i = static_cast<size_t>(x);
      // A turned row is a page column, and its positions count up the page: with a width of 3300
      // an a4 of 3000 becomes page row 299. Starting from a4 makes edge[0] the topmost.
      if (rows.a4[i] > 0) trace->edge[0][x] = width - rows.a4[i] - 1;
      if (rows.a3[i] > 0) trace->edge[1][x] = width - rows.a3[i] - 1;
      if (rows.a2[i] > 0) trace->edge[2][x] = width - rows.a2[i] - 1;
      if (rows.a1[i] > 0) trace->edge[3][x] = width - rows.a1[i] - 1;
    }
  } else {
    int32_t top[2] = {INT32_MAX, INT32_MAX}, bottom[2] = {-1, -1};
    for (int32_t y = 0; y < height; ++y) {
      const size_t i = static_cast<size_t>(y);
      const int32_t spans[2][2] = {{rows.a1[i], rows.a2[i]}, {rows.a3[i], rows.a4[i]}};
      for (int line = 0; line < 2; ++line) {
        if (spans[line][0] <= 0 || spans[line][1] <= 0) continue;
        top[line] = std::min(top[line], y);
        bottom[line] = std::max(bottom[line], y);
        int32_t* upper = trace->edge[2 * line];
        int32_t* lower = trace->edge[2 * line + 1];
        // A column meets a sloping line in several rows; the least and greatest become its upper
        // and lower edge. 0 can mean unset because the edges of row 0 were cleared.
        for (int32_t x = spans[line][0]; x <= std::min(spans[line][1], image.width - 1); ++x) {
          if (upper[x] == 0 || y < upper[x]) upper[x] = y;
          if (y > lower[x]) lower[x] = y;
        }
      }
    }
    for (int line = 0; line < 2; ++line) {
      int32_t* upper = trace->edge[2 * line];
      int32_t* lower = trace->edge[2 * line + 1];
      // Columns that reach a line's topmost or bottommost row touch its cut end, not its side, so
      // both edges are dropped there.
      for (int32_t x = 0; x < image.width; ++x)
        if ((upper[x] != 0 && upper[x] == top[line]) || (lower[x] != 0 && lower[x] == bottom[line]))
          upper[x] = lower[x] = 0;
    }
  }
  return finish(0);
}
