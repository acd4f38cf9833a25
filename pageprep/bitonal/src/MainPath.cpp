// The main path of the bitonal conversion; see BitonalPaths.h.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "internal/BitonalDetail.h"
#include "internal/FastThreshold.h"
#include "pageprep/AdaptiveThreshold.h"
#include "pageprep/AutoBrightness.h"
#include "pageprep/BitonalCleanup.h"
#include "pageprep/BitonalPaths.h"
#include "pageprep/Components.h"
#include "pageprep/EdgePass.h"
#include "pageprep/GrayConversion.h"
#include "pageprep/ImageComponents.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/MixedPageStages.h"
#include "pageprep/NumericGeometry.h"
#include "pageprep/PictureDither.h"
#include "pageprep/RunLists.h"

using pageprep::bitonal::OwnedImage;
using pageprep::bitonal::trunc_to_int;

namespace {

// Turns a grey or colour page into a 1-bit image. An edge pass first gives each pixel a class: 0
// leaves it to the grey cut, 0x80 makes it black, and other values leave it white. Colour pages
// may also run the pass on single channels, whose classes can fill pixels the main pass left at 0.
// The output is written from the classes and the grey, and optional later stages change it in
// place, from component removal to dithered pictures. Their order matters, because later ones
// overwrite pixels decided earlier.
constexpr uint8_t kClassBlack = 0x80;

// The three images of one edge pass. Without smoothing the threshold grey
// shares the grey's pixels and is not freed here.
struct EdgePassImages {
  // The class image is separate from the grey, so it stays valid when the grey buffer is
  // overwritten for the next channel.
  OwnedImage class_image;
  OwnedImage rule_output;
  image_record threshold_grey{};
  bool owns_threshold = false;
  ~EdgePassImages() {
    if (owns_threshold) free_image_record(&threshold_grey);
  }
  int32_t run(const bitonal_settings& s, const orientation_settings& o, image_record grey, page_quad quad,
              const image_record* pictures, const image_record* background, int32_t* contrast, int32_t* limit) {
    // Call run once per object, since it resets threshold_grey without freeing an earlier one. The
    // ownership flag is set before the build, so the destructor also frees the image after a
    // failed build.
    init_image_record(&threshold_grey);
    owns_threshold = s.smooth_image == 1;
    return build_class_image(s, o, grey, quad, pictures, background, contrast, limit, class_image.get(),
                             rule_output.get(), &threshold_grey);
  }
};

// Counts the white (or black) bits on every 8th row and every second byte
// inside the quad; true as soon as one is found.
bool quad_has_pixels(page_quad quad, const image_record& mask, bool white) {
  // The vertical extent is clipped to the mask, so a corner outside the image does not lead to a
  // row outside it.
  const int32_t y_first = trunc_to_int(std::fmax(0.0, std::fmin(quad.tl.y, quad.tr.y)));
  const int32_t y_end = trunc_to_int(std::fmin(static_cast<double>(mask.height), std::fmax(quad.bl.y, quad.br.y)));
  for (int64_t y = y_first; y < y_end; y += 8) {
    int32_t xl = 0, xr = 0;
    quad_row_span(static_cast<int32_t>(y), quad, &xl, &xr);
    if (xl > mask.width || xr < 0) continue;
    xl = std::clamp(xl, 0, mask.width - 1);
    xr = std::clamp(xr, 0, mask.width - 1);
    const uint8_t* row = mask.rows[y];
    int32_t count = 0;
    // The bytes holding the ends of the span are left out, as they may include pixels outside the
    // quad. With xl = 0 and xr = 100, bytes 1, 3, 5, 7, 9 and 11 are read. The answer is therefore
    // a sample: a narrow span reads nothing.
    for (int32_t i = xl / 8 + 1; i < xr / 8; i += 2) {
      const int32_t set = std::popcount(static_cast<unsigned>(row[i]));
      count += white ? set : 8 - set;
    }
    if (count > 0) return true;
  }
  return false;
}

// Per pixel of the class image still 0, the first channel class (in the
// order given) that is not 0.
void merge_channel_classes(image_record* cls, const image_record* const* order, int32_t count) {
  for (int32_t y = 0; y < cls->height; ++y) {
    uint8_t* out = cls->rows[y];
    for (int32_t x = 0; x < cls->width; ++x) {
      // A class found by the main pass takes precedence over the channels.
      if (out[x] != 0) continue;
      for (int32_t k = 0; k < count; ++k) {
        const uint8_t v = order[k]->rows[y][x];
        if (v != 0) {
          out[x] = v;
          break;
        }
      }
    }
  }
}

// Every byte with its 8 bits in reverse order.
constexpr std::array<uint8_t, 256> kReversedBits = [] {
  // Bit k moves to bit 7 - k, so 0x06 becomes 0x60.
  std::array<uint8_t, 256> t{};
  for (int32_t b = 0; b < 256; ++b)
    for (int32_t k = 0; k < 8; ++k)
      if (b & (1 << k)) t[b] = static_cast<uint8_t>(t[b] | (0x80 >> k));
  return t;
}();

// The 1-bit page from the classes: edge pixels by the rule, plain pixels
// by the grey cut (the picture cut in bytes that hold a picture pixel).
// Without pictures the cut is the same everywhere and 16 pixels are
// decided at a time.
void write_output(const image_record& cls, const image_record& grey, const image_record* pictures,
                  int32_t brightness, int32_t picture_threshold, image_record* output) {
  const int32_t width = output->width;
  for (int32_t y = 0; y < output->height; ++y) {
    uint8_t* out = output->rows[y];
    // Rows start white, padding included, so the loops below only have to clear bits for black
    // pixels.
    std::memset(out, 0xFF, static_cast<size_t>(output->bytes_per_row));
    const uint8_t* c = cls.rows[y];
    const uint8_t* g = grey.rows[y];
    const uint8_t* picture_row = pictures ? pictures->rows[y] : nullptr;
    int32_t x0 = 0;
#if defined(__SSE2__)
    // The vector path needs one cut for the whole row, and a cut of at least 1 because it compares
    // with cut - 1 as an unsigned byte. Otherwise the scalar loop takes the whole row.
    if (picture_row == nullptr && brightness > 0) {
      // Black: class 0x80, or class 0 and grey below the cut (grey <= cut - 1).
      const __m128i edge_black = _mm_set1_epi8(static_cast<char>(0x80));
      const __m128i zero = _mm_setzero_si128();
      // Held to 256 before subtracting so that the value fits a byte; 256 gives 255, which any
      // grey passes.
      const __m128i below = _mm_set1_epi8(static_cast<char>(std::min(brightness, 256) - 1));
      for (; x0 + 16 <= width; x0 += 16) {
        const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x0));
        const __m128i gv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x0));
        // SSE2 has no unsigned byte comparison, so grey <= below is tested as min(grey, below) ==
        // grey. With cut 128, grey 127 yields 127 and is dark, while 128 yields 127 and is not.
        const __m128i dark = _mm_cmpeq_epi8(_mm_min_epu8(gv, below), gv);
        const __m128i black =
            _mm_or_si128(_mm_cmpeq_epi8(cv, edge_black), _mm_and_si128(_mm_cmpeq_epi8(cv, zero), dark));
        // Bit k of the mask is pixel x0 + k; a 1-bit byte holds its
        // leftmost pixel in the highest bit and is set for white.
        const int32_t mask = _mm_movemask_epi8(black);
        // All 16 pixels are white, which the row fill has already written.
        if (mask == 0) continue;
        // If only pixel x0 is black, the mask is 1, reversed 0x80 and inverted 0x7F, which clears
        // the leftmost bit.
        out[x0 >> 3] = static_cast<uint8_t>(~kReversedBits[mask & 0xFF]);
        out[(x0 >> 3) + 1] = static_cast<uint8_t>(~kReversedBits[(mask >> 8) & 0xFF]);
      }
    }
