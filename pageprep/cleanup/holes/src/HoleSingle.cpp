// Hole boxes and the single-hole evaluation: the pixel boxes of column
// holes, the box of a candidate region refined from black-pixel profiles,
// the circle fit, the ring of dark mask cells, the size and band tests, and
// the rule that few small round holes are no binding.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pageprep/BitonalUtils.h"
#include "pageprep/LineFit.h"
#include "pageprep/PunchHoles.h"

namespace {

// A cleared bit is black, and the highest bit of a byte is its leftmost pixel: x = 10 reads byte 1
// with mask 0x20.
inline bool black_at(const image_record& image, int32_t x, int32_t y) {
  return (image.rows[y][x >> 3] & (0x80 >> (x & 7))) == 0;
}

struct level_stats {
  int32_t centre = 0, high = 0, low = 0;
};

// Centre of mass and the 90 % and 5 % levels of profile[from .. to - 1].
level_stats profile_levels(const int32_t* profile, int32_t from, int32_t to, int32_t span, int32_t default_high) {
  // The weighted sum is 64-bit because counts are multiplied by image coordinates. Entries above
  // 999 share the last bin, so the levels top out at 999 while the centre still uses the full
  // values.
  int64_t sum = 0, weighted = 0;
  std::vector<int32_t> histogram(1000, 0);
  for (int32_t i = from; i < to; ++i) {
    sum += profile[i];
    weighted += int64_t{profile[i]} * i;
    ++histogram[static_cast<size_t>(std::min(profile[i], 999))];
  }
  level_stats st;
  // A profile without black has no centre of mass; the early return avoids the division by zero
  // and leaves centre and low at 0.
  if (sum <= 0) {
    st.high = default_high;
    return st;
  }
  st.centre = static_cast<int32_t>(weighted / sum);
  // A level is reached once more than the given share of entries lies at or below it. Zero entries
  // count towards the share, but low starts at level 1: with a span of 100 and 20 empty entries,
  // 20 > 5 holds at once and low is 1.
  const int32_t high_count = span * 90 / 100, low_count = span * 5 / 100;
  int32_t cumulative = 0;
  bool high_set = false, low_set = false;
  for (int32_t level = 0; level < 1000; ++level) {
    cumulative += histogram[static_cast<size_t>(level)];
    if (!low_set && level > 0 && cumulative > low_count) st.low = level, low_set = true;
    if (!high_set && cumulative > high_count) st.high = level, high_set = true;
  }
  return st;
}

// Walks from `start` towards `end` (step +-1) and returns where a run of
// below-threshold entries longer than `skip` begins to end the walk; the
// end itself when no such run is met. Passed-over light entries go to the
// excluded list when one is given.
int32_t walk_edge(const int32_t* profile, int32_t start, int32_t end, int32_t threshold, int32_t skip,
                  int32_t* excluded, int32_t* excluded_count) {
  const int32_t step = end >= start ? 1 : -1;
  // The counter is refilled by an entry at or above the threshold, so only consecutive light
  // entries use it up. With skip 2 and light entries at 12, 11 and 10 on a walk to the left, 12
  // and 11 are passed over and 10 is returned.
  int32_t counter = skip;
  for (int32_t i = start;; i += step) {
    if (profile[i] >= threshold) {
      counter = skip;
    } else if (counter == 0) {
      return i;
    } else {
      --counter;
      if (excluded != nullptr && *excluded_count < kExcludedColumns) excluded[(*excluded_count)++] = i;
    }
    if (i == end) break;
  }
  return end;
}

}  // namespace

