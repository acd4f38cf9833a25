// The column-of-holes search of combs and wires: blobs of hole size near
// one page edge, a line fitted through their centres, the spacing, and a
// walk along the resulting lattice that keeps the column when more than 80
// percent of its positions hold a hole. The top and bottom margins are
// searched in a frame with x and y exchanged, so that the column always
// runs along y; records return to the image frame when they are written.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "pageprep/LineFit.h"
#include "pageprep/NumericGeometry.h"
#include "pageprep/PunchHoles.h"

namespace {

// Finds an evenly spaced row of marks along a page side and appends records for the positions it
// accepts. Regions pass through two shape tests into two collections; one is kept, and a line and
// spacing are derived from it. The matched flag and lattice position then tie a blob to its place
// in the row, and places with marks but no usable blob become extras that borrow a matched blob's
// box. Mask and blob coordinates are cells of 8 by 8 image pixels, while the quad, width and
// height are in pixels. The four searches share regions, records and count.
struct blob_record {
  int32_t min_x, min_y, max_x, max_y;
  int32_t cx, cy;
  int32_t lattice_x, lattice_y;
  int32_t width, height;
  int32_t region;
  int32_t cells;
  int32_t on_line;
  int32_t trimmed;
  int32_t matched;
};

// The exchange is its own inverse, so the same call takes a blob into the search frame and back
// out of it.
void transpose_blob(blob_record& b) {
  std::swap(b.min_x, b.min_y);
  std::swap(b.max_x, b.max_y);
  std::swap(b.cx, b.cy);
  std::swap(b.lattice_x, b.lattice_y);
  std::swap(b.width, b.height);
}

// Positions outside the mask count as unmarked, so callers may pass windows that run over its
// border.
bool marked(const image_record& mask, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < mask.width && y < mask.height && mask.rows[y][x] != 0;
}

// Returns 1 when the region's inward side lies k cells or more from the page edge, measured at
// either end of the region because the edge may slant. At 300 dpi k is 240 / 8 = 30 cells.
int32_t region_far_from_edge(const mask_region& g, int32_t dpi, const page_quad& q, int32_t margin) {
  const int32_t k = dpi * 240 / 300 / 8;
  auto ex = [&](const quad_point& a, const quad_point& b, int32_t v) { return line_x_at_y_rounded(a.x, a.y, b.x, b.y, v) / 8; };
  auto ey = [&](const quad_point& a, const quad_point& b, int32_t v) { return line_x_at_y_rounded(a.y, a.x, b.y, b.x, v) / 8; };
  switch (margin) {
    case 0: return (g.max_x >= ex(q.tl, q.bl, 8 * g.min_y) + k || g.max_x >= ex(q.tl, q.bl, 8 * g.max_y) + k) ? 1 : 0;
    case 1: return (g.min_x <= ex(q.tr, q.br, 8 * g.min_y) - k || g.min_x <= ex(q.tr, q.br, 8 * g.max_y) - k) ? 1 : 0;
    case 2: return (g.max_y >= ey(q.tl, q.tr, 8 * g.min_x) + k || g.max_y >= ey(q.tl, q.tr, 8 * g.max_x) + k) ? 1 : 0;
    default: return (g.min_y <= ey(q.bl, q.br, 8 * g.min_x) - k || g.min_y <= ey(q.bl, q.br, 8 * g.max_x) - k) ? 1 : 0;
  }
}

// Gap-free inner rows (or columns) of the box; the inner marked count and,
// per inner line with marks, its first and last mark are reported.
bool lines_gap_free(const image_record& mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool rows,
                    int64_t* inner, int64_t* sum, int32_t* values) {
  // Marks on the outermost lines are exempt from the gap test, and an inner line without marks
  // passes. A caller that passes sum must pass values too. After a false return the totals are
  // incomplete.
  const int32_t a0 = rows ? y0 : x0, a1 = rows ? y1 : x1, b0 = rows ? x0 : y0, b1 = rows ? x1 : y1;
  for (int32_t a = a0; a <= a1; ++a) {
    int32_t first = 99999, last = 0;
    for (int32_t b = b0; b <= b1; ++b) {
      const bool m = rows ? marked(mask, b, a) : marked(mask, a, b);
      if (!m) continue;
      first = std::min(first, b), last = std::max(last, b);
      if (inner != nullptr && a > a0 && a < a1 && b > b0 && b < b1) ++*inner;
    }
    if (a == a0 || a == a1 || first == 99999) continue;
    for (int32_t b = first; b <= last; ++b)
      if (!(rows ? marked(mask, b, a) : marked(mask, a, b))) return false;
    // Both ends of the line are added and counted as two values, so sum / values is the mean
    // centre across the lines.
    if (sum != nullptr) *sum += first + last, *values += 2;
  }
  return true;
}

bool accept_solid_blob(int32_t index, const mask_region& g, const image_record& mask, blob_record* out) {
  const int32_t w = g.max_x - g.min_x + 1, h = g.max_y - g.min_y + 1;
  int64_t inner = 0;
  if (!lines_gap_free(mask, g.min_x, g.min_y, g.max_x, g.max_y, true, &inner, nullptr, nullptr)) return false;
  // Nine tenths of the cells inside the border must be marked, rounded down: a 5 by 5 box has 9
  // inner cells and needs 9 * 9 / 10 = 8.
  if (inner < int64_t{h - 2} * (w - 2) * 9 / 10) return false;
  if (!lines_gap_free(mask, g.min_x, g.min_y, g.max_x, g.max_y, false, nullptr, nullptr, nullptr)) return false;
  *out = {g.min_x, g.min_y, g.max_x, g.max_y, (g.min_x + g.max_x + 1) / 2, (g.min_y + g.max_y + 1) / 2, -1, -1, w, h,
          index, g.cells, 0, 0, 0};
  return true;
}

// More tolerant than accept_solid_blob: a side line holding at most one mark is cut off first, so
// a single protruding cell does not spoil the box or its centre.
bool accept_trimmed_blob(int32_t index, const mask_region& g, const image_record& mask, blob_record* out) {
  int32_t x0 = g.min_x, y0 = g.min_y, x1 = g.max_x, y1 = g.max_y, cells = g.cells;
  auto count_col = [&](int32_t x) { int32_t n = 0; for (int32_t y = y0; y <= y1; ++y) n += marked(mask, x, y); return n; };
  auto count_row = [&](int32_t y) { int32_t n = 0; for (int32_t x = x0; x <= x1; ++x) n += marked(mask, x, y); return n; };
  int32_t n;
  // The order matters: the counting lambdas see the box as already cut, so the row counts leave
  // out columns removed just before. At most one line goes from each side.
  if ((n = count_col(x0)) <= 1) ++x0, cells -= n;
  if ((n = count_col(x1)) <= 1) --x1, cells -= n;
  if ((n = count_row(y0)) <= 1) ++y0, cells -= n;
  if ((n = count_row(y1)) <= 1) --y1, cells -= n;
  const int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
  // The shorter side must be at least 65 percent of the longer: 3 by 2 gives 66 and passes, 5 by 3
  // gives 60 and fails.
  if (cells <= 0 || w < 2 || h < 2 || std::min(w, h) * 100 / std::max(w, h) < 65) return false;
  int64_t xsum = 0, ysum = 0;
  int32_t xvalues = 0, yvalues = 0;
  if (h == 2) {
    // A box two rows high has no inner row to test, so at most one of its cells may be missing and
    // the centre comes from the box ends.
    if (cells < 2 * w - 1) return false;
    xsum = x0 + x1, xvalues = 2;
  } else {
    int64_t inner = 0;
    if (!lines_gap_free(mask, x0, y0, x1, y1, true, &inner, &xsum, &xvalues)) return false;
    if (inner < int64_t{h - 2} * (w - 2) * 9 / 10) return false;
  }
  if (w == 2) {
    ysum = y0 + y1, yvalues = 2;
  } else if (!lines_gap_free(mask, x0, y0, x1, y1, false, nullptr, &ysum, &yvalues)) {
    return false;
  }
  // No inner line held a mark, so there is no centre to compute and the divisions below would be
  // by zero.
  if (xvalues == 0 || yvalues == 0) return false;
  *out = {x0, y0, x1, y1, static_cast<int32_t>((xsum + xvalues / 2) / xvalues),
          static_cast<int32_t>((ysum + yvalues / 2) / yvalues), -1, -1, w, h, index, cells, 0, 1, 0};
  return true;
}

// x = b - a y through the tagged points, dropping the farthest beyond 2.0.
int32_t fit_column_line(std::vector<fit_point>& points, double* a, double* b) {
  const int32_t count = static_cast<int32_t>(points.size());
  double mx, my, mxy, mxx, myy;
  int32_t n;
  line_fit_moments(1, points.data(), count, &mx, &my, &mxy, &mxx, &myy, &n);
  if (n < 5) return 1;
  for (;;) {
    // x is regressed on y because the column runs along y; the other way round, a nearly upright
    // line would have an almost unbounded slope. One point goes per pass and the line is
    // recomputed before the next is judged. The caller takes the points still tagged 1 as the
    // column's members.
    const double var = myy - my * my;
    const double s = var != 0 ? (mxy - mx * my) / var : 0;
    *a = -s, *b = mx - s * my;
    double distance = 0;
    int32_t index = -1;
    farthest_point_from_line_x_of_y(1, points.data(), count, *a, *b, 2.0, &distance, &index);
    if (distance <= 2.0 || index < 0 || n <= 1) break;
    remove_point_from_moments(points.data(), index, &mx, &my, &mxy, &mxx, &myy, &n);
  }
  return n < 5 ? 1 : 0;
}

int32_t find_hole_column(mask_region* regions, int32_t region_count, const image_record& mask, int32_t width,
                         int32_t height, int32_t dpi, const page_quad& quad, int32_t margin, int32_t limit,
                         int32_t* count, punch_hole_record* records) {
  const bool swap = margin >= 2;
  const double dy = quad.bl.y - quad.tl.y;
  const double slope = dy != 0 ? (quad.bl.x - quad.tl.x) / dy : 0.0;
  page_quad q16 = quad;
  shrink_quad(16 * std::sqrt(1 + slope * slope), &q16);
  const size_t capacity = static_cast<size_t>(std::max(mask.width, mask.height));
  std::vector<blob_record> coll[2];
  std::vector<fit_point> fits[2];
  // Sizes in cells: 3 to 15 at 300 dpi, which is 24 to 120 image pixels.
  const int32_t lo = 3 * dpi / 300, hi = 15 * dpi / 300;
  for (int32_t i = 0; i < region_count; ++i) {
    const mask_region& g = regions[i];
    const int32_t w = g.max_x - g.min_x + 1, h = g.max_y - g.min_y + 1;
    if (region_far_from_edge(g, dpi, quad, margin) == 1 || w < lo || h < lo || w > hi || h > hi) continue;
    blob_record b;
    // Both tests run on the same region, so it may enter both collections. Blobs and fit points
    // are pushed together and must keep the same index.
    for (int k = 0; k < 2; ++k) {
      if (coll[k].size() >= capacity) continue;
      if (!(k == 0 ? accept_solid_blob(i, g, mask, &b) : accept_trimmed_blob(i, g, mask, &b))) continue;
      fit_point f{(b.min_x + b.max_x) * 0.5, (b.min_y + b.max_y) * 0.5, 1};
      if (swap) transpose_blob(b), std::swap(f.x, f.y);
      coll[k].push_back(b);
      fits[k].push_back(f);
    }
  }
  // Ten trimmed blobs win even against a larger solid collection. The choice also sets the record
  // type at the end.
  const int chosen = (coll[1].size() > coll[0].size() || coll[1].size() >= 10) ? 1 : 0;
  std::vector<blob_record>& blobs = coll[chosen];
  std::vector<fit_point>& points = fits[chosen];
  double a = 0, b = 0;
  if (fit_column_line(points, &a, &b) != 0) return 0;
  std::vector<double> pos;
  for (size_t i = 0; i < blobs.size(); ++i)
    if (points[i].tag == 1) blobs[i].on_line = 1, pos.push_back(points[i].y);
  const int32_t k = static_cast<int32_t>(pos.size());
  if (k < 5) return 0;
  std::sort(pos.begin(), pos.end());
  std::vector<double> gaps;
  for (int32_t i = 1; i < k; ++i) gaps.push_back(pos[static_cast<size_t>(i)] - pos[static_cast<size_t>(i - 1)]);
  std::sort(gaps.begin(), gaps.end());
  const double g = gaps[static_cast<size_t>(k / 2 < k - 1 ? k / 2 : k - 2)];
  // The median gap may span several holes when some were missed, so a half and a third of it are
  // tried too. Gaps 10, 10, 20, 20 have the median 20: divisor 1 gives an error of 1, divisor 2
  // gives 0, and the pitch becomes 10. On a tie the smaller divisor stays.
  double best_error = 99999.9;
  int best_j = 1;
  for (int j = 1; j <= 3; ++j) {
    const double p = g / j;
    if (p <= 0) continue;
    double error = 0;
    for (double gap : gaps) error += std::fabs(gap / p - round_to_int(gap / p));
    if (error < best_error) best_error = error, best_j = j;
  }
  const double pitch = g / best_j;
  if (!(pitch > 0)) return 0;
  double s1 = 0, s2 = 0, sy = 0, siy = 0;
  int64_t index = 0;
  for (int32_t i = 0; i < k; ++i) {
    // Each gap is rounded to whole steps on its own, so small deviations do not add up along the
    // column. The sums then give the least-squares line position = q * index + r.
    if (i > 0) index += static_cast<int64_t>((pos[static_cast<size_t>(i)] - pos[static_cast<size_t>(i - 1)]) / pitch + 0.5);
    s1 += index, s2 += double(index) * index, sy += pos[static_cast<size_t>(i)], siy += index * pos[static_cast<size_t>(i)];
  }
  const double det = k * s2 - s1 * s1;
  if (det == 0) return 0;
  const double q = (k * siy - sy * s1) / det;
  double r = (s2 * sy - siy * s1) / det;
  // A positive q is also what lets the loop below end; it moves r back to the first lattice
  // position, so the walk covers the page from its start and not from the first hole found.
  if (!(q > 0)) return 0;
  while (r >= q) r -= q;
  const int32_t along = (swap ? width : height) - 16, across = (swap ? height : width) - 16;
  std::vector<blob_record> extras;
  std::vector<int32_t> widths, heights;
  int32_t valid = 0;
  if (8 * r < along) {
    for (double y = r; 8 * y < along; y += q) {
      const int32_t Y = static_cast<int32_t>(8 * y + 4);
      const int32_t X = static_cast<int32_t>(8 * b - a * Y + 0.5);
      if (!(Y >= 16 && Y <= along && X >= 16 && X <= across)) continue;
      if (point_in_quad(swap ? Y : X, swap ? X : Y, q16) != 1) continue;
      // Only positions inside the inset page are counted, so those falling off the page do not
      // weigh against the column.
      ++valid;
      const int32_t xc = X / 8, yc = Y / 8;
      int32_t nearest = -1, distance = 0;
      for (size_t i = 0; i < blobs.size(); ++i) {
        // A blob serves one position only. Blobs dropped from the line fit may still be matched
        // here.
        if (blobs[i].matched == 1) continue;
        const int32_t d = std::max(std::abs(blobs[i].cx - xc), std::abs(blobs[i].cy - yc));
        if (nearest < 0 || d < distance) nearest = static_cast<int32_t>(i), distance = d;
      }
      if (nearest >= 0 && distance <= 2) {
        blob_record& bl = blobs[static_cast<size_t>(nearest)];
        bl.lattice_x = xc, bl.lattice_y = yc, bl.matched = 1;
        widths.push_back(bl.width), heights.push_back(bl.height);
        continue;
      }
      // The position has already been counted as valid, so skipping it here lowers the column's
      // share.
      if (blobs.size() + extras.size() >= 2 * static_cast<size_t>(region_count)) continue;
      blob_record extra{0, 0, 0, 0, xc, yc, xc, yc, 0, 0, -1, 0, 0, 0, 0};
      bool found = false;
      auto window_marked = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (int32_t yy = y0; yy <= y1; ++yy)
          for (int32_t xx = x0; xx <= x1; ++xx)
            if (swap ? marked(mask, yy, xx) : marked(mask, xx, yy)) return true;
        return false;
      };
      // The first region with a mark within two cells of the position lends its index to the
      // extra. Marks that belong to no such region still make an extra, with region -1.
      for (int32_t i = 0; i < region_count && !found; ++i) {
        const mask_region& gr = regions[i];
        const int32_t gx0 = swap ? gr.min_y : gr.min_x, gy0 = swap ? gr.min_x : gr.min_y;
        const int32_t gx1 = swap ? gr.max_y : gr.max_x, gy1 = swap ? gr.max_x : gr.max_y;
        if (gx0 > xc + 2 || gx1 < xc - 2 || gy0 > yc + 2 || gy1 < yc - 2) continue;
        if (window_marked(std::max(gx0, xc - 2), std::max(gy0, yc - 2), std::min(gx1, xc + 2), std::min(gy1, yc + 2)))
          extra.region = i, found = true;
      }
      if (found || window_marked(xc - 2, yc - 2, xc + 2, yc + 2)) extras.push_back(extra);
    }
  }
  if (!widths.empty()) {
    std::vector<int32_t> sw = widths, sh = heights;
    std::sort(sw.begin(), sw.end());
    std::sort(sh.begin(), sh.end());
    const int32_t mw = sw[sw.size() / 2], mh = sh[sh.size() / 2];
    // A blob two or more cells off the median width or height, such as a hole merged with print,
    // keeps its place and region but gives up its own box for a neighbour's.
    for (blob_record& bl : blobs)
      if (bl.matched == 1 && (std::abs(bl.width - mw) >= 2 || std::abs(bl.height - mh) >= 2)) {
        bl.matched = 0;
        extras.push_back({0, 0, 0, 0, bl.lattice_x, bl.lattice_y, bl.lattice_x, bl.lattice_y, 0, 0, bl.region, 0, 0, 0, 0});
      }
  }
  // Back to the image frame; each extra takes the shape of the nearest matched blob.
  if (swap) {
    for (blob_record& bl : blobs) transpose_blob(bl);
    for (blob_record& e : extras) transpose_blob(e);
  }
  for (blob_record& e : extras) {
    const blob_record* near = nullptr;
    int32_t distance = 0;
    // Only matched blobs lend a box, not other extras. A lender spanning 10 to 14 at lattice 12
    // gives an extra at lattice 40 the span 38 to 42.
    for (const blob_record& bl : blobs) {
      if (bl.matched != 1) continue;
      const int32_t d = std::abs(bl.lattice_x - e.lattice_x) + std::abs(bl.lattice_y - e.lattice_y);
      if (near == nullptr || d < distance) near = &bl, distance = d;
    }
    // Without a lender the extra stays unmatched, so it is neither counted nor written.
    if (near == nullptr) continue;
    e.min_x = std::max(e.lattice_x + near->min_x - near->lattice_x, 0);
    e.max_x = e.lattice_x + near->max_x - near->lattice_x;
    e.min_y = std::max(e.lattice_y + near->min_y - near->lattice_y, 0);
    e.max_y = e.lattice_y + near->max_y - near->lattice_y;
    e.width = near->width, e.height = near->height, e.matched = 1;
  }
  int32_t matched = 0;
  for (const blob_record& bl : blobs) matched += bl.matched;
  for (const blob_record& e : extras) matched += e.matched;
  // Of 21 valid positions 21 * 8 / 10 = 16 are not enough and 17 are. Leaving here, before any
  // emit, keeps records and regions untouched by a rejected column.
  if (matched <= valid * 8 / 10) return 0;
  auto emit = [&](const blob_record& bl) {
    if (bl.matched != 1) return;
    int32_t left, right;
    quad_row_span(4 * (bl.min_y + bl.max_y), quad, &left, &right);
    if (left / 8 >= mask.width || right < 0) return;
    const int32_t l = std::max(left / 8, 0), rr = std::min(right / 8, mask.width - 1);
    // The quarter points of the box must lie strictly inside the page span at its middle row: a
    // box from 8 to 16 is tested at 10 and 14. Records beyond the limit are dropped without an
    // error.
    if (!(l < (3 * bl.min_x + bl.max_x) / 4 && (3 * bl.max_x + bl.min_x) / 4 < rr) || *count >= limit) return;
    punch_hole_record& h = records[*count];
    h = punch_hole_record{};
    h.x0 = bl.min_x, h.y0 = bl.min_y, h.x1 = bl.max_x, h.y1 = bl.max_y;
    h.cx = (bl.min_x + bl.max_x) / 2, h.cy = (bl.min_y + bl.max_y) / 2;
    h.rx = (bl.max_x - bl.min_x + 1) / 2, h.ry = (bl.max_y - bl.min_y + 1) / 2;
    h.size = std::max(bl.max_x - bl.min_x, bl.max_y - bl.min_y) + 1;
    // refine_margin_holes re-measures column holes of type 2 only, so those from the trimmed
    // collection keep the box given here.
    h.type = chosen == 0 ? 2 : 1;
    // The slope stays in the search frame: for margins 2 and 3 it is the change of y along x. The
    // box is in mask cells, whereas refine_margin_holes reads boxes as image pixels.
    h.from_column = 1, h.margin = margin, h.column_slope = a, h.region = bl.region;
    if (bl.region >= 0) regions[bl.region].in_column = 1;
    ++*count;
  };
  for (const blob_record& bl : blobs) emit(bl);
  for (const blob_record& e : extras) emit(e);
  return 0;
}

}  // namespace

// Margins run left, right, top, bottom and draw on one limit, so earlier ones fill the records
// first. The in_column mark is not consulted by the search, so a region near a corner can end up
// in two columns.
int32_t find_hole_columns(mask_region* regions, int32_t region_count, const image_record& mask, int32_t width,
                          int32_t height, int32_t dpi, page_quad quad, int32_t limit, int32_t* count,
                          punch_hole_record* records) {
  for (int32_t m = 0; m < 4; ++m) {
    const int32_t r = find_hole_column(regions, region_count, mask, width, height, dpi, quad, m, limit, count, records);
    if (r != 0) return r;
  }
  return 0;
}
