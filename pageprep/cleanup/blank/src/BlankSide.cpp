// The single-side blank test: input checks, the scanner-background mask,
// the byte-table test of 1-bit sides and the pixel test of grey and colour
// sides. See BlankPages.h.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pageprep/BitonalUtils.h"
#include "pageprep/BlankPages.h"
#include "pageprep/Components.h"
#include "pageprep/Fills.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/NumericGeometry.h"
#include "pageprep/PageBackground.h"

namespace {

constexpr int32_t kWhiteByte = 0xFF;
// The page background estimate works with cells of 32 levels per channel.
constexpr int32_t kBackgroundBins = 256 / 32;
constexpr int32_t kBackgroundSampleStep = 8;

// Whole pixels for a double that may be far outside the int range.
int32_t clamp_to_int(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -1e9, 1e9));
}

// The count grids: cells of half an inch, two extra rows and columns so
// that the 2 x 2 block of the last cell stays inside.
// Where a byte of a 1-bit row is counted: at its middle pixel, 8 k + 4.
constexpr int32_t kByteMiddle = 4;

struct window_grids {
  int32_t cell = 1;
  int32_t columns = 0;
  std::vector<int32_t> content, edges;
  bool make(const image_record& image) {
    // A resolution of 1 would give cells of 0 pixels.
    cell = std::max(1, image.x_dpi / 2);
    // A byte of a 1-bit row is counted at its middle pixel, which may lie up
    // to three pixels beyond the row's last pixel; a count also reaches the
    // next cell.
    columns = (image.width + kByteMiddle) / cell + 2;
    const size_t rows = static_cast<size_t>(image.height / cell + 2);
    try {
      content.assign(rows * static_cast<size_t>(columns), 0);
      edges.assign(rows * static_cast<size_t>(columns), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  int32_t add_content(int32_t y, int32_t x, int64_t limit, int32_t amount) {
    return add_to_window_counts(y / cell, x / cell, columns, limit, amount, content.data());
  }
  int32_t add_edge(int32_t y, int32_t x, int64_t limit, int32_t amount) {
    return add_to_window_counts(y / cell, x / cell, columns, limit, amount, edges.data());
  }
};

struct side_limits {
  int64_t content;  // LB
  int64_t edges;    // LE
  int32_t least_run;
};

side_limits limits_for(const image_record& image, const blank_page_settings& s) {
  const int64_t dpi = image.x_dpi;
  side_limits l;
  l.content = ((dpi * s.black_limit) / 300) * dpi / 300;
  l.edges = (dpi * s.edge_limit) / 300;
  l.least_run = static_cast<int32_t>(std::max<int64_t>(1, (dpi * s.run) / 300));
  return l;
}

// The row span of the page area, or false when the row is not tested.
bool area_row_span(const image_record& image, const blank_page_area& area, int32_t y, int32_t* left,
                   int32_t* right) {
  int32_t xl = 0, xr = 0;
  quad_row_span(y, area.quad, &xl, &xr);
  if (xl > image.width || xr < 0) return false;
  const int32_t m = area.margin;
  xl = std::max(xl, m);
  xr = std::min(xr, image.width - m - 1);
  if (xl >= xr - m) return false;
  // A negative step-in setting gives a negative margin: stay in the row.
  *left = std::max(xl, 0);
  *right = std::min(xr, image.width - 1);
  return *left <= *right;
}

struct corner_points {
  int32_t tlx, tly, trx, try_, blx, bly, brx, bry;
};

corner_points corners_of(const page_quad& q) {
  return {clamp_to_int(q.tl.x), clamp_to_int(q.tl.y), clamp_to_int(q.tr.x), clamp_to_int(q.tr.y),
          clamp_to_int(q.bl.x), clamp_to_int(q.bl.y), clamp_to_int(q.br.x), clamp_to_int(q.br.y)};
}

bool near_corner(const blank_page_settings& s, const corner_points& c, int32_t y, int32_t x, int32_t radius) {
  if (s.ignore_corners != 1) return false;
  return point_near_quad_corner(y, x, c.tlx, c.tly, c.trx, c.try_, c.blx, c.bly, c.brx, c.bry, radius) == 1;
}

void paint_holes(image_record* image, int32_t count, const punch_hole_record* holes, uint8_t red, uint8_t green,
                 uint8_t blue) {
  const int32_t widening = (image->x_dpi * 8) / 100;
  for (int32_t i = 0; i < count; ++i) {
    if (holes[i].type != 1) continue;
    fill_disc_with_noise(image, holes[i].cx, holes[i].cy, holes[i].size + widening, red, green, blue, 0, 0, 0);
  }
}

struct central_counts {
  int64_t black = 0;
  int64_t total = 0;
};

// Black pixels of the whole bytes of the 400 x 400 window about the middle
// of the page area (B), and the pixels of those bytes (T).
central_counts count_central_window(const image_record& image, const blank_page_area& area, const uint8_t* black) {
  central_counts c;
  const int32_t mid = (area.top + area.bottom) / 2;
  const int32_t r0 = std::max(area.top, mid - 200);
  const int32_t r1 = std::min({area.bottom, mid + 200, image.height - 1});
  int32_t xl = 0, xr = 0;
  quad_row_span(mid, area.quad, &xl, &xr);
  const int32_t cm = static_cast<int32_t>((int64_t{xl} + xr) / 2);
  const int32_t c0 = std::clamp(std::max(xl, cm - 200), 0, image.width - 1);
  const int32_t c1 = std::clamp(std::min(xr, cm + 200), 0, image.width - 1);
  if (c0 > c1 || r0 > r1) return c;
  for (int32_t y = r0; y <= r1; ++y)
    for (int32_t k = c0 / 8; k <= c1 / 8; ++k) c.black += black[image.rows[y][k]];
  c.total = int64_t{c1 / 8 - c0 / 8 + 1} * (r1 - r0 + 1) * 8;
  return c;
}

// The first x from `x` to `last` whose grey lies outside low .. high, or
// last + 1; sixteen pixels at a time where the processor allows.
int32_t skip_grey_background(const uint8_t* row, int32_t x, int32_t last, int32_t low, int32_t high) {
  if (low > high) return x;
#if defined(__SSE2__)
  const __m128i lo = _mm_set1_epi8(static_cast<char>(low));
  const __m128i span = _mm_set1_epi8(static_cast<char>(high - low));
  while (x + 15 <= last) {
    const __m128i v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), lo);
    // Within the range exactly when max(v - low, span) is the span.
    const __m128i inside = _mm_cmpeq_epi8(_mm_max_epu8(v, span), span);
    if (_mm_movemask_epi8(inside) != 0xFFFF) break;
    x += 16;
  }
#endif
  while (x <= last && row[x] >= low && row[x] <= high) ++x;
  return x;
}

}  // namespace

