// The bleed-through check of a duplex sheet whose two sides both seem to
// carry content: the lighter side is aligned with the mirrored other side
// and judged again on what the other side's show-through does not explain.
// Everything runs at half size, the alignment at quarter size. See
// BlankPages.h.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "pageprep/BlankPages.h"
#include "pageprep/Downscale.h"
#include "pageprep/Fills.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/NumericGeometry.h"
#include "pageprep/PageBackground.h"
#include "pageprep/SmallDotRemoval.h"

namespace {

constexpr int32_t kBackgroundBins = 256 / 32;
constexpr int32_t kBackgroundSampleStep = 8;
// In half-size pixels. match_side_blocks divides it by kMapScale, tries shifts of -2 to 2 map
// pixels and drops a best match at either end, which leaves -1 to 1.
constexpr int32_t kVerticalRange = 4;
constexpr int32_t kMapScale = 2;
constexpr int32_t kSourceDarkLevel = 128;

// Frees every record it holds on every way out.
struct owned_images {
  std::vector<image_record*> held;
  image_record* make() {
    auto* r = new image_record;
    init_image_record(r);
    held.push_back(r);
    return r;
  }
  ~owned_images() {
    for (image_record* r : held) {
      free_image_record(r);
      delete r;
    }
  }
};

// The cast is undefined for NaN and for values beyond int32_t, so NaN becomes 0 and the rest stops
// at 1e9 either way. whiten_outside_page_edges needs this when an edge has no length and its slope
// is a division by zero.
int32_t trunc_to_int(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -1e9, 1e9));
}

void halve_quad(page_quad* q) {
  for (quad_point* p : {&q->tl, &q->tr, &q->bl, &q->br}) {
    p->x *= 0.5;
    p->y *= 0.5;
  }
}

// Works in place on the caller's records, whereas the quads that check_bleed_through halves are
// its own copies. A cx of 301 becomes 150.
void halve_holes(int32_t count, punch_hole_record* holes) {
  for (int32_t i = 0; i < count; ++i) {
    punch_hole_record& h = holes[i];
    h.x0 /= 2;
    h.y0 /= 2;
    h.x1 /= 2;
    h.y1 /= 2;
    h.cx /= 2;
    h.cy /= 2;
    h.size /= 2;
  }
}

// Column x takes column width - 1 - x: with a width of 5, column 0 reads column 4. Needs whole
// bytes per pixel, and check_bleed_through turns 1-bit images away beforehand. A fourth byte per
// pixel is not copied.
int32_t mirror_image(const image_record& source, image_record* out) {
  int32_t r = create_image_like(source, out, 0, 0);
  if (r < 0) return r;
  const int32_t stride = source.bits_per_pixel / 8;
  const int32_t copied = stride >= 3 ? 3 : 1;
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* from = source.rows[y];
    uint8_t* to = out->rows[y];
    for (int32_t x = 0; x < source.width; ++x) {
      const uint8_t* p = from + static_cast<size_t>(source.width - 1 - x) * stride;
      uint8_t* q = to + static_cast<size_t>(x) * stride;
      for (int32_t k = 0; k < copied; ++k) q[k] = p[k];
    }
  }
  return 0;
}

// One side's content images at half size.
struct side_content {
  // Borrowed, like everything a side_content points to: the images and maps belong to
  // owned_images, the median to the caller of check_bleed_through.
  const image_record* image = nullptr;
  page_quad quad{};
  image_record* mask = nullptr;
  image_record* grey = nullptr;
  const uint8_t* median = nullptr;
  double sum = 0;
};

