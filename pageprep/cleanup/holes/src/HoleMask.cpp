// The hole search: the four search quads, the 1/8-scale mask of the margin
// bands, the removal of one-cell-thin marks, and the labelled regions that
// the column search and the single-hole evaluation judge.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pageprep/BitonalUtils.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/NumericGeometry.h"
#include "pageprep/PunchHoles.h"

namespace {

// Two values, so that labelling can turn a marked cell into a visited one and count it once.
// remove_thin_marks uses 168 and 169 for its own passes and leaves neither behind.
constexpr uint8_t kMarked = 254;
constexpr uint8_t kVisited = 255;

struct int_quad {
  int32_t tlx, tly, trx, try_, blx, bly, brx, bry;
};

int_quad rounded(const page_quad& q) {
  return {round_to_int(q.tl.x), round_to_int(q.tl.y), round_to_int(q.tr.x), round_to_int(q.tr.y),
          round_to_int(q.bl.x), round_to_int(q.bl.y), round_to_int(q.br.x), round_to_int(q.br.y)};
}

// Also used with x and y exchanged, which gives the y of a top or bottom edge at a column.
int32_t x_at(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t y) { return line_x_at_y_rounded(x1, y1, x2, y2, y); }

// Black pixels of byte column bx in the 8 rows from y.
int32_t block_black(const image_record& image, const uint8_t* black_count, int32_t bx, int32_t y) {
  // Does no bounds checks; the caller must make sure that 8 rows from y and byte column bx exist.
  int32_t n = 0;
  for (int32_t k = 0; k < 8; ++k) n += black_count[image.rows[y + k][bx]];
  return n;
}

}  // namespace

// Marks the mask cells between the outer quad qa and the inner quad qd, first the left and right
// bands row by row, then the top and bottom bands column by column. One cell stands for an 8 x 8
// pixel block. Corner blocks may be visited twice, which is harmless because marking only sets a
// value.
void mark_margin_bands(const image_record& image, const page_quad& qa, const page_quad& qd, int32_t fill_percent,
                       image_record* mask) {
  uint8_t black_count[256];
  build_black_count_table(black_count);
  // The threshold in pixels out of 64, rounded down and then exceeded strictly: 50 % gives 32, so
  // a block needs 33 black pixels.
  const int32_t need = fill_percent * 64 / 100;
  const int32_t w = image.width, h = image.height, wb = w / 8;
  const int_quad a = rounded(qa), d = rounded(qd);
  auto mark = [&](int32_t bx, int32_t y) {
    if (bx < 0 || bx >= wb || y < 0 || y + 8 > h) return;
    if (block_black(image, black_count, bx, y) > need) mask->rows[y / 8][bx] = kMarked;
  };
  // The blocks bx0 .. bx1 - 1 of the 8 rows from y; where eight blocks side
  // by side are white they hold no black (marked only when `need` < 0).
  auto mark_run = [&](int32_t bx0, int32_t bx1, int32_t y) {
    if (y < 0 || y + 8 > h) return;
    bx0 = std::max(bx0, 0), bx1 = std::min(bx1, wb);
    for (int32_t bx = bx0; bx < bx1;) {
      // Tests 64 x 8 pixels at once, as margins are often blank. The bound on bx keeps the 8-byte
      // reads inside the whole bytes of the row.
      if (need >= 0 && bx + 8 <= bx1) {
        uint64_t white = ~uint64_t{0};
        for (int32_t k = 0; k < 8; ++k) {
          uint64_t v;
          // Copied with memcpy because a row position need not be aligned for a 64-bit read.
          std::memcpy(&v, image.rows[y + k] + bx, sizeof v);
          white &= v;
        }
        if (white == ~uint64_t{0}) {
          bx += 8;
          continue;
        }
      }
      mark(bx, y);
      ++bx;
    }
  };
  // Rounded down to a multiple of 8, so that every step matches exactly one mask row.
  const int32_t y_from = (std::max(std::min(a.tly, a.try_), 0) / 8) * 8;
  const int32_t y_to = std::min(std::max(a.bly, a.bry), h - 8);
  for (int32_t y = y_from; y < y_to; y += 8) {
    const int32_t xa = x_at(a.tlx, a.tly, a.blx, a.bly, y), xd = x_at(d.tlx, d.tly, d.blx, d.bly, y);
    // On the left the band runs from the outer edge to the inner one; on the right, below, from
    // the inner to the outer.
    mark_run(xa / 8, xd / 8, y);
    const int32_t xa2 = x_at(a.trx, a.try_, a.brx, a.bry, y), xd2 = x_at(d.trx, d.try_, d.brx, d.bry, y);
    mark_run(xd2 / 8, xa2 / 8, y);
  }
  const int32_t bx_from = std::max(std::min(a.tlx, a.blx), 0) / 8;
  const int32_t bx_to = std::min(std::max(a.trx, a.brx), w) / 8;
  for (int32_t bx = bx_from; bx < bx_to; ++bx) {
    const int32_t x = 8 * bx;
    // The coordinates are passed exchanged to get the height of the top edges at column x.
    const int32_t ya = x_at(a.tly, a.tlx, a.try_, a.trx, x), yd = x_at(d.tly, d.tlx, d.try_, d.trx, x);
    for (int32_t y = (std::max(ya, 0) / 8) * 8; y < std::min(yd, h - 8); y += 8) mark(bx, y);
    const int32_t ya2 = x_at(a.bly, a.blx, a.bry, a.brx, x), yd2 = x_at(d.bly, d.blx, d.bry, d.brx, x);
    for (int32_t y = (std::max(yd2, 0) / 8) * 8; y < std::min(ya2, h - 8); y += 8) mark(bx, y);
  }
}