int32_t point_near_quad_corner(int32_t y, int32_t x, int32_t tlx, int32_t tly, int32_t trx, int32_t try_,
                               int32_t blx, int32_t bly, int32_t brx, int32_t bry, int32_t radius) {
  const int64_t r2 = int64_t{radius} * radius;
  const int32_t cx[4] = {tlx, trx, blx, brx};
  const int32_t cy[4] = {tly, try_, bly, bry};
  for (int k = 0; k < 4; ++k) {
    const int64_t dy = int64_t{y} - cy[k], dx = int64_t{x} - cx[k];
    if (dy * dy + dx * dx <= r2) return 1;
  }
  return 0;
}

int32_t add_to_window_counts(int32_t row, int32_t column, int32_t grid_width, int64_t limit, int32_t amount,
                             int32_t* grid) {
  int32_t* cells[4] = {grid + static_cast<size_t>(row) * grid_width + column,
                       grid + static_cast<size_t>(row) * grid_width + column + 1,
                       grid + static_cast<size_t>(row + 1) * grid_width + column,
                       grid + static_cast<size_t>(row + 1) * grid_width + column + 1};
  for (int32_t* cell : cells) {
    *cell += amount;
    if (*cell > limit) return 1;
  }
  return 0;
}

void build_leading_black_table(uint8_t* table) {
  for (int32_t v = 0; v < 256; ++v) {
    int32_t n = 0;
    while (n < 8 && (v & (0x80 >> n)) == 0) ++n;
    table[v] = static_cast<uint8_t>(n);
  }
}

void build_trailing_black_table(uint8_t* table) {
  for (int32_t v = 0; v < 256; ++v) {
    int32_t n = 0;
    while (n < 8 && (v & (1 << n)) == 0) ++n;
    table[v] = static_cast<uint8_t>(n);
  }
}