// The background comes first because both the hole filling and the content test need its colour,
// and the holes are filled before the mask is built so that they do not count as content. The
// filling writes into the image despite the const reference; here that is a half-size image, so
// the caller's full-size pixels stay as they were.
int32_t make_content(owned_images& own, const blank_page_settings& s, const image_record& image,
                     const page_quad& quad, int32_t hole_count, const punch_hole_record* holes, side_content* out) {
  out->image = &image;
  out->quad = quad;
  out->mask = own.make();
  out->grey = own.make();
  int32_t r = alloc_image(out->mask, 8, 1, image.width, image.height, image.x_dpi, image.y_dpi, 0, 1);
  if (r == 0) r = alloc_image(out->grey, 8, 1, image.width, image.height, image.x_dpi, image.y_dpi, 0, 1);
  if (r < 0) return r;
  uint8_t bg[3] = {255, 255, 255};
  r = estimate_page_background_color(image, quad, s.step_in, kBackgroundSampleStep, kBackgroundBins, bg);
  if (r < 0) return r;
  if (s.holes == 1 && hole_count > 0) paint_round_holes(const_cast<image_record*>(&image), hole_count, holes, bg);
  out->sum = build_content_mask_and_gray(image, quad, s, out->mask, out->grey, bg);
  return 0;
}

// 255 everywhere, 0 where the grey is at most the level and the mask set.
int32_t make_dark_map(const side_content& side, int32_t level, image_record* map) {
  int32_t r = create_image_like(*side.grey, map, 1, 255);
  if (r < 0) return r;
  for (int32_t y = 0; y < map->height; ++y)
    for (int32_t x = 0; x < map->width; ++x)
      if (side.mask->rows[y][x] != 0 && side.grey->rows[y][x] <= level) map->rows[y][x] = 0;
  return 0;
}

// Marks the darker side of an edge: the strength is how far the brightest of the four direct
// neighbours lies above the pixel. A grey of 100 beside 180, 120, 100 and 90 gives 80. Weaker
// pixels are not written, so es must start at 0. The outermost rows and columns lack a neighbour
// and are left out.
void edge_strengths(const side_content& side, int32_t threshold, image_record* es) {
  const image_record& g = *side.grey;
  for (int32_t y = 1; y <= g.height - 2; ++y) {
    for (int32_t x = 1; x <= g.width - 2; ++x) {
      if (side.mask->rows[y][x] == 0) continue;
      const int32_t v = g.rows[y][x];
      const int32_t e = max_of_four(g.rows[y][x - 1] - v, g.rows[y][x + 1] - v, g.rows[y - 1][x] - v,
                                    g.rows[y + 1][x] - v);
      if (e > threshold) es->rows[y][x] = static_cast<uint8_t>(e);
    }
  }
}

// The leftmost pixel is the highest bit and 1 is white: column 10 is bit 0x20 of byte 1.
inline void set_white(image_record* r, int32_t x, int32_t y) {
  r->rows[y][x >> 3] = static_cast<uint8_t>(r->rows[y][x >> 3] | (0x80 >> (x & 7)));
}
inline void set_black(image_record* r, int32_t x, int32_t y) {
  r->rows[y][x >> 3] = static_cast<uint8_t>(r->rows[y][x >> 3] & ~(0x80 >> (x & 7)));
}

}  // namespace

int32_t max_of_four(int32_t a, int32_t b, int32_t c, int32_t d) { return std::max(std::max(a, b), std::max(c, d)); }

// Swaps left with right as well as mirroring x, so that tl is still a left corner. With w = 100 a
// tr.x of 90 becomes a tl.x of 9. out must be another object than q, because out->tl is written
// before q.tl is read.
void mirror_quad(int32_t w, const page_quad& q, page_quad* out) {
  const double m = w - 1;
  out->found = q.found;
  out->tl = {m - q.tr.x, q.tr.y};
  out->tr = {m - q.tl.x, q.tl.y};
  out->bl = {m - q.br.x, q.br.y};
  out->br = {m - q.bl.x, q.bl.y};
  out->lms_tl = {m - q.lms_tr.x, q.lms_tr.y};
  out->lms_tr = {m - q.lms_tl.x, q.lms_tl.y};
  out->lms_bl = {m - q.lms_br.x, q.lms_br.y};
  out->lms_br = {m - q.lms_bl.x, q.lms_bl.y};
}