// Works in three passes: thin cells become 168, those touching a solid cell become 169, then 168
// is erased and 169 restored. A lone line one cell thick disappears, while a 2 x 2 block is never
// thin and stays. The outermost cells of the mask are not changed.
void remove_thin_marks(image_record* mask) {
  const int32_t w = mask->width, h = mask->height;
  auto at = [&](int32_t x, int32_t y) -> uint8_t& { return mask->rows[y][x]; };
  // Marked cells are few: each row is searched for them; without a thin
  // one the other passes have nothing to do.
  bool thin = false;
  for (int32_t y = 1; y + 1 < h; ++y) {
    uint8_t* row = mask->rows[y];
    for (int32_t x = 1; x + 1 < w; ++x) {
      const void* found = std::memchr(row + x, kMarked, static_cast<size_t>(w - 1 - x));
      if (found == nullptr) break;
      x = static_cast<int32_t>(static_cast<const uint8_t*>(found) - row);
      // A cell is thin if both vertical or both horizontal neighbours are empty. Writing 168 in
      // place does not disturb later tests, since they compare with 0 and 168 still counts as
      // filled.
      if ((at(x, y - 1) == 0 && at(x, y + 1) == 0) || (at(x - 1, y) == 0 && at(x + 1, y) == 0)) at(x, y) = 168, thin = true;
    }
  }
  if (!thin) return;
  // Only contact with kMarked rescues a cell, and a rescued one holds 169. The rescue thus reaches
  // one cell from a solid mark and does not creep along a thin line.
  for (int32_t y = 1; y + 1 < h; ++y)
    for (int32_t x = 1; x + 1 < w; ++x)
      if (at(x, y) == 168 && (at(x, y - 1) == kMarked || at(x, y + 1) == kMarked || at(x - 1, y) == kMarked ||
                              at(x + 1, y) == kMarked))
        at(x, y) = 169;
  for (int32_t y = 1; y + 1 < h; ++y)
    for (int32_t x = 1; x + 1 < w; ++x) {
      if (at(x, y) == 168) at(x, y) = 0;
      else if (at(x, y) == 169) at(x, y) = kMarked;
    }
}