void build_inner_run_table(uint8_t* table, int32_t least_run) {
  for (int32_t v = 0; v < 256; ++v) {
    int32_t runs = 0, length = 0;
    bool white_before = false;
    for (int32_t bit = 0; bit < 8; ++bit) {
      const bool white = (v & (0x80 >> bit)) != 0;
      if (white) {
        if (white_before && length >= least_run) ++runs;
        white_before = true;
        length = 0;
      } else if (white_before) {
        ++length;
      }
    }
    table[v] = static_cast<uint8_t>(runs);
  }
}

int32_t check_blank_side_input(const image_record& image, const page_quad& q) {
  if (image.x_dpi < 1 || image.y_dpi < 1) return kBlankBadResolution;
  if (image.width < 1 || image.height < 1) return kBlankBadSize;
  if (!(q.tl.y < q.bl.y && q.tr.y < q.br.y && q.bl.x < q.br.x && q.tl.x < q.tr.x)) return kBlankBadQuad;
  return 0;
}

blank_page_area blank_area(const image_record& image, const page_quad& quad, int32_t step_in) {
  blank_page_area area;
  const double s = (quad.bl.x - quad.tl.x) / (quad.bl.y - quad.tl.y);
  area.margin = clamp_to_int(std::sqrt(1 + s * s) * step_in * image.x_dpi / 300);
  area.quad = quad;
  shrink_quad(area.margin, &area.quad);
  const page_quad& q = area.quad;
  const double m = area.margin;
  area.top = clamp_to_int(std::max(m, std::min(q.tl.y, q.tr.y)));
  area.bottom = clamp_to_int(std::min(image.height - m, std::max(q.bl.y, q.br.y)));
  area.top = std::max(area.top, 0);
  area.bottom = std::min(area.bottom, image.height);
  return area;
}

int32_t test_side_blank(const blank_page_settings& s, image_record* image, page_quad quad, int32_t hole_count,
                        const punch_hole_record* holes, const uint8_t* median, int32_t* verdict) {
  const int32_t checked = check_blank_side_input(*image, quad);
  if (checked < 0) return checked;
  image_record mask;
  init_image_record(&mask);
  if (s.scanner_bkg_detect == 1 && image->bits_per_pixel > 1) {
    const int32_t t = std::min(s.scanner_bkg_diff, (s.colour_edge * 8) / 2);
    uint8_t low[3] = {}, high[3] = {};
    const int32_t channels = std::min(3, image->bits_per_pixel / 8);
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t c = median[std::min(k, channels - 1)];
      low[k] = static_cast<uint8_t>(std::clamp(c - t, 0, 255));
      high[k] = static_cast<uint8_t>(std::clamp(c + t, 0, 255));
    }
    const int32_t r =
        build_color_range_mask(0, s.scanner_bkg_fill_dist, *image, low, high, s.scanner_bkg_picture_reject, &mask);
    if (r < 0) {
      free_image_record(&mask);
      return r;
    }
  }
  const int32_t r = image->bits_per_pixel == 1 ? test_bitonal_side_blank(image, quad, s, hole_count, holes, verdict)
                                               : test_color_side_blank(image, quad, s, hole_count, holes, mask, verdict);
  free_image_record(&mask);
  return r;
}