void mirror_hole_records(int32_t w, int32_t count, const punch_hole_record* holes, punch_hole_record* out) {
  for (int32_t i = 0; i < count; ++i) {
    out[i] = holes[i];
    out[i].x0 = w - 1 - holes[i].x0;
    out[i].x1 = w - 1 - holes[i].x1;
    out[i].cx = w - 1 - holes[i].cx;
  }
}

// Fills records of type 1 and skips the others. The widening is 12 pixels at 150 dpi, so the disc
// reaches past the recorded size. The colour is handed over in reverse channel order.
void paint_round_holes(image_record* image, int32_t count, const punch_hole_record* holes, const uint8_t* colour) {
  const int32_t widening = (image->x_dpi * 8) / 100;
  for (int32_t i = 0; i < count; ++i) {
    if (holes[i].type != 1) continue;
    fill_disc_with_noise(image, holes[i].cx, holes[i].cy, holes[i].size + widening, colour[2], colour[1], colour[0],
                         0, 0, 0);
  }
}

// The returned sum of differences from bg decides in check_bleed_through which side is the lighter
// one. Colour pixels add three channels and grey ones a single channel, so sums compare only
// between images of equal depth. The mask must start at 0, since pixels close to bg are not
// written.
double build_content_mask_and_gray(const image_record& image, const page_quad& quad, const blank_page_settings& s,
                                   image_record* mask, image_record* grey, const uint8_t* bg) {
  const blank_page_area area = blank_area(image, quad, s.step_in);
  const int32_t stride = image.bits_per_pixel / 8;
  const int32_t m = area.margin;
  double sum = 0;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint8_t* row = image.rows[y];
    uint8_t* g = grey->rows[y];
    uint8_t* k = mask->rows[y];
    if (stride == 1) std::copy(row, row + image.width, g);
    int32_t xl = 0, xr = 0;
    quad_row_span(y, area.quad, &xl, &xr);
    if (xl > image.width || xr < 0) continue;
    xl = std::max({xl, m, 0});
    xr = std::min({xr, image.width - m - 1, image.width - 1});
    for (int32_t x = xl; x <= xr; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * stride;
      if (stride >= 3) {
        g[x] = static_cast<uint8_t>((p[0] + 7 * p[1] + 2 * p[2]) / 10);
        const int32_t d0 = std::abs(p[0] - bg[0]), d1 = std::abs(p[1] - bg[1]), d2 = std::abs(p[2] - bg[2]);
        // One channel at the threshold is enough, but then all three differences count: with a
        // threshold of 20, differences of 5, 25 and 3 add 33.
        if (d0 >= s.page_bkg_thr || d1 >= s.page_bkg_thr || d2 >= s.page_bkg_thr) {
          k[x] = 255;
          sum += d0 + d1 + d2;
        }
      } else {
        const int32_t d = std::abs(p[0] - bg[0]);
        if (d >= s.page_bkg_thr) {
          k[x] = 255;
          sum += d;
        }
      }
    }
  }
  return sum;
}

// Inverts x = a*u + b*v + c, y = d*u + e*v + f, which leads from the source side to the candidate
// side. With a = e = 1, b = d = 0, c = 6 and f = 1, candidate point (10, 10) comes from (4, 9). A
// nearly singular map is treated as the identity. Returns 1, with xs and ys untouched, for an
// unusable point.
int32_t map_point_to_source(const bleed_transform& t, int32_t x, int32_t y, int32_t* xs, int32_t* ys) {
  const double det = t.a * t.e - t.b * t.d;
  if (std::fabs(det) <= 1e-7) {
    *xs = x;
    *ys = y;
    return 0;
  }
  const double u = (t.e * (x - t.c) - t.b * (y - t.f)) / det;
  const double v = (t.a * (y - t.f) - t.d * (x - t.c)) / det;
  // A fitted map can be wild: a point that lands beyond any image is
  // unusable rather than converted out of range.
  if (!(std::fabs(u) < 1e9) || !(std::fabs(v) < 1e9)) return 1;
  *xs = round_to_int(u);
  *ys = round_to_int(v);
  return 0;
}

