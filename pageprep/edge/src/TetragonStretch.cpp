// The tetragon stretch; see TetragonStretch.h.
#include "pageprep/TetragonStretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "internal/StretchKernels.h"
#include "pageprep/ImageRecord.h"

namespace pageprep::detail {

namespace {
bool vector_enabled = true;
}  // namespace

void set_stretch_vector_enabled(bool enabled) { vector_enabled = enabled; }

void stretch_row(const uint8_t* src, uint8_t* out, int32_t spp, int32_t first, int32_t last, int32_t width,
                 double scale, double offset) {
  (void)width;
  const size_t step = static_cast<size_t>(spp);
  for (int32_t x = first; x <= last; ++x) {
    const double s = scale * x + offset;
    const int32_t i = static_cast<int32_t>(s);
    const double f = s - i;
    const uint8_t* p = src + static_cast<size_t>(i) * step;
    uint8_t* o = out + static_cast<size_t>(x) * step;
    for (size_t k = 0; k < step; ++k) o[k] = stretch_blend(p[k], p[k + step], f);
  }
}

void stretch_column_row(const stretch_columns& c, int32_t y, uint8_t* out, int32_t begin) {
  for (int32_t b = begin; b < c.count; ++b) {
    if (y < c.first[b] || y > c.last[b]) continue;
    const double s = c.scale[b] * y + c.offset[b];
    const int32_t j = static_cast<int32_t>(s);
    out[b] = stretch_blend(c.rows[j][b], c.rows[j + 1][b], s - j);
  }
}

}  // namespace pageprep::detail

namespace {

enum { TL = 0, TR = 1, BL = 2, BR = 3 };

// A line v = a u + c.
struct Line {
  double a, c;
  double at(double u) const { return a * u + c; }
};

// The line through (u1, v1) and (u2, v2), written v = a u + c with v the
// coordinate along which the two points differ in u.
Line through(double u1, double v1, double u2, double v2) {
  const double a = (v2 - v1) / (u2 - u1);
  return {a, v1 - a * u1};
}

bool finite(const quad_point q[4]) {
  for (int k = 0; k < 4; ++k) {
    if (!std::isfinite(q[k].x) || !std::isfinite(q[k].y)) return false;
  }
  return true;
}

// A position s = scale t + offset is used when it is finite and inside
// (-1, limit - 1), so that its truncation i and i + 1 are both pixels. The
// positions t in [0, count) that are used form one interval, as the
// computed s is monotone in t: its first and last member (first > last
// when there is none). Found by bisection with that test.
void used_interval(double scale, double offset, int32_t count, int32_t limit, int32_t* first, int32_t* last) {
  *first = 0;
  *last = -1;
  if (count <= 0 || !std::isfinite(scale) || !std::isfinite(offset)) return;
  // A position inside the interval, if any: the middle of the limits' crossings.
  const bool rising = scale >= 0;
  auto before_interval = [&](int32_t t) {
    const double s = scale * t + offset;
    return rising ? !(s > -1.0) : !(s < limit - 1);
  };
  auto after_interval = [&](int32_t t) {
    const double s = scale * t + offset;
    return rising ? !(s < limit - 1) : !(s > -1.0);
  };
  // The first t not before the interval, then the first t after it.
  int32_t lo = 0, hi = count;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (before_interval(mid)) lo = mid + 1;
    else hi = mid;
  }
  const int32_t start = lo;
  hi = count;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (after_interval(mid)) hi = mid;
    else lo = mid + 1;
  }
  *first = start;
  *last = lo - 1;
}

// One interpolated line of bytes: out[x] from src at s = scale x + offset
// (`spp` bytes a pixel, `count` positions); where s lies outside (-1,
// limit - 1) out receives src's own pixel.
void resample(const uint8_t* src, uint8_t* out, int32_t spp, int32_t count, int32_t limit, double scale,
              double offset, bool vector) {
  int32_t first = 0, last = -1;
  used_interval(scale, offset, count, limit, &first, &last);
  const size_t step = static_cast<size_t>(spp);
  if (first > last) {
    std::memcpy(out, src, static_cast<size_t>(count) * step);
    return;
  }
  std::memcpy(out, src, static_cast<size_t>(first) * step);
  std::memcpy(out + static_cast<size_t>(last + 1) * step, src + static_cast<size_t>(last + 1) * step,
              static_cast<size_t>(count - last - 1) * step);
  if (vector) first = pageprep::detail::stretch_row_avx2(src, out, spp, first, last, limit, scale, offset);
  pageprep::detail::stretch_row(src, out, spp, first, last, limit, scale, offset);
}