#endif
    // Takes the pixels left over, or the whole row if the vector loop did not run. x0 is a
    // multiple of 16 here, so each step starts on a byte boundary.
    for (; x0 < width; x0 += 8) {
      // The cut is chosen per byte, so one picture pixel switches all eight pixels to the picture
      // cut.
      const int32_t cut = (picture_row && picture_row[x0 >> 3] != 0xFF) ? picture_threshold : brightness;
      const int32_t end = std::min(x0 + 8, width);
      uint8_t byte = out[x0 >> 3];
      for (int32_t x = x0; x < end; ++x) {
        const bool black = c[x] == kClassBlack || (c[x] == 0 && g[x] < cut);
        if (black) byte &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
      }
      out[x0 >> 3] = byte;
    }
  }
}

// Rows 0-3 and the last three rows, columns 0-3 and the last three
// columns: white where the threshold grey reaches the brightness.
void border_pass(const image_record& grey, int32_t brightness, image_record* output) {
  const int32_t w = output->width, h = output->height;
  // The decision ignores the classes and replaces whatever the bit held. Corners visited twice,
  // and bands that overlap on tiny images, get the same answer each time.
  auto decide = [&](int32_t x, int32_t y) {
    if (grey.rows[y][x] >= brightness) pageprep::bitonal::set_bit_white(output->rows[y], x);
    else pageprep::bitonal::set_bit_black(output->rows[y], x);
  };
  for (int32_t y = 0; y < std::min(4, h); ++y)
    for (int32_t x = 0; x < w; ++x) decide(x, y);
  for (int32_t y = std::max(h - 3, 0); y < h; ++y)
    for (int32_t x = 0; x < w; ++x) decide(x, y);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < std::min(4, w); ++x) decide(x, y);
    for (int32_t x = std::max(w - 3, 0); x < w; ++x) decide(x, y);
  }
}

}  // namespace