// Both profiles are indexed by image coordinates and must be zero over the box on entry, since the
// row counts are added to them. The box is written back even when 0 is returned and may then be
// partly narrowed, so a caller that carries on after a failure has to set its own box.
int32_t refine_hole_box(const image_record& image, const punch_hole_settings& s, const uint8_t* black_count,
                        int32_t* row_profile, int32_t* column_profile, int32_t* px0, int32_t* py0, int32_t* px1,
                        int32_t* py1, int32_t* excluded) {
  const int32_t ex0 = *px0, ey0 = *py0, ex1 = *px1, ey1 = *py1;
  const int32_t skip_x = image.x_dpi * s.Skip / 300, skip_y = image.y_dpi * s.Skip / 300;
  int32_t x0 = ex0, y0 = ey0, x1 = ex1, y1 = ey1;
  int32_t ok = 0;
  // Rows are counted by whole bytes for speed, so pixels beyond x1 in its last byte count too: x1
  // = 104 takes in pixels up to 111.
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t bx = x0 / 8; bx <= x1 / 8; ++bx) row_profile[y] += black_count[image.rows[y][bx]];
  do {
    level_stats rows = profile_levels(row_profile, y0, y1, y1 - y0, x1 - x0);
    // Without enough contrast between the light and dark levels there is no edge to find.
    // Otherwise the threshold lies Good_Hole_Percent of the way from low to high.
    if (rows.low > s.Min_To_Max_Perc * rows.high / 100) break;
    int32_t t = rows.low + (rows.high - rows.low) * s.Good_Hole_Percent / 100;
    if (rows.centre >= y0) y0 = walk_edge(row_profile, std::min(rows.centre, y1), y0, t, skip_y, nullptr, nullptr);
    if (rows.centre <= y1) y1 = walk_edge(row_profile, std::max(rows.centre, y0), y1, t, skip_y, nullptr, nullptr);
    const int32_t h = y1 - y0 + 1;
    // At 300 dpi this accepts heights from 30 to 150 pixels; the width is held to the same range
    // below.
    if (h > image.y_dpi / 2 || h < image.y_dpi / 10) break;
    // Columns are counted pixel by pixel over the narrowed rows only, which is why the rows must
    // be settled first: black above or below the hole no longer blurs its left and right edges.
    for (int32_t x = x0; x <= x1; ++x) {
      int32_t n = 0;
      for (int32_t y = y0; y <= y1; ++y) n += black_at(image, x, y) ? 1 : 0;
      column_profile[x] = n;
    }
    level_stats cols = profile_levels(column_profile, x0, x1, x1 - x0, h);
    if (cols.low > s.Min_To_Max_Perc * cols.high / 100) break;
    t = cols.low + (cols.high - cols.low) * s.Good_Hole_Percent / 100;
    int32_t n = 0;
    for (int32_t i = 0; i < kExcludedColumns; ++i) excluded[i] = -1;
    const int32_t c = std::clamp(cols.centre, x0, x1);
    if (cols.centre >= x0) {
      x0 = walk_edge(column_profile, c, x0, t, skip_x, excluded, &n);
      // The light run that ended the walk lies at the box edge and is taken off the list again,
      // leaving the light columns inside the hole. With x0 = 10 and 12, 11 listed last, both are
      // removed.
      for (int32_t v = x0 + 1; n > 0 && excluded[n - 1] == v; ++v) excluded[--n] = -1;
    }
    if (cols.centre <= x1) {
      x1 = walk_edge(column_profile, c, x1, t, skip_x, excluded, &n);
      for (int32_t v = x1 - 1; n > 0 && excluded[n - 1] == v; --v) excluded[--n] = -1;
    }
    const int32_t w = x1 - x0 + 1;
    if (w > image.x_dpi / 2 || w < image.x_dpi / 10) break;
    // The division is integral, so 89 by 30 passes as 2 and 90 by 30 is rejected as 3.
    if (std::max(w, h) / std::max(std::min(w, h), 1) >= 3) break;
    ok = 1;
  } while (false);
  // The entry box is cleared, not the narrowed one, as counts were added over its full height;
  // leftovers would be added to the next candidate's profile.
  for (int32_t y = ey0; y <= ey1; ++y) row_profile[y] = 0;
  for (int32_t x = ex0; x <= ex1; ++x) column_profile[x] = 0;
  *px0 = x0, *py0 = y0, *px1 = x1, *py1 = y1;
  return ok;
}