edge_point_list* side(page_edge_state* e, int k) {
  return k == 0 ? &e->left : k == 1 ? &e->right : k == 2 ? &e->top : &e->bottom;
}

/*---------------------------------------------------------------------*
 *                    The stretch and its stages                       *
 *---------------------------------------------------------------------*/

// The side lines of the two passes. Horizontal pass: x = a y + c for the
// source sides and the target sides taken at the source rows. Vertical
// pass: y = a x + c in the frame the horizontal pass leaves (target
// columns, source rows), onto the target top and bottom.
struct stretch_lines {
  Line src_left, src_right, dst_left, dst_right;
  Line src_top, src_bottom, dst_top, dst_bottom;
};

// The lines from the source tetragon A onto the target B; false when a
// side has no extent along its pass, so that nothing can be stretched.
bool plan_stretch(const quad_point A[4], const quad_point B[4], stretch_lines* l) {
  if (A[BL].y == A[TL].y || A[BR].y == A[TR].y) return false;
  l->src_left = through(A[TL].y, A[TL].x, A[BL].y, A[BL].x);
  l->src_right = through(A[TR].y, A[TR].x, A[BR].y, A[BR].x);
  l->dst_left = through(A[TL].y, B[TL].x, A[BL].y, B[BL].x);
  l->dst_right = through(A[TR].y, B[TR].x, A[BR].y, B[BR].x);
  if (B[TR].x == B[TL].x || B[BR].x == B[BL].x) return false;
  l->src_top = through(B[TL].x, A[TL].y, B[TR].x, A[TR].y);
  l->src_bottom = through(B[BL].x, A[BL].y, B[BR].x, A[BR].y);
  l->dst_top = through(B[TL].x, B[TL].y, B[TR].x, B[TR].y);
  l->dst_bottom = through(B[BL].x, B[BL].y, B[BR].x, B[BR].y);
  return true;
}

// What the vertical pass reads, for output row y, from rows of the
// horizontal pass's result near y: per column byte the scale, the offset
// and the interval of rows whose positions are used (the same for the
// bytes of a pixel), the rows made so far, and over all columns how far a
// used position lies from its row.
struct column_maps {
  std::vector<double> scale, offset;
  std::vector<int32_t> first_row, last_row;
  std::vector<uint8_t*> rows;
  double reach = 0.0;
};