// Starts from the lms corners and shrinks by step_in, scaled from 200 dpi, but by no more than a
// sixteenth of the shorter side. With step_in 20 at 300 dpi the inset is 30; if the shorter side
// is 320, the limit of 20 applies.
void inset_page_quad(const bitonal_settings& settings, page_quad quad, int32_t x_dpi, page_quad* out) {
  *out = quad;
  out->tl = quad.lms_tl;
  out->tr = quad.lms_tr;
  out->bl = quad.lms_bl;
  out->br = quad.lms_br;
  const double w = out->tr.x - out->tl.x;
  const double h = out->bl.y - out->tl.y;
  const int32_t m = trunc_to_int(std::fmin(w, h)) / 16;
  const int64_t inset = int64_t{settings.step_in} * x_dpi / 200;
  const int64_t d = std::min<int64_t>(inset, m);
  shrink_quad(static_cast<double>(d), out);
}

// White mask bits are pixels outside pictures, so finding none in the sample means all picture. A
// missing mask also returns 1, here and in quad_free_of_pictures.
int32_t quad_all_picture(page_quad quad, const image_record* pictures) {
  if (pictures == nullptr || pictures->rows == nullptr) return 1;
  return quad_has_pixels(quad, *pictures, true) ? 0 : 1;
}

int32_t quad_free_of_pictures(page_quad quad, const image_record* pictures) {
  if (pictures == nullptr || pictures->rows == nullptr) return 1;
  return quad_has_pixels(quad, *pictures, false) ? 0 : 1;
}

// Erases a component that is small in both directions, or one with a small bounding box whose
// ratio is under the limit and whose axis lies within 20 degrees of the angle or of its
// perpendicular. A min_size of 0 turns the step off. Returns 0 or a negative error.
int32_t remove_small_diagonal_components(image_record* image, int32_t min_size, int32_t min_area, double ratio_limit,
                                         double angle) {
  if (min_size == 0) return 0;
  ImageComponents parts;
  int32_t r = parts.build(*image, true, 1);
  // A failed build or a failed erase ends the loop through r.
  for (int32_t i = 0; r >= 0 && i < parts.count(); ++i) {
    const component_record& c = parts[i];
    const int64_t w = int64_t{c.max_x} - c.min_x + 1;
    const int64_t h = int64_t{c.max_y} - c.min_y + 1;
    bool erase = w < min_size && h < min_size;
    if (!erase && w * h < min_area) {
      double ratio = 0.0;
      // The sign of the axis is dropped: with angle 45, an axis of -50 degrees is read as 50 and
      // matches.
      const double axis = std::fabs(component_principal_axis(c, &ratio));
      erase = ratio < ratio_limit && (std::fabs(axis - angle) < 20 || std::fabs(axis - (angle + 90)) < 20);
    }
    if (erase) r = set_component_bits(c, image, 0, 0);
  }
  return r < 0 ? r : 0;
}