// Without positive radii there is no circle to compare with, and the answer is false.
bool hole_reaches_beyond_circle(const image_record& image, const punch_hole_record& h) {
  return h.rx > 0 && h.ry > 0 && dark_beyond_circle_percent(image, h) > kSquareBeyondCirclePercent;
}

// The box is the only input: columns 100 to 139 give rx 20 and cx 119. Any circle fitted before is
// overwritten, and its confidence is dropped.
void make_solid_hole(punch_hole_record* h) {
  h->type = 2;
  h->size = std::max(h->x1 - h->x0, h->y1 - h->y0) + 1;
  h->rx = (h->x1 - h->x0 + 1) / 2, h->ry = (h->y1 - h->y0 + 1) / 2;
  h->cx = (h->x0 + h->x1) / 2, h->cy = (h->y0 + h->y1) / 2;
  h->confidence = 0;
}

// The region is measured in mask cells of 8 pixels, hence the factor 8 against the pixel diameter.
// A region of 3 by 4 cells has an aspect of 75.
int32_t region_size_ok(int32_t dpi, int32_t max_hole_diameter, int32_t aspect_ratio, const mask_region& g) {
  const int32_t w = g.max_x - g.min_x + 1, h = g.max_y - g.min_y + 1;
  const int32_t d_max = dpi * max_hole_diameter / 300;
  if (std::min(w, h) * 100 / std::max(w, h) < aspect_ratio) return 0;
  return (8 * w <= d_max && 8 * h <= d_max) ? 1 : 0;
}

// The four corner pixels of the cell must lie outside radius r and within r + Margin, so a cell
// cut by either circle does not count. With size 80, Margin 20 and centre (400, 400), row 50
// column 55 touches the inner circle and fails, while column 56 passes.
int32_t cell_in_hole_ring(const punch_hole_record& h, const punch_hole_settings& s, int32_t row, int32_t column) {
  const int64_t r = h.size / 2, big = r + s.Margin;
  const int64_t dx = 8 * int64_t{column} - h.cx, dy = 8 * int64_t{row} - h.cy;
  for (int64_t ox : {int64_t{0}, int64_t{7}})
    for (int64_t oy : {int64_t{0}, int64_t{7}}) {
      const int64_t q = (dx + ox) * (dx + ox) + (dy + oy) * (dy + oy);
      if (q <= r * r || q > big * big) return 0;
    }
  return 1;
}

int32_t centre_in_search_band(int32_t x, int32_t y, const page_quad& b, const page_quad& c) {
  return (point_in_quad(x, y, b) == 1 && point_in_quad(x, y, c) == 0) ? 1 : 0;
}

// The small holes are kept or dropped together: with Min_Small_Holes at 2, two become type 0 and
// three stay. Larger holes neither count nor change.
void apply_small_hole_rule(int32_t dpi, const punch_hole_settings& s, punch_hole_record* records, int32_t count) {
  const int32_t d_small = dpi * s.Small_Hole_Diameter_Thr / 300;
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) n += (records[i].size < d_small && records[i].type == 1) ? 1 : 0;
  if (n > s.Min_Small_Holes) return;
  for (int32_t i = 0; i < count; ++i)
    if (records[i].size < d_small && records[i].type == 1) records[i].type = 0;
}