// Stage 1: the column maps of a W x H page of `step` bytes a pixel; -1
// when the memory is not there.
int32_t map_columns(const stretch_lines& l, int32_t W, int32_t H, size_t step, column_maps* m) {
  const size_t bytes = static_cast<size_t>(W) * step;
  try {
    m->scale.resize(bytes), m->offset.resize(bytes), m->first_row.resize(bytes), m->last_row.resize(bytes);
    m->rows.resize(static_cast<size_t>(H));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (int32_t x = 0; x < W; ++x) {
    const double yt = l.src_top.at(x), yb = l.src_bottom.at(x), yt2 = l.dst_top.at(x), yb2 = l.dst_bottom.at(x);
    const double sc = (yb - yt) / (yb2 - yt2), of = yt - sc * yt2;
    int32_t first = 0, last = -1;
    used_interval(sc, of, H, H, &first, &last);
    if (first <= last) {
      // s - y is affine in y: its largest size is at an end.
      m->reach = std::max({m->reach, std::fabs(sc * first + of - first), std::fabs(sc * last + of - last)});
    }
    for (size_t k = 0; k < step; ++k) {
      const size_t b = static_cast<size_t>(x) * step + k;
      m->scale[b] = sc, m->offset[b] = of, m->first_row[b] = first, m->last_row[b] = last;
    }
  }
  return 0;
}

// Stage 2: both passes over the page. Output row y reads rows y - band + 1
// .. y + band of the horizontal pass (a truncated position is within one
// of its row, plus a row for rounding): the horizontal pass runs row by row
// just ahead of the vertical one into a ring of 2 band + 1 rows (the whole
// page when the band is that wide). A row is made before the output row of
// the same index is written, so the output may be the source itself;
// positions outside the source keep the source's pixel, as in a copy of
// the page. -1 when the memory for the ring is not there.
int32_t stretch_passes(const image_record& image, const stretch_lines& l, int32_t spp, column_maps& m,
                       image_record* output) {
  const int32_t W = image.width, H = image.height;
  const size_t bytes = static_cast<size_t>(W) * static_cast<size_t>(spp);
  const int32_t band = m.reach < H ? static_cast<int32_t>(m.reach) + 3 : H;
  const int32_t ring_rows = band < (H - 1) / 2 ? 2 * band + 1 : H;
  std::vector<uint8_t> ring;
  try {
    ring.resize(static_cast<size_t>(ring_rows) * bytes);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const bool vector = pageprep::detail::vector_enabled && pageprep::detail::stretch_vector_available();
  const pageprep::detail::stretch_columns columns{
      m.scale.data(),
      m.offset.data(),
      m.first_row.data(),
      m.last_row.data(),
      m.rows.data(),
      static_cast<int32_t>(bytes),
      bytes == 0 ? 0 : *std::max_element(m.first_row.begin(), m.first_row.end()),
      bytes == 0 ? -1 : *std::min_element(m.last_row.begin(), m.last_row.end())};
  int32_t made = 0;
  for (int32_t y = 0; y < H; ++y) {
    for (const int32_t need = std::min(H - 1, y + band); made <= need; ++made) {
      uint8_t* row = ring.data() + static_cast<size_t>(made % ring_rows) * bytes;
      const double xl = l.src_left.at(made), xr = l.src_right.at(made);
      const double xl2 = l.dst_left.at(made), xr2 = l.dst_right.at(made);
      const double sx = (xr - xl) / (xr2 - xl2);
      resample(image.rows[made], row, spp, W, W, sx, xl - sx * xl2, vector);
      m.rows[static_cast<size_t>(made)] = row;
    }
    const int32_t done = vector ? pageprep::detail::stretch_column_row_avx2(columns, y, output->rows[y]) : 0;
    pageprep::detail::stretch_column_row(columns, y, output->rows[y], done);
  }
  return 0;
}

// Stage 3: the side points go the way the pixels went, through the
// horizontal pass and then the vertical one; a point whose new place is
// not finite stays where it was.
void stretch_side_points(const stretch_lines& l, page_edge_state* edges) {
  for (int k = 0; k < 4; ++k) {
    edge_point_list* list = side(edges, k);
    for (int32_t i = 0; i < list->count; ++i) {
      fit_point& p = list->points[i];
      const double xl = l.src_left.at(p.y), xr = l.src_right.at(p.y);
      const double xl2 = l.dst_left.at(p.y), xr2 = l.dst_right.at(p.y);
      const double x = xl2 + (p.x - xl) * (xr2 - xl2) / (xr - xl);
      if (std::isfinite(x)) p.x = x;
    }
  }
  for (int k = 0; k < 4; ++k) {
    edge_point_list* list = side(edges, k);
    for (int32_t i = 0; i < list->count; ++i) {
      fit_point& p = list->points[i];
      const double yt = l.src_top.at(p.x), yb = l.src_bottom.at(p.x);
      const double yt2 = l.dst_top.at(p.x), yb2 = l.dst_bottom.at(p.x);
      const double y = yt2 + (p.y - yt) * (yb2 - yt2) / (yb - yt);
      if (std::isfinite(y)) p.y = y;
    }
  }
}

}  // namespace

int32_t stretch_tetragon(const image_record& image, const quad_point A[4], const quad_point B[4],
                         image_record* output, page_edge_state* edges) {
  if (!finite(A) || !finite(B)) return 0;
  stretch_lines lines;
  if (!plan_stretch(A, B, &lines)) return 0;
  const int32_t spp = image.bits_per_pixel == 8 ? 1 : std::max(1, image.samples_per_pixel);
  column_maps maps;
  if (map_columns(lines, image.width, image.height, static_cast<size_t>(spp), &maps) < 0) return -1;
  if (stretch_passes(image, lines, spp, maps, output) < 0) return -1;
  stretch_side_points(lines, edges);
  return 0;
}