// Scans row by row and floods each marked cell's 4-connected region with a queue. Regions too
// small are dropped but stay visited, so they are not examined again. The scan stops when the
// array is full, leaving later marks untouched.
int32_t label_mask_regions(image_record* mask, mask_region* regions, int32_t capacity, int32_t min_width,
                           int32_t min_height, int32_t min_cells, int32_t* count) {
  *count = 0;
  const int32_t w = mask->width, h = mask->height;
  std::vector<int32_t> queue;
  queue.reserve(static_cast<size_t>(w) * 4);
  int32_t accepted = 0;
  for (int32_t y = 0; y < h && accepted < capacity; ++y)
    for (int32_t x = 0; x < w && accepted < capacity; ++x) {
      if (mask->rows[y][x] != kMarked) continue;
      mask_region g{x, y, x, y, accepted, 1, x, y, 0};
      mask->rows[y][x] = kVisited;
      queue.clear();
      queue.push_back(y * w + x);
      // The queue grows during the loop, so it is walked by index; an iterator would be
      // invalidated by push_back.
      for (size_t i = 0; i < queue.size(); ++i) {
        const int32_t qy = queue[i] / w, qx = queue[i] % w;
        static constexpr int32_t kSteps[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
        for (const auto& s : kSteps) {
          const int32_t ny = qy + s[0], nx = qx + s[1];
          if (ny < 0 || ny >= h || nx < 0 || nx >= w || mask->rows[ny][nx] != kMarked) continue;
          // Set when the cell is queued, not when it is taken out, so that two neighbours cannot
          // queue it twice.
          mask->rows[ny][nx] = kVisited;
          ++g.cells;
          g.min_x = std::min(g.min_x, nx), g.max_x = std::max(g.max_x, nx);
          g.min_y = std::min(g.min_y, ny), g.max_y = std::max(g.max_y, ny);
          queue.push_back(ny * w + nx);
        }
      }
      // Enough cells are required, but only one side has to be long enough: with limits of 4 and
      // 12, a region 4 wide and 3 high with all 12 cells set passes.
      if (accepted < 65534 && g.cells >= min_cells &&
          (g.max_x - g.min_x + 1 >= min_width || g.max_y - g.min_y + 1 >= min_height))
        regions[accepted++] = g;
    }
  *count = accepted;
  return 0;
}

// Builds the mask, labels it, and lets the column search and then the single-region evaluation add
// to the same records and count. The mask is allocated here but not released on any path, so it is
// the caller's to free.
int32_t find_holes(image_record image, page_quad quad, punch_hole_settings s, image_record* mask,
                   punch_hole_record* records, int32_t* count, int32_t limit) {
  *count = 0;
  const int32_t dpi = image.x_dpi;
  const double dy = quad.bl.y - quad.tl.y;
  const double slope = dy != 0 ? (quad.bl.x - quad.tl.x) / dy : 0.0;
  // Stretches the distances for a tilted page: an upright left edge gives 1, a slope of 0.1 about
  // 1.005.
  const double f = std::sqrt(1 + slope * slope);
  page_quad a = quad, b = quad, c = quad, d = quad;
  // A negative shrink, so a lies outside the page outline while b, c and d lie inside it. The
  // bands searched run from a to d. Step_In, the mask width and the hole diameter are scaled from
  // 300 dpi; Margin is used as it is.
  shrink_quad(-static_cast<double>(static_cast<int32_t>(s.Margin * f)), &a);
  shrink_quad(static_cast<double>(static_cast<int32_t>(s.Step_In * f * dpi / 300)), &b);
  shrink_quad(static_cast<double>(static_cast<int32_t>((dpi * s.Mask_Width_Hole_Detect / 300 + dpi * s.Step_In / 300) * f)), &c);
  shrink_quad(static_cast<double>(static_cast<int32_t>((dpi * s.Max_Hole_Diameter / 300 + dpi * s.Step_In / 300 + s.Margin +
                                                        dpi * s.Mask_Width_Hole_Detect / 300) * f)),
              &d);
  int32_t r = alloc_image(mask, 8, 1, (image.width + 7) / 8, (image.height + 7) / 8, dpi / 8, image.y_dpi / 8,
                          image.reserved, 1);
  if (r != 0) return r;
  // A quarter of the mask cells, at least 1: a 2550 x 3300 image has a 319 x 413 mask and room for
  // 32936 regions.
  const int32_t capacity = std::max(mask->width * mask->height / 4, 1);
  // Filled as the regions are found (left uninitialised, untouched memory
  // costs nothing).
  std::unique_ptr<mask_region[]> region_store(new (std::nothrow) mask_region[static_cast<size_t>(capacity)]);
  if (!region_store) return -1;
  mask_region* const regions_data = region_store.get();
  mark_margin_bands(image, a, d, s.Mask_Fill_Percent, mask);
  // At lower resolutions a cell covers more of the page, so a real mark may itself be only a cell
  // thick.
  if (dpi >= 300) remove_thin_marks(mask);
  int32_t region_count = 0;
  // Limits in mask cells, the count scaled by the square of the resolution: 300 dpi gives 4 and
  // 12, 200 dpi gives 2 and 5.
  const int32_t min_side = 4 * dpi / 300, min_cells = (12 * dpi / 300) * dpi / 300;
  r = label_mask_regions(mask, regions_data, capacity, min_side, min_side, min_cells, &region_count);
  if (r != 0) return r;
  std::vector<int32_t> row_profile(static_cast<size_t>(image.height)), column_profile(static_cast<size_t>(image.width));
  if (s.Find_Columns_Of_Holes == 1) {
    r = find_hole_columns(regions_data, region_count, *mask, image.width, image.height, dpi, quad, limit, count,
                          records);
    if (r < 0) return r;
  }
  evaluate_hole_regions(image, s, *mask, regions_data, region_count, quad, b, c, row_profile.data(),
                        column_profile.data(), records, count, limit);
  apply_small_hole_rule(dpi, s, records, *count);
  return 0;
}