// Records from columns are re-measured in place first, then regions outside columns are appended
// behind them. The profiles are shared by the candidates and rely on refine_hole_box leaving them
// zeroed.
void evaluate_hole_regions(const image_record& image, const punch_hole_settings& s, const image_record& mask,
                           mask_region* regions, int32_t region_count, const page_quad& page, const page_quad& b,
                           const page_quad& c, int32_t* row_profile, int32_t* column_profile,
                           punch_hole_record* records, int32_t* count, int32_t limit) {
  uint8_t black_count[256];
  build_black_count_table(black_count);
  const int32_t W = image.width, H = image.height, dpi = image.x_dpi;
  const int32_t d_min = dpi * s.Min_Hole_Diameter / 300, d_max = dpi * s.Max_Hole_Diameter / 300;
  const int32_t m_max = dpi * s.Max_Margin_Count / 300;
  int32_t excluded[kExcludedColumns];
  auto reset_excluded = [&] { std::fill(excluded, excluded + kExcludedColumns, -1); };
  for (int32_t i = 0; i < *count; ++i) {
    punch_hole_record& h = records[i];
    if (h.from_column != 1) continue;
    if (h.type == 2) {
      // Column records arrive in mask cells and leave in pixels, so a second pass over the same
      // record would scale it again. Cells 10 to 14 become pixels 64 to 136, a margin of two cells
      // clipped to the image.
      h.x0 = std::max(h.x0 - 2, 0) * 8, h.x1 = std::min(8 * h.x1 + 24, W - 1);
      h.y0 = std::max(h.y0 - 2, 0) * 8, h.y1 = std::min(8 * h.y1 + 24, H - 1);
      h.size = std::max(h.x1 - h.x0, h.y1 - h.y0) + 1;
      h.rx = (h.x1 - h.x0 + 1) / 2, h.ry = (h.y1 - h.y0 + 1) / 2;
      h.cx = (h.x0 + h.x1) / 2, h.cy = (h.y0 + h.y1) / 2;
    } else if (h.type == 1) {
      int32_t x0 = std::max(h.x0 - 2, 0) * 8, x1 = std::min(8 * h.x1 + 24, W - 1);
      int32_t y0 = std::max(h.y0 - 2, 0) * 8, y1 = std::min(8 * h.y1 + 24, H - 1);
      reset_excluded();
      if (refine_hole_box(image, s, black_count, row_profile, column_profile, &x0, &y0, &x1, &y1, excluded) != 1) {
        reset_excluded();
        // The failed refinement may have moved the box, so it is rebuilt from the cells without
        // the margin: cells 10 to 14 give 80 to 120.
        x0 = std::max(h.x0, 0) * 8, x1 = std::min(8 * h.x1 + 8, W - 1);
        y0 = std::max(h.y0, 0) * 8, y1 = std::min(8 * h.y1 + 8, H - 1);
      }
      h.x0 = x0, h.y0 = y0, h.x1 = x1, h.y1 = y1;
      h.size = std::max(x1 - x0, y1 - y0) + 1;
      h.cx = (x0 + x1) / 2, h.cy = (y0 + y1) / 2;
      if (point_in_quad(h.cx, h.cy, page) == 1) {
        fit_hole_circle(image, s, &h, excluded);
        // A square hole of a comb or wire column fits a circle well, but a
        // disc of that circle's size leaves its corners: its dark pixels
        // beyond the circle make it a solid hole, re-measured and filled as
        // its box.
        if (hole_reaches_beyond_circle(image, h)) make_solid_hole(&h);
      } else {
        // The record stays in the list, so readers must check the type and not rely on the count.
        h.type = 0;
      }
    }
  }
  for (int32_t g = 0; g < region_count; ++g) {
    const mask_region& region = regions[g];
    if (region.in_column == 1 || *count >= limit) continue;
    if (region_size_ok(dpi, s.Max_Hole_Diameter, s.Hole_Mask_Aspect_Ratio, region) != 1) continue;
    int32_t x0 = std::max(region.min_x - 2, 0) * 8, x1 = std::min(8 * region.max_x + 24, W - 1);
    int32_t y0 = std::max(region.min_y - 2, 0) * 8, y1 = std::min(8 * region.max_y + 24, H - 1);
    reset_excluded();
    if (refine_hole_box(image, s, black_count, row_profile, column_profile, &x0, &y0, &x1, &y1, excluded) != 1)
      continue;
    // The slot is filled before the candidate has passed its tests. A rejection leaves the count
    // alone and the next candidate overwrites it, hence the reset to an empty record.
    punch_hole_record& h = records[*count];
    h = punch_hole_record{};
    h.x0 = x0, h.y0 = y0, h.x1 = x1, h.y1 = y1;
    h.size = std::max(x1 - x0, y1 - y0) + 1;
    h.cx = (x0 + x1) / 2, h.cy = (y0 + y1) / 2;
    fit_hole_circle(image, s, &h, excluded);
    // Many dark cells just outside the circle mean that the dark area continues past it, as in a
    // larger blot or a line.
    int32_t ring = 0;
    for (int32_t my = region.min_y; my <= region.max_y; ++my)
      for (int32_t mx = region.min_x; mx <= region.max_x; ++mx)
        if (mask.rows[my][mx] == 255 && cell_in_hole_ring(h, s, my, mx) == 1) ++ring;
    if (ring > m_max) continue;
    const int32_t d = h.size;
    if (d < d_min || d > d_max) continue;
    const int32_t rh = region.max_y - region.min_y + 1, rw = region.max_x - region.min_x + 1;
    // The hole must fill enough of its region: 10 rows are 80 pixels, so a Comp_Hole_Perc of 50
    // asks for a size of at least 40.
    if (d < rh * s.Comp_Hole_Perc * 8 / 100 || d < rw * s.Comp_Hole_Perc * 8 / 100) continue;
    if (centre_in_search_band(h.cx, h.cy, b, c) != 1) continue;
    // A low confidence does not discard the candidate; it is recorded with type 0.
    h.type = h.confidence > s.Min_Hole_Conf ? 1 : 0;
    // A solid square (a logo, a printed box) fits a circle well enough to
    // pass the confidence, but its corners stay dark beyond the circle; a
    // round hole leaves them as paper.
    if (h.type == 1 && dark_corner_percent(image, h) > kSquareCornerPercent) h.type = 0;
    if (*count + 1 < limit) ++*count;
  }
}