// Takes each page edge as the mean of its top and bottom corner: tl.x = 10 and bl.x = 13 give 23 /
// 2 = 11. The results steer match_side_blocks, which expects source column x near x * k + offset
// and searches look_distance to both sides of it.
void estimate_side_stretch(const page_quad& sq, int32_t source_width, const page_quad& wq, int32_t candidate_width,
                           int32_t candidate_dpi, const blank_page_settings& s, bleed_transform* t,
                           int32_t* look_distance) {
  t->xs0 = trunc_to_int(sq.tl.x + sq.bl.x + 0.5) / 2;
  t->xs1 = trunc_to_int(sq.tr.x + sq.br.x + 0.5) / 2;
  t->xw0 = trunc_to_int(wq.tl.x + wq.bl.x + 0.5) / 2;
  t->xw1 = trunc_to_int(wq.tr.x + wq.br.x + 0.5) / 2;
  // Source edges that meet give no stretch at all: such widths are not
  // trusted, like widths that disagree by more than the stretch factor.
  const int32_t source_span = t->xs1 - t->xs0;
  const double k = source_span != 0 ? static_cast<double>(t->xw1 - t->xw0) / source_span : 0.0;
  const bool trusted = source_span != 0 && std::isfinite(k) && !(k > 1 + s.stretch_factor) &&
                       !(k < 1 - s.stretch_factor);
  if (trusted) {
    // The search covers at least half the stretch over the full width: k = 1.01 on 1200 columns
    // gives 6. look_dist_1, scaled from 300 dpi, applies where it is larger.
    t->k = k;
    *look_distance = std::max(trunc_to_int(std::fabs(k - 1) * candidate_width * 0.5),
                              static_cast<int32_t>((int64_t{s.look_dist_1} * candidate_dpi) / 300));
    const double shifted = t->xs0 * k;
    // Brings the left edges together: xs0 = 20, xw0 = 25 and k = 1.01 give 25 - 20 = 5.
    t->offset = t->xw0 - (std::fabs(shifted) < 1e9 ? round_to_int(shifted) : 0);
    return;
  }
  t->k = 1;
  t->xs0 = t->xw0 = 0;
  t->xs1 = source_width - 1;
  t->xw1 = candidate_width - 1;
  *look_distance = static_cast<int32_t>((int64_t{s.look_dist_2} * candidate_dpi) / 300);
  t->offset = 0;
}