int32_t test_bitonal_side_blank(image_record* image, page_quad quad, const blank_page_settings& s,
                                int32_t hole_count, const punch_hole_record* holes, int32_t* verdict) {
  *verdict = 0;
  if (s.holes == 1) paint_holes(image, hole_count, holes, 247, 247, 247);
  const side_limits lim = limits_for(*image, s);
  uint8_t leading[256], trailing[256], inner[256], black[256];
  build_leading_black_table(leading);
  build_trailing_black_table(trailing);
  build_inner_run_table(inner, lim.least_run);
  build_black_count_table(black);
  const blank_page_area area = blank_area(*image, quad, s.step_in);
  if (area.top >= area.bottom) {
    *verdict = 1;
    return 0;
  }

  // The central window: a page that is mostly one colour but holds more
  // than the black limit of the other has content whatever the grids see.
  const central_counts centre = count_central_window(*image, area, black);
  const int64_t b = centre.black, w = centre.total - centre.black;
  if ((b < w && b > s.black_limit) || (b > w && w > s.black_limit)) return 0;
  // Polarity: the majority colour of the page is its background.
  const uint8_t flip = (w > b || centre.total == 0) ? uint8_t{0} : uint8_t{0xFF};

  window_grids grids;
  if (!grids.make(*image)) return -1;
  const corner_points corners = corners_of(area.quad);
  const int32_t radius = image->x_dpi;
  const int32_t g = lim.least_run;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    int32_t xl = 0, xr = 0;
    if (!area_row_span(*image, area, y, &xl, &xr)) continue;
    const uint8_t* row = image->rows[y];
    const int32_t first = xl / 8, last = xr / 8;
    int32_t p = 0;
    bool passing = true;  // passing over white bytes
    int32_t last_taken = -1;
    for (int32_t k = first; k <= last; ++k) {
      const uint8_t v = static_cast<uint8_t>(row[k] ^ flip);
      if (passing) {
        if (v == kWhiteByte) continue;
        passing = false;
      }
      last_taken = k;
      const int32_t x = k * 8 + kByteMiddle;
      const bool near = near_corner(s, corners, y, x, radius);
      if (!near && grids.add_content(y, x, lim.content, black[v])) return 0;
      if (v == kWhiteByte) {
        if (p >= g) {
          if (grids.add_edge(y, x, lim.edges, 1)) return 0;
          p = 0;
          passing = true;
        }
        continue;
      }
      if (v == 0) {
        if (!near) p += 8;
        continue;
      }
      if (p > 0 || !near) {
        if (leading[v] + p >= g && grids.add_edge(y, x, lim.edges, 1)) return 0;
        if (!near && grids.add_edge(y, x, lim.edges, inner[v])) return 0;
      }
      if (!near) p = trailing[v];
    }
    if (p >= g && last_taken >= 0) {
      const int32_t x = std::min((last_taken + 1) * 8, image->width - 1);
      if (grids.add_edge(y, x, lim.edges, 1)) return 0;
    }
  }
  *verdict = 1;
  return 0;
}

int32_t test_color_side_blank(image_record* image, page_quad quad, const blank_page_settings& s,
                              int32_t hole_count, const punch_hole_record* holes, image_record mask,
                              int32_t* verdict) {
  *verdict = 0;
  uint8_t bg[3] = {255, 255, 255};
  int32_t r = estimate_page_background_color(*image, quad, s.step_in, kBackgroundSampleStep, kBackgroundBins, bg);
  if (r < 0) return r;
  if (s.scanner_bkg_detect == 1) paint_mask_color(mask, bg, image);
  window_grids grids;
  if (!grids.make(*image)) return -1;
  const side_limits lim = limits_for(*image, s);
  const blank_page_area area = blank_area(*image, quad, s.step_in);
  if (s.holes == 1) paint_holes(image, hole_count, holes, bg[2], bg[1], bg[0]);
  const int32_t channels = image->bits_per_pixel == 8 ? 1 : 3;
  const int32_t stride = image->bits_per_pixel / 8;
  // Per channel and level: 1 when the level is within the background
  // tolerance, so that a pixel is tested by one lookup per channel.
  uint8_t near_bg[3][256];
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t v = 0; v < 256; ++v) near_bg[k][v] = std::abs((v >> 3) - (bg[k] >> 3)) < s.colour_edge ? 1 : 0;
  // On grey pages the background levels form one range.
  int32_t grey_low = 256, grey_high = -1;
  for (int32_t v = 0; v < 256; ++v)
    if (near_bg[0][v]) {
      grey_low = std::min(grey_low, v);
      grey_high = v;
    }
  auto background = [&](const uint8_t* p) {
    return channels == 1 ? near_bg[0][p[0]] != 0 : (near_bg[0][p[0]] & near_bg[1][p[1]] & near_bg[2][p[2]]) != 0;
  };
  const corner_points corners = corners_of(area.quad);
  const int32_t radius = image->x_dpi;
  const int32_t g = lim.least_run;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    int32_t xl = 0, xr = 0;
    if (!area_row_span(*image, area, y, &xl, &xr)) continue;
    const uint8_t* row = image->rows[y];
    int32_t q = 0;
    for (int32_t x = xl; x <= xr;) {
      const uint8_t* p = row + static_cast<size_t>(x) * stride;
      if (background(p)) {
        if (q >= g) {
          if (grids.add_edge(y, x, lim.edges, 1)) return 0;
          q = 0;
        }
        // Further background pixels change nothing until the next content.
        if (channels == 1) {
          x = skip_grey_background(row, x + 1, xr, grey_low, grey_high);
        } else {
          for (++x; x <= xr && background(row + static_cast<size_t>(x) * stride); ++x) {
          }
        }
        continue;
      }
      if (!near_corner(s, corners, y, x, radius)) {
        if (grids.add_content(y, x, lim.content, 1)) return 0;
        ++q;
      }
      ++x;
    }
  }
  *verdict = 1;
  return 0;
}