// Answers 1 when nothing can be judged: another pixel depth, a radius below 1 or a disc outside
// the image. Only a clear mismatch therefore rejects a hole.
int32_t hole_shows_backing(const image_record& image, const punch_hole_record& h, const uint8_t* background,
                           int32_t tolerance) {
  if (image.bits_per_pixel != 8 && image.bits_per_pixel != 24) return 1;
  const int32_t channels = image.bits_per_pixel == 24 ? 3 : 1;
  // Three quarters of the smaller radius keeps the samples off the blurred rim; radii 20 and 18
  // give 13.
  const int64_t r = (h.rx > 0 && h.ry > 0 ? std::min(h.rx, h.ry) : h.size / 2) * 3 / 4;
  if (r < 1) return 1;
  uint32_t histogram[3][256] = {};
  int64_t n = 0;
  const int64_t y0 = std::max<int64_t>(h.cy - r, 0), y1 = std::min<int64_t>(h.cy + r, image.height - 1);
  const int64_t x0 = std::max<int64_t>(h.cx - r, 0), x1 = std::min<int64_t>(h.cx + r, image.width - 1);
  for (int64_t y = y0; y <= y1; ++y) {
    const uint8_t* row = image.rows[y];
    for (int64_t x = x0; x <= x1; ++x) {
      if ((x - h.cx) * (x - h.cx) + (y - h.cy) * (y - h.cy) > r * r) continue;
      for (int32_t c = 0; c < channels; ++c) ++histogram[c][row[x * channels + c]];
      ++n;
    }
  }
  if (n == 0) return 1;
  for (int32_t c = 0; c < channels; ++c) {
    // The median is the first level at which at least half of the pixels have been seen. With two
    // pixels at 40 and three at 50, 4 < 5 moves on from 40 and the result is 50.
    int64_t seen = 0;
    int32_t median = 0;
    while (median < 255 && (seen += histogram[c][median]) * 2 < n) ++median;
    // The test is one-sided: a channel brighter than the backing by more than the tolerance fails,
    // a darker one passes.
    if (median - int32_t{background[c]} > tolerance) return 0;
  }
  return 1;
}