// Starts at the line between two corners, steps inward over pixels that match the scanner
// background, adds the step-in margin and whitens from there out to the image border. R must have
// the size of image, since both are addressed with the same coordinates.
void whiten_outside_page_edges(const image_record& image, image_record* R, const page_quad& q,
                               const blank_page_settings& s, const uint8_t* median) {
  const int32_t w = R->width, h = R->height;
  const int32_t stride = image.bits_per_pixel / 8;
  const int32_t channels = stride >= 3 ? 3 : 1;
  auto matches = [&](int32_t x, int32_t y) {
    const uint8_t* p = image.rows[y] + static_cast<size_t>(x) * stride;
    for (int32_t k = 0; k < channels; ++k)
      if (std::abs(p[k] - median[k]) > s.scanner_bkg_thr) return false;
    return true;
  };
  const int32_t tlx = trunc_to_int(q.tl.x), tly = trunc_to_int(q.tl.y), trx = trunc_to_int(q.tr.x),
                try_ = trunc_to_int(q.tr.y), blx = trunc_to_int(q.bl.x), bly = trunc_to_int(q.bl.y),
                brx = trunc_to_int(q.br.x), bry = trunc_to_int(q.br.y);
  // step_in is measured square to the edge at 300 dpi, and the root turns it into a distance along
  // the row or column. A step_in of 30 at 150 dpi gives 15 for a slope of 0 and 18 for a slope of
  // 0.75, where the root is 1.25.
  auto margin = [&](double slope, int32_t dpi) {
    return trunc_to_int(std::sqrt(1 + slope * slope) * s.step_in * dpi / 300);
  };
  // Left and right edges, row by row.
  {
    const double sl = static_cast<double>(blx - tlx) / (bly - tly);
    const double sr = static_cast<double>(brx - trx) / (bry - try_);
    const int32_t ml = margin(sl, image.x_dpi), mr = margin(sr, image.x_dpi);
    int32_t i = 0;
    for (int32_t y = std::max(0, tly); y <= std::min(bly + 1, h - 1); ++y, ++i) {
      int32_t x = trunc_to_int(i * sl) + tlx;
      if (x >= 0 && x < w)
        while (x < w && matches(x, y)) ++x;
      const int32_t e = std::clamp(x + ml, 0, w - 1);
      for (int32_t c = 0; c < e; ++c) set_white(R, c, y);
    }
    i = 0;
    for (int32_t y = std::max(0, try_); y <= std::min(bry + 1, h - 1); ++y, ++i) {
      int32_t x = trunc_to_int(i * sr) + trx;
      if (x >= 0 && x < w)
        while (x >= 0 && matches(x, y)) --x;
      const int32_t e = std::clamp(x - mr, 0, w - 1);
      for (int32_t c = e; c < w; ++c) set_white(R, c, y);
    }
  }
  // Top and bottom edges, column by column.
  {
    const double tt = static_cast<double>(try_ - tly) / (trx - tlx);
    const double tb = static_cast<double>(bry - bly) / (brx - blx);
    const int32_t mt = margin(tt, image.y_dpi), mb = margin(tb, image.y_dpi);
    int32_t i = 0;
    for (int32_t x = std::max(0, tlx); x <= std::min(trx + 1, w - 1); ++x, ++i) {
      int32_t y = trunc_to_int(i * tt) + tly;
      if (y >= 0 && y < h)
        while (y < h && matches(x, y)) ++y;
      const int32_t e = std::clamp(y + mt, 0, h);
      for (int32_t r = 0; r < e; ++r) set_white(R, x, r);
    }
    i = 0;
    for (int32_t x = std::max(0, blx); x <= std::min(brx + 1, w - 1); ++x, ++i) {
      int32_t y = trunc_to_int(i * tb) + bly;
      if (y >= 0 && y < h)
        while (y >= 0 && matches(x, y)) --y;
      const int32_t e = std::clamp(y - mb, 0, h - 1);
      for (int32_t r = e; r < h; ++r) set_white(R, x, r);
    }
  }
  // The four corner rectangles, in whole bytes.
  const int32_t row_bytes = (w + 7) / 8;
  auto white_bytes = [&](int32_t y, int32_t from, int32_t to) {
    for (int32_t b = std::max(from, 0); b < std::min(to, row_bytes); ++b) R->rows[y][b] = 0xFF;
  };
  // The edge passes begin at the corners' own rows and columns and so miss these rectangles. The
  // rounding goes inward: tlx = 13 whitens columns 0 to 15, and trx = 20 whitens from column 8 on.
  if (tlx >= 0 && tlx < w - 7)
    for (int32_t y = 0; y < std::min(tly, h); ++y) white_bytes(y, 0, (tlx + 7) / 8);
  if (trx > 7 && trx < w)
    for (int32_t y = 0; y < std::min(try_, h); ++y) white_bytes(y, (trx - 7) / 8, row_bytes);
  if (blx >= 0 && blx < w - 7)
    for (int32_t y = std::max(0, bly); y < h; ++y) white_bytes(y, 0, (blx + 7) / 8);
  if (brx > 7 && brx < w)
    for (int32_t y = std::max(0, bry); y < h; ++y) white_bytes(y, (brx - 7) / 8, row_bytes);
}

