// Fuzz target of the image primitives: the input chooses a routine, an
// image format and size (at most 64 x 64, any row padding), the pixels and
// the routine's parameters, and the routine runs on that image. Every
// record the routines create is freed, so leaks show too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pageprep/AdaptiveThreshold.h"
#include "pageprep/BitRunCopy.h"
#include "pageprep/BitonalCleanup.h"
#include "pageprep/BitonalMorphology.h"
#include "pageprep/BitonalScale.h"
#include "pageprep/BitonalUtils.h"
#include "pageprep/Components.h"
#include "pageprep/DpiSquare.h"
#include "pageprep/Downscale.h"
#include "pageprep/Drawing.h"
#include "pageprep/EdgeFilter.h"
#include "pageprep/Fills.h"
#include "pageprep/GrayConversion.h"
#include "pageprep/LineFit.h"
#include "pageprep/NumericGeometry.h"
#include "pageprep/PageBackground.h"
#include "pageprep/QuarterTurn.h"
#include "pageprep/RunLists.h"
#include "pageprep/Smoothing.h"

namespace {

// Reads the input front to back as small choices: routine, pixel format, width, height and
// padding, then the source image's resolution and pixels, and last the arguments of the chosen
// case. Because the pixels come before the arguments, an input that ends early leaves each ranged
// argument at its lower limit. Images are held in Owned objects, which free their blocks at the
// end of the scope, whether make or a routine allocated them. Changing the order or number of
// reads changes what existing inputs mean.
constexpr int32_t kMaxSide = 64;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Both ends are included, and hi must not be below lo. in(-4, 8) spans 13 values, so byte 20
  // gives 20 % 13 - 4 = 3. One byte is read, so at most the first 256 values of a range can come
  // up.
  int32_t in(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(next() % static_cast<uint32_t>(hi - lo + 1)); }
  // Gives -128 to 127; byte 0xFE becomes -2.
  int32_t signed_small() { return static_cast<int8_t>(next()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// An image owned by the driver (its blocks from malloc like the library's).
struct Owned {
  image_record r{};
  Owned() = default;
  // A copy would hold the same two pointers and free them a second time.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { release(); }
  // Clearing the pointers lets the record be filled again and makes a second release, such as the
  // destructor's, harmless. The size fields keep their old values.
  void release() {
    std::free(r.pixels);
    std::free(r.rows);
    r.pixels = nullptr;
    r.rows = nullptr;
  }
};

// Expects an empty record: the old pointers are overwritten without being freed.
void make(Owned& o, Bytes& in, int32_t bits, int32_t samples, int32_t w, int32_t h, int32_t padding) {
  const int32_t data = bits == 1 ? (w + 7) / 8 : w * (bits == 8 ? 1 : samples);
  // Rows are rounded up to four bytes before the extra padding. A 1-bit row of 10 pixels needs 2
  // bytes, takes 4, and with padding 2 takes 12; a 24-bit row of 5 pixels needs 15 and takes 16.
  const int32_t row = (data + 3) / 4 * 4 + 4 * padding;
  o.r = image_record{static_cast<uint8_t*>(std::malloc(static_cast<size_t>(row) * h)),
                     static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*) * h)), w, h, row, samples, bits,
                     in.in(0, 3) * 100, in.in(0, 3) * 100, 0};
  for (int32_t y = 0; y < h; ++y) o.r.rows[y] = o.r.pixels + static_cast<size_t>(y) * row;
  // Padding bytes and unused bits at the end of a row get input values too, so a routine that lets
  // them affect its result meets more than zeros there.
  for (int32_t i = 0; i < row * h; ++i) o.r.pixels[i] = in.next();
}

void pick_format(Bytes& in, int32_t& bits, int32_t& samples) {
  switch (in.in(0, 3)) {
    case 0: bits = 1; samples = 1; break;
    case 1: bits = 8; samples = 1; break;
    case 2: bits = 24; samples = 3; break;
    default: bits = 32; samples = 4; break;
  }
}