// The output must already be allocated at the size of the work image, because its own width and
// height drive the loops over the classes and the grey. A brightness from 0 to 255 on entry is
// used as it stands; any other value asks for an estimate through the same pointer.
int32_t convert_to_bitonal_main(bitonal_settings settings, page_quad quad, orientation_settings orientation,
                                int32_t* contrast, int32_t* brightness, image_record work,
                                const image_record* pictures, const image_record* scanner_background,
                                image_record* output) {
  hold_bitonal_settings_in_range(&settings);
  const bool fixed_brightness = *brightness >= 0 && *brightness < 256;
  // Keeps this value unless the brightness estimate replaces it.
  int32_t picture_threshold = 255;

  page_quad working{};
  inset_page_quad(settings, quad, work.x_dpi, &working);
  if (pictures != nullptr && pictures->rows == nullptr) pictures = nullptr;
  // A mask that shows picture everywhere or nowhere in the sample separates nothing, so it is
  // dropped. That also opens the vector path in write_output and turns off the halftone output at
  // the end.
  if (quad_all_picture(working, pictures) == 1) pictures = nullptr;
  if (quad_free_of_pictures(working, pictures) == 1) pictures = nullptr;
  if (pictures != nullptr && (pictures->width != work.width || pictures->height != work.height)) pictures = nullptr;
  // A background of another size is treated as absent and does not fail the conversion.
  const bool use_background = settings.avoid_scanner_background != 0 && scanner_background != nullptr &&
                              scanner_background->rows != nullptr && scanner_background->width == work.width &&
                              scanner_background->height == work.height;
  if (!use_background) scanner_background = nullptr;

  // The grey image, and the channel classes of the colour analysis.
  OwnedImage grey;
  // Index 0 is blue, 1 green and 2 red, in these arrays and in the selection below.
  EdgePassImages channels[3];
  const image_record* channel_classes[3] = {};
  bool analysed[3] = {false, false, false};  // blue, green, red
  int32_t r = 0;
  // A page with 8 bits per pixel skips the channel analysis, so the merge further down has nothing
  // to do.
  if (work.bits_per_pixel == 8) {
    if ((r = clone_image(work, grey.get())) < 0) return r;
  } else {
    if ((r = alloc_image(grey.get(), 8, 1, work.width, work.height, work.x_dpi, work.y_dpi, work.reserved, 0)) < 0)
      return r;
    if (settings.analyze_color == 1) {
      const int32_t selected[3] = {settings.analyze_blue, settings.analyze_green, settings.analyze_red};
      for (int32_t k = 0; k < 3; ++k) {
        if (selected[k] != 1) continue;
        // The single nonzero weight picks one channel. The grey buffer is reused for each channel,
        // which works because only the class image is needed after the round.
        if ((r = convert_color_to_gray(k == 0, k == 1, k == 2, work, grey.get())) < 0) return r;
        // Local copies keep the channel passes from changing the contrast that the main pass
        // starts from.
        int32_t channel_contrast = *contrast;
        int32_t channel_limit = 0;
        if ((r = channels[k].run(settings, orientation, *grey, working, pictures, scanner_background,
                                 &channel_contrast, &channel_limit)) < 0)
          return r;
        free_image_record(channels[k].rule_output.get());
        if (channels[k].owns_threshold) {
          free_image_record(&channels[k].threshold_grey);
          // Without this the destructor would free the threshold grey a second time.
          channels[k].owns_threshold = false;
        }
        channel_classes[k] = channels[k].class_image.get();
        analysed[k] = true;
      }
    }
    // Replaces the last single channel, since the main pass and the steps after it work on the
    // weighted grey.
    if ((r = convert_color_to_gray(settings.weight_blue, settings.weight_green, settings.weight_red, work,
                                   grey.get())) < 0)
      return r;
  }

  EdgePassImages page;
  int32_t strength = 0;
  // Unlike the channel passes, this one works on the caller's contrast. Without smoothing its
  // threshold grey shares pixels with grey, which must therefore stay unchanged from here on.
  if ((r = page.run(settings, orientation, *grey, working, pictures, scanner_background, contrast, &strength)) < 0)
    return r;
  image_record& cls = *page.class_image;
  const image_record& threshold_grey = page.threshold_grey;

  // Channel merge: red alone; red then green (green first); all three
  // (green, red, blue). Other selections only free their results.
  const bool blue = analysed[0], green = analysed[1], red = analysed[2];
  if (red && !green && !blue) {
    const image_record* order[] = {channel_classes[2]};
    merge_channel_classes(&cls, order, 1);
  } else if (red && green && !blue) {
    const image_record* order[] = {channel_classes[1], channel_classes[2]};
    merge_channel_classes(&cls, order, 2);
  } else if (red && green && blue) {
    const image_record* order[] = {channel_classes[1], channel_classes[2], channel_classes[0]};
    merge_channel_classes(&cls, order, 3);
  }
  for (EdgePassImages& channel : channels) free_image_record(channel.class_image.get());

  if (!fixed_brightness) {
    // Runs after the merge, so the estimate gets the same classes that write_output uses.
    if ((r = estimate_auto_brightness(settings, working, threshold_grey, cls, pictures, scanner_background,
                                      brightness, &picture_threshold)) < 0)
      return r;
  }

  write_output(cls, threshold_grey, pictures, *brightness, picture_threshold, output);

  if (settings.kill_small_diagonals == 1)
    remove_small_diagonal_components(output, settings.min_comp_size, settings.min_slant_length,
                                     settings.min_aspect_ratio, 45.0);

  // Small-text protection: where the edge pass's own conversion is black,
  // the pixel comes from a conversion of the unsmoothed grey.
  if (settings.protect_small_text == 1 && settings.smooth_image == 1) {
    // With smoothing off the threshold grey already is the unsmoothed grey, so the step applies
    // only when smoothing is on.
    OwnedImage unsmoothed;
    if ((r = alloc_image(unsmoothed.get(), 1, 1, grey->width, grey->height, grey->x_dpi, grey->y_dpi,
                         grey->reserved, 0)) < 0)
      return r;
    if ((r = pageprep::bitonal::threshold_to_bitonal(*grey, unsmoothed.get(), nullptr, strength, *brightness,
                                                      settings.edge_aggressiveness)) < 0)
      return r;
    // Only whole bytes are merged; up to seven pixels at the right end of a row keep their value
    // here.
    const int32_t whole = output->width / 8;
    for (int32_t y = 0; y < output->height; ++y) {
      uint8_t* __restrict out = output->rows[y];
      const uint8_t* __restrict c = page.rule_output->rows[y];
      const uint8_t* __restrict t = unsmoothed->rows[y];
      // A bitwise select: white bits of c keep the output, black bits take t. With c = 0xF0, out =
      // 0xAA and t = 0x0F the result is 0xAF.
      for (int32_t i = 0; i < whole; ++i) out[i] = static_cast<uint8_t>((c[i] & out[i]) | (t[i] & ~c[i]));
    }
  }

  // Follows the text protection, so the border depends on the threshold grey alone, and precedes
  // the two cleanups, which work on the finished border.
  border_pass(threshold_grey, *brightness, output);
  if (settings.sand_1x1 == 1) whiten_pattern_pixels(output);
  if (settings.fill_1x1 == 1 && (r = fill_bitonal_gaps(output)) < 0) return r;

  // Halftone output: the dithered rendering replaces the result inside the
  // picture pixels (the rendering is white outside them).
  if (settings.halftone_enable == 1 && pictures != nullptr) {
    // Comes last so that the cleanups above cannot alter the dither dots.
    OwnedImage rendering;
    int32_t box[4] = {-1, -1, -1, -1};
    if ((r = render_picture_dither(settings, work, *pictures, rendering.get(), box)) < 0) return r;
    // A negative first row leaves the result untouched. Otherwise box[1] to box[3] is the
    // inclusive row range, and rows are merged over their full width because the picture mask does
    // the selecting.
    if (box[1] >= 0) {
      const int32_t bytes = std::min(output->bytes_per_row, pictures->bytes_per_row);
      for (int32_t y = box[1]; y <= box[3]; ++y) {
        uint8_t* out = output->rows[y];
        const uint8_t* m = pictures->rows[y];
        const uint8_t* d = rendering->rows[y];
        for (int32_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>((out[i] & m[i]) | (d[i] & ~m[i]));
      }
    }
  }
  return r;
}