// Returns a negative value on failure, otherwise 0, also when there is nothing to judge. Only the
// side with less content can get a verdict other than 0. Mirroring, content extraction, alignment
// and subtraction each need the result of the step before.
int32_t check_bleed_through(const blank_page_settings& s, image_record image1, const uint8_t* median1,
                            page_quad quad1, int32_t hole_count1, punch_hole_record* holes1, image_record image2,
                            const uint8_t* median2, page_quad quad2, int32_t hole_count2, punch_hole_record* holes2,
                            int32_t* verdict1, int32_t* verdict2) {
  int32_t r = check_blank_side_input(image1, quad1);
  if (r == 0) r = check_blank_side_input(image2, quad2);
  if (r < 0) return r;
  *verdict1 = 0;
  *verdict2 = 0;
  bleed_transform t{};
  t.a = t.e = 1;
  // The grey levels and content sums of both sides are compared below, which takes equal depths
  // and more than one bit per pixel.
  if (image1.bits_per_pixel != image2.bits_per_pixel || image1.bits_per_pixel == 1) return 0;

  owned_images own;
  image_record* half1 = own.make();
  image_record* half2 = own.make();
  if ((r = downscale_image_by_2(image1, half1, 0)) < 0) return r;
  if ((r = downscale_image_by_2(image2, half2, 0)) < 0) return r;
  halve_quad(&quad1);
  halve_quad(&quad2);
  if (s.holes == 1) {
    halve_holes(hole_count1, holes1);
    halve_holes(hole_count2, holes2);
  }
  // Sides of a single pixel have no half-size image.
  if (check_blank_side_input(*half1, quad1) < 0 || check_blank_side_input(*half2, quad2) < 0) return 0;
  // A radius of 3 lets each pixel search a window of 7 by 7 source pixels, which absorbs small
  // errors of the alignment.
  const int32_t radius = (half1->x_dpi * s.bt_radius) / 300;

  // The back, mirrored so that it lies over the front.
  page_quad mirrored_quad2{};
  mirror_quad(half2->width, quad2, &mirrored_quad2);
  std::vector<punch_hole_record> mirrored_holes2;
  if (s.holes == 1 && hole_count2 > 0) {
    try {
      mirrored_holes2.resize(static_cast<size_t>(hole_count2));
    } catch (const std::bad_alloc&) {
      return -1;
    }
    mirror_hole_records(half2->width, hole_count2, holes2, mirrored_holes2.data());
  }
  image_record* mirrored2 = own.make();
  if ((r = mirror_image(*half2, mirrored2)) < 0) return r;

  side_content c1, c2;
  if ((r = make_content(own, s, *half1, quad1, hole_count1, holes1, &c1)) < 0) return r;
  if ((r = make_content(own, s, *mirrored2, mirrored_quad2, static_cast<int32_t>(mirrored_holes2.size()),
                        mirrored_holes2.data(), &c2)) < 0)
    return r;
  c1.median = median1;
  c2.median = median2;
  // On equal sums the back is the candidate. W is the candidate and S the source from here on, and
  // whichever of them is the back is in mirrored coordinates.
  const bool back_is_candidate = c2.sum <= c1.sum;
  const side_content& W = back_is_candidate ? c2 : c1;
  const side_content& S = back_is_candidate ? c1 : c2;

  // Block arrays, enough for every block of the larger side.
  const int32_t H = std::max(half1->height, half2->height), Wd = std::max(half1->width, half2->width);
  const int32_t bh = std::max(1, (s.block_height * half1->y_dpi) / 300);
  const int32_t bw = std::max(1, (s.block_width * half1->x_dpi) / 300);
  // The 2 makes up for the rounded-down divisions. Counting in 64 bits lets the limit be tested
  // before the count is narrowed.
  const int64_t n64 = (int64_t{H} / bh + 2) * (int64_t{Wd} / bw + 2);
  if (n64 > (int64_t{1} << 28)) return -1;
  const int32_t n = static_cast<int32_t>(n64);
  std::vector<int32_t> X, Y, DX, DY;
  try {
    X.resize(n);
    Y.resize(n);
    DX.resize(n);
    DY.resize(n);
  } catch (const std::bad_alloc&) {
    return -1;
  }

  image_record* s_dark = own.make();
  image_record* w_dark = own.make();
  image_record* s_map = own.make();
  image_record* w_map = own.make();
  // The two sides get separate levels, since show-through is fainter than the print it comes from.
  if ((r = make_dark_map(S, kSourceDarkLevel, s_dark)) < 0) return r;
  if ((r = make_dark_map(W, s.bright_thr, w_dark)) < 0) return r;
  if ((r = downscale_image_by_2(*s_dark, s_map, 0)) < 0) return r;
  if ((r = downscale_image_by_2(*w_dark, w_map, 0)) < 0) return r;

  int32_t look = 0;
  // Has to run before match_side_blocks, which reads k, offset, xs0 and xs1 from t and then fills
  // in a to f.
  estimate_side_stretch(S.quad, S.image->width, W.quad, W.image->width, W.image->x_dpi, s, &t, &look);
  if ((r = match_side_blocks(*s_map, *w_map, s, &t, kMapScale, look, kVerticalRange, n, X.data(), Y.data(),
                             DX.data(), DY.data())) < 0)
    return r;
  t.determinant = t.e * t.a - t.b * t.d;

  const image_record& wi = *W.image;
  const image_record& si = *S.image;
  image_record* R = own.make();
  image_record* ES = own.make();
  image_record* EW = own.make();
  if ((r = alloc_image(R, 1, 1, wi.width, wi.height, wi.x_dpi, wi.y_dpi, 0, 0)) < 0) return r;
  fill_image(R, 0xFF);
  if ((r = alloc_image(ES, 8, 1, si.width, si.height, si.x_dpi, si.y_dpi, 0, 1)) < 0) return r;
  if ((r = alloc_image(EW, 8, 1, wi.width, wi.height, wi.x_dpi, wi.y_dpi, 0, 1)) < 0) return r;
  edge_strengths(S, s.page_colour_edge_thr, ES);
  edge_strengths(W, s.page_colour_edge_thr, EW);

  // What the source side explains at the mapped place is left out.
  for (int32_t y = 1; y <= wi.height - 2; ++y) {
    for (int32_t x = 1; x <= wi.width - 2; ++x) {
      const int32_t ew = EW->rows[y][x];
      const bool content = W.mask->rows[y][x] != 0;
      if (ew == 0 && !content) continue;
      int32_t xs = 0, ys = 0;
      bool explained = false;
      // The whole window has to lie inside the source image. A pixel mapped closer to the border,
      // or not mappable, stays unexplained and counts as content of its own.
      if (map_point_to_source(t, x, y, &xs, &ys) == 0 && ys >= radius && ys < si.height - radius && xs >= radius &&
          xs < si.width - radius) {
        const int32_t wg = W.grey->rows[y][x];
        for (int32_t v = ys - radius; v <= ys + radius && !explained; ++v) {
          for (int32_t u = xs - radius; u <= xs + radius; ++u) {
            // One match in the window is enough. With ew = 60 and bt_edge_thr = 20 a source edge
            // of 41 explains an edge pixel; with wg = 200 and bt_grey_thr = 10 a source grey of
            // 209 explains a flat one.
            if (ew != 0 ? ES->rows[v][u] > ew - s.bt_edge_thr : S.grey->rows[v][u] < wg + s.bt_grey_thr) {
              explained = true;
              break;
            }
          }
        }
      }
      if (!explained) set_black(R, x, y);
    }
  }
  // Comes after the subtraction, which blackens pixels without regard to the page edges. R and
  // W.quad lie the same way round, so a mirrored back needs no turning back here or in the final
  // test.
  whiten_outside_page_edges(wi, R, W.quad, s, W.median);
  // A failure here leaves R as far as it was cleaned.
  remove_specks(R, (R->x_dpi * s.speck_size) / 300, 1);
  int32_t verdict = 0;
  // No holes are passed, because make_content has already filled them if s.holes is 1.
  if ((r = test_bitonal_side_blank(R, W.quad, s, 0, nullptr, &verdict)) < 0) return r;
  if (back_is_candidate) *verdict2 = verdict;
  else *verdict1 = verdict;
  return 0;
}