// Each coordinate is drawn on its own, so corners may coincide, cross or lie outside the image;
// nothing here makes the quad convex.
page_quad quad_from(Bytes& in, int32_t w, int32_t h) {
  page_quad q{};
  q.tl = {static_cast<double>(in.in(-4, w)), static_cast<double>(in.in(-4, h))};
  q.tr = {static_cast<double>(in.in(-4, w + 4)), static_cast<double>(in.in(-4, h))};
  q.bl = {static_cast<double>(in.in(-4, w)), static_cast<double>(in.in(-4, h + 4))};
  q.br = {static_cast<double>(in.in(-4, w + 4)), static_cast<double>(in.in(-4, h + 4))};
  return q;
}

// Takes an image through run lists, component labelling and measurement, then draws the components
// shifted into a copy. Both lists are initialised first, so the frees at the end are valid even
// when building the runs fails.
void run_components(const image_record& image, Bytes& in) {
  run_lists runs;
  init_run_lists(&runs);
  component_list comps;
  init_component_list(&comps);
  if (build_run_lists(image, &runs) == 0) {
    const bool white = in.next() & 1;
    const run_list_half& half = white ? runs.white : runs.black;
    // The result goes into comps.black even when the white runs were chosen, so the loops below
    // read that one list in both cases.
    label_components(image, in.in(0, 1000), in.in(0, 5), half.count, half.runs, half.row_index, in.next() & 1,
                     &comps.black);
    // Scratch space for the crossing counts, one entry per image row and one per column, shared by
    // all components.
    std::vector<int16_t> rows(static_cast<size_t>(image.height)), columns(static_cast<size_t>(image.width));
    for (int32_t c = 0; c < comps.black.count; ++c) {
      double ratio = 0;
      component_principal_axis(comps.black.records[c], &ratio);
      int16_t r3 = 0, c3 = 0;
      component_crossing_counts(comps.black.records[c], image, &r3, &c3, rows.data(), columns.data());
    }
    Owned copy;
    // This assignment also copies the source's pointers. Both must be replaced before copy goes
    // out of scope, or its destructor would free the source's blocks.
    copy.r = image;
    copy.r.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(image.bytes_per_row) * image.height));
    copy.r.rows = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*) * image.height));
    for (int32_t y = 0; y < image.height; ++y) copy.r.rows[y] = copy.r.pixels + static_cast<size_t>(y) * image.bytes_per_row;
    for (int32_t c = 0; c < comps.black.count; ++c)
      set_component_bits(comps.black.records[c], &copy.r, in.in(-3, 3), in.in(-3, 3));
  }
  free_component_list(&comps);
  free_run_lists(&runs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  // Byte 19 reaches the default case and byte 20 starts again at 0. A new case needs this upper
  // limit raised.
  const int32_t routine = in.in(0, 19);
  int32_t bits = 1, samples = 1;
  pick_format(in, bits, samples);
  const int32_t w = in.in(1, kMaxSide), h = in.in(1, kMaxSide), padding = in.in(0, 2);
  Owned src;
  make(src, in, bits, samples, w, h, padding);
  Owned out;
  const bool bitonal = bits == 1;
  switch (routine) {
    // Values from -1 to 4 include some outside the four distinct turns.
    case 0: rotate_image_quarter_turns(src.r, &out.r, in.in(-1, 4)); break;
    case 1: downscale_image(src.r, in.in(0, 7), &out.r, in.next() & 1); break;
    case 2: rescale_image_height(src.r, in.in(1, h), &out.r); break;
    case 3:
      if (bitonal) run_components(src.r, in);
      break;
    case 4: {
      Owned dst;
      int32_t db = 1, ds = 1;
      // The target is 24-bit for a 24-bit source and 1-bit for the other formats.
      if (!bitonal && bits == 24) {
        db = 24;
        ds = 3;
      }
      make(dst, in, db, ds, w, h, 0);
      Owned act;
      // Built even if the call then passes null, so the later arguments sit at the same input
      // position either way.
      make(act, in, 8, 1, w, h, 0);
      dither_threshold_to_bitonal(src.r, &dst.r, (in.next() & 1) ? &act.r : nullptr, in.in(-5, 200), in.in(-1, 256),
                                  in.in(-1, 256));
      break;
    }
    case 5: {
      // The low and high limits are independent, so a low limit may exceed its high one.
      const uint8_t low[4] = {in.next(), in.next(), in.next(), in.next()};
      const uint8_t high[4] = {in.next(), in.next(), in.next(), in.next()};
      neighbour_difference_filter(src.r, low, high, &out.r);
      break;
    }
    case 6: {
      Owned dst;
      make(dst, in, bits, samples, w, h, padding);
      smooth_image_3x3(src.r, &dst.r);
      break;
    }
    case 7:
      subsample_bitonal_by_2(src.r, &out.r);
      // Each routine is given an empty record; without the releases, the blocks from the previous
      // call could be lost when out is filled again.
      out.release();
      reduce_bitonal_by_2(src.r, &out.r);
      out.release();
      upscale_bitonal_by_2(src.r, &out.r);
      out.release();
      upscale_bitonal_by_4(src.r, &out.r);
      break;
    case 8:
      dilate_black_3x3(&src.r, nullptr);
      erode_black_3x3(&src.r, nullptr);
      break;
    case 9: {
      // Edges may lie up to 8 pixels outside and in reverse order.
      const int32_t rect[4] = {in.in(-8, w + 8), in.in(-8, h + 8), in.in(-8, w + 8), in.in(-8, h + 8)};
      const bool whole = in.next() & 1;
      // These calls work in place one after another, so each sees what the previous ones left.
      remove_isolated_pixels(&src.r, in.next() & 1, whole ? nullptr : rect);
      remove_two_pixel_specks(&src.r, in.next() & 1, whole ? nullptr : rect);
      whiten_pattern_pixels(&src.r);
      close_bitonal_gaps(&src.r);
      fill_bitonal_gaps(&src.r);
      // The width is rounded up to whole bytes, then to whole cells, with one cell spare: w = 10
      // and cell = 3 give 16 bits, 6 cells and per_row = 7.
      const int32_t cell = in.in(1, 16), per_row = (8 * ((w + 7) / 8) + cell - 1) / cell + 1;
      std::vector<speck_cell> cells(static_cast<size_t>(per_row) * (h / cell + 2), speck_cell{0, 9999, -1, 9999, -1});
      int32_t count = 0;
      remove_two_pixel_specks_counted(&src.r, in.next() & 1, &count, cells.data(), cell, per_row);
      break;
    }
    case 10: {
      const uint8_t low[3] = {in.next(), in.next(), in.next()};
      const uint8_t high[3] = {in.next(), in.next(), in.next()};
      build_color_range_mask(in.next() & 1, in.in(0, 4), src.r, low, high, in.in(0, 100), &out.r);
      break;
    }
    case 11: {
      Owned dst;
      make(dst, in, bits, samples, in.in(1, kMaxSide), in.in(1, kMaxSide), 0);
      // make draws each image's resolution separately, so it is copied here to have the two agree.
      dst.r.x_dpi = src.r.x_dpi;
      dst.r.y_dpi = src.r.y_dpi;
      paste_image(src.r, &dst.r, in.in(-2, kMaxSide), in.in(-2, kMaxSide));
      // Three bytes hold 24 bits, which matches the largest arguments below, 16 + 8. Raising those
      // limits calls for larger buffers.
      std::vector<uint8_t> a(3), b(3);
      for (auto& v : a) v = in.next();
      copy_bit_run(a.data(), b.data(), in.in(0, 16), in.in(0, 8), in.in(0, 8));
      break;
    }
    case 12: square_image_dpi(src.r, &out.r); break;
    case 13: {
      uint8_t colour[3] = {in.next(), in.next(), in.next()};
      uint8_t noise[3] = {in.next(), in.next(), in.next()};
      // Coordinates from -128 to 127 around an image of at most 64 pixels give shapes that are
      // partly or wholly outside, or have their edges reversed.
      fill_rectangle_with_noise(&src.r, in.signed_small(), in.signed_small(), in.signed_small(), in.signed_small(),
                                colour, noise);
      fill_disc_with_noise(&src.r, in.signed_small(), in.signed_small(), in.in(-4, 140), colour[0], colour[1],
                           colour[2], noise[0], noise[1], noise[2]);
      fill_rectangle(&src.r, in.signed_small(), in.signed_small(), in.signed_small(), in.signed_small(), colour[0],
                     colour[1], colour[2]);
      // Dividing by 8 gives fractional values from -16 to 15.875.
      draw_line_by_x(&src.r, in.signed_small() / 8.0, in.signed_small(), in.signed_small(), in.in(0, 300),
                     colour[0], colour[1], colour[2], in.next() & 1);
      draw_line_by_y(&src.r, in.signed_small() / 8.0, in.signed_small(), in.signed_small(), in.in(0, 300),
                     colour[0], colour[1], colour[2], in.next() & 1);
      draw_square_marker(&src.r, in.signed_small(), in.signed_small(), in.in(0, 70), colour[0], colour[1], colour[2]);
      break;
    }
    case 14: {
      uint8_t colour[3] = {};
      estimate_page_background_color(src.r, quad_from(in, w, h), in.in(0, 20), in.in(1, 9), in.in(1, 64), colour);
      break;
    }
    case 15: {
      uint8_t colour = 0;
      // y stays on a real row, while x may go up to two past the width.
      const int32_t y = in.in(0, h - 1), x = in.in(0, w + 2);
      measure_run(src.r, y, x, in.in(0, 2 * w), &colour, in.next());
      count_black_pixels_in_rect(src.r, in.in(-2, h + 2), in.in(-2, 12), in.in(-2, h + 2), in.in(-2, 12));
      if (bitonal) {
        fill_bitonal_rect(&src.r, in.signed_small(), in.signed_small(), in.signed_small(), in.signed_small(), 1);
        shift_bitonal_row_left(&src.r, y, in.in(0, 9));
      }
      break;
    }
    case 16: {
      std::vector<int32_t> xs(static_cast<size_t>(w)), ys(static_cast<size_t>(w));
      for (int32_t i = 0; i < w; ++i) {
        xs[i] = in.signed_small();
        ys[i] = in.signed_small();
      }
      // The intercept is passed in as well as out, so it must be set before the call; half the
      // inputs start it at kThroughOrigin.
      double slope = 0, intercept = (in.next() & 1) ? kThroughOrigin : 0.0;
      int32_t first = 0, last = 0, valid = 0;
      fit_line_with_outlier_removal(xs.data(), ys.data(), w, in.in(0, w), in.in(0, 20) / 2.0, &slope, &intercept,
                                    &first, &last, &valid);
      const page_quad q = quad_from(in, w, h);
      std::vector<int32_t> left(static_cast<size_t>(h)), right(static_cast<size_t>(h));
      quad_row_extents(&q, w, h, left.data(), right.data());
      // Works on the extents just written by quad_row_extents, so the two calls must stay in this
      // order.
      clamp_row_extents_to_margin(w, h, in.in(0, 10), left.data(), right.data());
      point_in_quad(in.in(0, w), in.in(0, h), q);
      page_quad shrunk = q;
      shrink_quad(in.in(-5, 20), &shrunk);
      break;
    }
    case 17: {
      Owned gray;
      make(gray, in, 8, 1, w, h, 0);
      gray.r.x_dpi = src.r.x_dpi;
      gray.r.y_dpi = src.r.y_dpi;
      convert_color_to_gray(in.in(0, 7), in.in(0, 15), in.in(0, 7), src.r, &gray.r);
      break;
    }
    case 18: {
      Owned p0, p1, p2, half0, half2;
      make(p0, in, 8, 1, w, h, 0);
      make(p1, in, 8, 1, w, h, 0);
      make(p2, in, 8, 1, w, h, 0);
      // Half sizes are rounded up, so a width of 5 gives 3 and a width of 1 still gives a valid
      // image.
      make(half0, in, 8, 1, (w + 1) / 2, (h + 1) / 2, 0);
      make(half2, in, 8, 1, (w + 1) / 2, (h + 1) / 2, 0);
      split_color_planes(src.r, &p0.r, &p1.r, &p2.r);
      // Writes back into src, so the half-size call after it starts from an already rewritten
      // image.
      interleave_planes(p0.r, p1.r, p2.r, &src.r);
      interleave_planes_half(half0.r, p1.r, half2.r, &src.r);
      break;
    }
    default: {
      Owned mask;
      // The mask is 1-bit with the source's width and height, whatever the source's format.
      make(mask, in, 1, 1, w, h, 0);
      const uint8_t colour[3] = {in.next(), in.next(), in.next()};
      paint_mask_color(mask.r, colour, &src.r);
      break;
    }
  }
  return 0;
}
