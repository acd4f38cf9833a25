// The edge diagnostics picture; see EdgeDiagnostics.h.
#include "pageprep/EdgeDiagnostics.h"

#include <algorithm>
#include <cstring>

#include "pageprep/AttributeStore.h"
#include "pageprep/BitmapFile.h"
#include "pageprep/Drawing.h"
#include "pageprep/ImageRecord.h"

namespace {

// Paints the result of an edge search over a copy of the page and writes it as a bitmap.
// draw_edge_diagnostics has make_diagnostics_canvas build a canvas with pixels of its own, then
// adds the margins, quad A with its diagonals and centre, the tagged edge points and quad B, so
// later items cover earlier ones. Corner arrays are indexed in the order given here. The on/off
// flag is kept per thread, and the drawing itself does not consult it.
enum { TL = 0, TR = 1, BL = 2, BR = 3 };

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kYellow{255, 255, 0}, kBlue{0, 0, 255}, kMagenta{255, 0, 255}, kGreen{0, 255, 0}, kRed{255, 0, 0};

// Expresses the side as y = a*x + b, so p and q must differ in x: (10, 20) to (110, 30) gives a =
// 0.1 and b = 19.
void side_by_x(image_record* c, quad_point p, quad_point q, Rgb k) {
  const double a = (q.y - p.y) / (q.x - p.x);
  draw_line_by_x(c, a, p.y - a * p.x, p.x, q.x, k.r, k.g, k.b, 0);
}

// Expresses x over y instead, which keeps the slope of an upright side near zero; p and q must
// differ in y.
void side_by_y(image_record* c, quad_point p, quad_point q, Rgb k) {
  const double a = (q.x - p.x) / (q.y - p.y);
  draw_line_by_y(c, a, p.x - a * p.y, p.y, q.y, k.r, k.g, k.b, 0);
}

void corner(image_record* c, quad_point p, int32_t half, Rgb k) {
  draw_square_marker(c, static_cast<int32_t>(p.x + 0.5), static_cast<int32_t>(p.y + 0.5), half, k.r, k.g, k.b);
}

void outline(image_record* c, const quad_point q[4], Rgb k) {
  side_by_x(c, q[TL], q[TR], k);
  side_by_x(c, q[BL], q[BR], k);
  side_by_y(c, q[TL], q[BL], k);
  side_by_y(c, q[TR], q[BR], k);
  for (int i = 0; i < 4; ++i) corner(c, q[i], 3, k);
}

thread_local bool diagnostics_on = false;

}  // namespace

int32_t load_edge_diagnostics_switch(int32_t image_bag) {
  int32_t value = 0;
  const int32_t r = get_attribute_int(image_bag, kEdgeDiagnosticsKey, kAttributeValue, &value);
  if (r < 0) return r;
  // A missing attribute or a value other than 1 leaves the flag as it was, so a page cannot switch
  // off what an earlier one on this thread switched on.
  if (r == kAttributeFound && value == 1) diagnostics_on = true;
  return 0;
}

bool edge_diagnostics_enabled() { return diagnostics_on; }
void set_edge_diagnostics(bool on) { diagnostics_on = on; }

int32_t make_diagnostics_canvas(const image_record& image, image_record* canvas) {
  init_image_record(canvas);
  *canvas = image;
  // The struct copy brought the source's pointers along; they are cleared so that freeing the
  // canvas after a failure cannot release the source's pixels.
  canvas->pixels = nullptr;
  canvas->rows = nullptr;
  const bool expand = image.bits_per_pixel == 1 || image.bits_per_pixel == 8;
  if (expand) {
    const int32_t spp = std::max(1, image.samples_per_pixel);
    const int64_t p = std::max<int64_t>(image.width, image.bytes_per_row / spp);
    // Rounding up to 32 bytes, or eight pixels, makes room for the padding bits of a 1-bit row,
    // which are expanded too: width 9 takes two source bytes, hence 16 pixels and 64 bytes.
    const int64_t row = (p * 4 + 31) / 32 * 32;
    if (row > INT32_MAX) return -1;
    // Four bytes a pixel, declared as 32 bits so that the bitmap writer
    // takes the record (it writes the first three bytes of each pixel).
    canvas->samples_per_pixel = 4;
    canvas->bits_per_pixel = 32;
    canvas->bytes_per_row = static_cast<int32_t>(row);
  }
  if (alloc_image_pixels(canvas, 1) != 0) return -1;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* src = image.rows[y];
    uint8_t* out = canvas->rows[y];
    if (image.bits_per_pixel == 1) {
      const int32_t bytes = (image.width + 7) / 8;
      for (int32_t b = 0; b < bytes; ++b) {
        for (int k = 0; k < 8; ++k) {
          if ((src[b] >> (7 - k)) & 1) std::memset(out + 32 * b + 4 * k, 255, 3);
        }
      }
    } else if (image.bits_per_pixel == 8) {
      for (int32_t x = 0; x < image.width; ++x) std::memset(out + 4 * x, src[x], 3);
    } else {
      std::memcpy(out, src, static_cast<size_t>(image.bytes_per_row));
    }
  }
  return 0;
}

int32_t draw_edge_diagnostics(const char* path, const page_detect_settings& s, const image_record& image,
                              const page_edge_state& edges, quad_point centre, const quad_point A[4],
                              const quad_point B[4]) {
  image_record c;
  if (make_diagnostics_canvas(image, &c) != 0) {
    free_image_record(&c);
    return -1;
  }
  const int32_t W = c.width, H = c.height;
  const int32_t l = s.offsets.left, r = s.offsets.right, t = s.offsets.top, b = s.offsets.bottom;
  draw_line_by_x(&c, 0.0, t, l, W - r - 1, kYellow.r, kYellow.g, kYellow.b, 1);
  draw_line_by_x(&c, 0.0, H - b - 1, l, W - r - 1, kYellow.r, kYellow.g, kYellow.b, 1);
  draw_line_by_y(&c, 0.0, l, t, H - b - 1, kYellow.r, kYellow.g, kYellow.b, 1);
  draw_line_by_y(&c, 0.0, W - r - 1, t, H - b - 1, kYellow.r, kYellow.g, kYellow.b, 1);
  outline(&c, A, kBlue);
  side_by_x(&c, A[BL], A[TR], kBlue);
  side_by_x(&c, A[TL], A[BR], kBlue);
  corner(&c, centre, 3, kBlue);
  for (const edge_point_list* list : {&edges.left, &edges.right, &edges.top, &edges.bottom}) {
    for (int32_t i = 0; i < list->count; ++i) {
      const fit_point& p = list->points[i];
      // The negated form also skips a NaN coordinate, before the casts below.
      if (!(p.x >= 0 && p.x < W && p.y >= 0 && p.y < H)) continue;
      // The best group is tested first, so it is magenta even when its tag is 2; other tags from
      // -200 to -1 are not drawn.
      const Rgb* k = p.tag == edges.best_group ? &kMagenta
                     : p.tag == 2              ? &kGreen
                     : p.tag >= 0 || p.tag < -200 ? &kRed
                                                  : nullptr;
      if (k != nullptr) draw_square_marker(&c, static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), 1, k->r, k->g, k->b);
    }
  }
  outline(&c, B, kGreen);
  const int32_t written = write_bmp_24bit(path, c);
  free_image_record(&c);
  return written;
}
