// Component measures, painting and the colour-range mask; see Components.h.
#include "pageprep/Components.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "internal/BitTables.h"
#include "internal/ImageBuffers.h"
#include "internal/RangeMaskKernels.h"
#include "pageprep/BitonalMorphology.h"
#include "pageprep/BitonalUtils.h"
#include "pageprep/NumericConstants.h"

using namespace pageprep::detail;

namespace {


// Measures connected components from their pixel runs, paints them into 1-bit images, and builds a
// mask of the pixels whose colour lies in a given range. The axis functions gather sums into
// `Moments` and share one calculation of angle and elongation. The mask is made in stages:
// in-range pixels and a frame are marked white and grown, the white components that do not reach
// the image border are turned black, the others may be widened, and an optional stripe test may
// blank the whole result. Runs have inclusive ends throughout, and a set mask bit is white.
struct Moments {
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
};

// Returns the direction of the longest extent in degrees, with y growing downwards, and puts the
// smaller moment divided by the larger into `ratio`: 0 for a straight line, 1 for a shape without
// a preferred direction. `m.n` must not be 0, which both callers rule out beforehand.
double axis_from_moments(const Moments& m, double* ratio) {
  // Subtracting the mean's share makes the moments independent of position. Pixels x = 0, 1, 2 in
  // one row give sxx = 5 - 9 / 3 = 2 and syy = 0, hence angle 0 and ratio 0.
  const double sxx = m.sxx - m.sx * m.sx / m.n;
  const double syy = m.syy - m.sy * m.sy / m.n;
  const double sxy = m.sxy - m.sx * m.sy / m.n;
  // This angle makes the mixed moment vanish, so `m1` along it and `m2` across it are the two
  // extreme spreads.
  const double t = std::atan2(2 * sxy, sxx - syy) / 2;
  const double c = std::cos(t), s = std::sin(t);
  const double m1 = c * c * sxx + s * s * syy + 2 * sxy * c * s;
  const double m2 = s * s * sxx + c * c * syy - 2 * sxy * c * s;
  double angle = t * 180 / pageprep::kPagePi;
  if (m1 <= m2) angle += 90;
  // Rounding can push a tiny moment below zero, and a single pixel has both at 0; ratio 1 covers
  // these cases and avoids dividing 0 by 0.
  if (m1 < 0 || m2 < 0 || (m1 == 0 && m2 == 0)) *ratio = 1;
  else *ratio = m1 <= m2 ? m1 / m2 : m2 / m1;
  return angle;
}

bool bitonal(const image_record* image) { return image != nullptr && image->bits_per_pixel == 1 && has_pixels(*image); }

// The offsets are the component coordinates of the image's top left pixel and are subtracted: with
// `xo` = 15 a run from 10 to 20 becomes -5 to 5 and is painted from 0 to 5.
int32_t paint_component(const component_record& c, image_record* image, int32_t xo, int32_t yo, bool white) {
  if (!bitonal(image)) return kWrongFormat;
  for (int32_t i = 0; i < c.run_count; ++i) {
    const bitonal_run& run = c.runs[i];
    const int32_t y = run.row - yo;
    // Runs that fall outside the image after the offsets are cut to it.
    const int32_t x0 = std::max(run.first_x - xo, 0);
    const int32_t x1 = std::min(run.last_x - xo, image->width - 1);
    if (y < 0 || y >= image->height || x0 > x1) continue;
    paint_row_span(image->rows[y], x0, x1, white);
  }
  return kOk;
}

}  // namespace

double component_principal_axis(component_record component, double* ratio) {
  if (component.pixel_count < 1 || component.runs == nullptr) {
    *ratio = 1;
    return 0;
  }
  Moments m;
  for (int32_t i = 0; i < component.run_count; ++i) {
    const bitonal_run& run = component.runs[i];
    const double a = run.first_x, b = run.last_x, y = run.row;
    // The run's sums are taken in closed form, so the cost depends on the number of runs and not
    // on the number of pixels.
    const double length = b - a + 1;
    m.sy += y * length;
    m.syy += y * y * length;
    m.sx += length * (a + b) / 2;
    m.sxy += y * length * (a + b) / 2;
    // Sum of squares up to b minus the sum up to a - 1: for a = 2 and b = 4 this is (180 - 6) / 6
    // = 29 = 4 + 9 + 16.
    m.sxx += (b * (b + 1) * (2 * b + 1) - (a - 1) * a * (2 * a - 1)) / 6;
  }
  // The record's pixel count has to equal the summed run lengths, or the means would be wrong.
  m.n = component.pixel_count;
  return axis_from_moments(m, ratio);
}

double principal_axis_angle(const int16_t* ys, const int16_t* xs, int32_t count, double* ratio) {
  if (count < 1) {
    *ratio = 1;
    return 0;
  }
  Moments m;
  m.n = count;
  for (int32_t i = 0; i < count; ++i) {
    const double x = xs[i], y = ys[i];
    m.sx += x;
    m.sy += y;
    m.sxx += x * x;
    m.syy += y * y;
    m.sxy += x * y;
  }
  return axis_from_moments(m, ratio);
}

// Counts the rows and columns that cross the component more than three times. The counters are
// indexed by image coordinates, so they must reach `max_y` and `max_x`; only the part inside the
// component's box is cleared and filled. Runs are not cut to the image here, unlike in the
// painting functions.
int32_t component_crossing_counts(component_record component, image_record image, int16_t* rows_over_3,
                                  int16_t* columns_over_3, int16_t* row_counters, int16_t* column_counters) {
  if (row_counters == nullptr || column_counters == nullptr) return kNoMemory;
  *rows_over_3 = 0;
  *columns_over_3 = 0;
  if (component.run_count < 1 || component.runs == nullptr || !has_pixels(image)) return kOk;
  const bitonal_run& first = component.runs[0];
  // The runs do not say which colour they have, so it is read from the first pixel of the first
  // run.
  const bool white = pixel_is_white(image.rows[first.row], first.first_x);
  for (int32_t y = component.min_y; y <= component.max_y; ++y) row_counters[y] = 0;
  for (int32_t x = component.min_x; x <= component.max_x; ++x) column_counters[x] = 0;
  for (int32_t i = 0; i < component.run_count; ++i) {
    const bitonal_run& run = component.runs[i];
    ++row_counters[run.row];
    // A vertical run is counted at its lowest pixel, where the pixel below has the other colour.
    // In the last image row there is no pixel below, so each run pixel there ends one.
    const bool last_row = run.row == image.height - 1;
    for (int32_t x = run.first_x; x <= run.last_x; ++x)
      if (last_row || pixel_is_white(image.rows[run.row + 1], x) != white) ++column_counters[x];
  }
  // Three crossings do not count, four do.
  for (int32_t y = component.min_y; y <= component.max_y; ++y) *rows_over_3 += row_counters[y] > 3;
  for (int32_t x = component.min_x; x <= component.max_x; ++x) *columns_over_3 += column_counters[x] > 3;
  return kOk;
}

int32_t clear_component_bits(component_record component, image_record* image, int32_t x_offset, int32_t y_offset) {
  return paint_component(component, image, x_offset, y_offset, false);
}

int32_t set_component_bits(component_record component, image_record* image, int32_t x_offset, int32_t y_offset) {
  return paint_component(component, image, x_offset, y_offset, true);
}

void paint_mask_color(image_record mask, const uint8_t* colour, image_record* destination) {
  if (mask.rows == nullptr || destination == nullptr || destination->rows == nullptr || mask.bits_per_pixel != 1 ||
      mask.width != destination->width || mask.height != destination->height)
    return;
  image_record& d = *destination;
  const int32_t nb = (mask.width + 7) / 8;
  // On a 1-bit destination `colour` is not used: the mask's white is merged in, and pixels already
  // white stay so.
  if (d.bits_per_pixel == 1) {
    for (int32_t y = 0; y < mask.height; ++y)
      for (int32_t i = 0; i < nb; ++i) d.rows[y][i] |= mask.rows[y][i];
    return;
  }
  const bool gray = d.bits_per_pixel == 8;
  const bool colour_image =
      (d.bits_per_pixel == 24 || d.bits_per_pixel == 32) && (d.samples_per_pixel == 3 || d.samples_per_pixel == 4);
  if (!gray && !colour_image) return;
  const int32_t step = gray ? 1 : d.samples_per_pixel;
  for (int32_t y = 0; y < mask.height; ++y)
    for (int32_t x = 0; x < mask.width; ++x) {
      if (!pixel_is_white(mask.rows[y], x)) continue;
      uint8_t* p = d.rows[y] + static_cast<size_t>(step) * x;
      // Gray takes the first colour byte only; a fourth sample of a colour pixel keeps its value.
      p[0] = colour[0];
      if (!gray) {
        p[1] = colour[1];
        p[2] = colour[2];
      }
    }
}

namespace {

bool touches_frame(const component_record& c, int32_t w, int32_t h) {
  return c.min_x < 1 || c.max_x >= w - 1 || c.min_y < 1 || c.max_y >= h - 1;
}

// Padding bytes are inverted along with the pixels, so two calls restore a row completely.
void invert_bytes(image_record& r) {
  const int32_t n = r.bytes_per_row;
  for (int32_t y = 0; y < r.height; ++y) {
    uint8_t* row = r.rows[y];
    for (int32_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(~row[i]);
  }
}

// One output byte of the mask from up to eight pixels starting at p (count
// pixels, most significant bit first): a pixel is in when every channel lies
// in its range, or when every channel is 0. Branch-free, as the page's
// pixels fall on both sides of the range at random.
template <int Channels>
uint8_t in_range_byte(const uint8_t* p, int32_t step, int32_t count, const uint8_t* low, const uint8_t* high) {
  uint32_t byte = 0;
  for (int32_t k = 0; k < count; ++k, p += step) {
    uint32_t in = 1, zero = 1;
    for (int c = 0; c < Channels; ++c) {
      in &= static_cast<uint32_t>(low[c] <= p[c]) & static_cast<uint32_t>(p[c] <= high[c]);
      zero &= static_cast<uint32_t>(p[c] == 0);
    }
    // The first pixel goes to bit 7. With `count` below 8 the remaining low bits stay 0, which is
    // black.
    byte |= (in | zero) << (7 - k);
  }
  return static_cast<uint8_t>(byte);
}

template <int Channels>
void mark_rows(const image_record& image, const uint8_t* low, const uint8_t* high, image_record& mask) {
  const int32_t w = image.width, step = Channels == 1 ? 1 : pixel_step(image);
  // A width of 21 gives 2 full bytes and a rest of 5 pixels, which fill the upper five bits of
  // byte 2.
  const int32_t full = w / 8, rest = w % 8;
  uint8_t lo[Channels], hi[Channels];
  for (int c = 0; c < Channels; ++c) lo[c] = low[c], hi[c] = high[c];
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.rows[y];
    uint8_t* out = mask.rows[y];
    int32_t i = 0;
    // The kernel returns how many output bytes it finished, and the loop below does the remaining
    // ones.
    if constexpr (Channels == 1) i = mark_gray_range_bytes(row, full, lo[0], hi[0], out);
    for (; i < full; ++i)
      out[i] = in_range_byte<Channels>(row + static_cast<size_t>(step) * 8 * i, step, 8, lo, hi);
    if (rest != 0) out[full] = in_range_byte<Channels>(row + static_cast<size_t>(step) * 8 * full, step, rest, lo, hi);
  }
}

// Steps 1 to 4: in-range pixels and the frame white, grown by one pixel.
int32_t mark_in_range(const image_record& image, const uint8_t* low, const uint8_t* high, image_record& mask) {
  const int32_t w = image.width, h = image.height;
  int32_t result = allocate_image(&mask, 1, 1, w, h, image.x_dpi, image.y_dpi, image.reserved, true);
  if (result != kOk) return result;
  // The mask was allocated zeroed: whole bytes are written, the padding
  // bits past the width stay black.
  if (image.bits_per_pixel == 8) mark_rows<1>(image, low, high, mask);
  else mark_rows<3>(image, low, high, mask);
  // Two rows are marked at each edge because the dilation below takes nothing from the outermost
  // rows: row 0 gets its result from row 1 alone, so marking only row 0 would lose the frame.
  for (int32_t y : {0, 1, h - 2, h - 1})
    if (y >= 0 && y < h) paint_row_span(mask.rows[y], 0, w - 1, true);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x : {0, 1, w - 2, w - 1})
      if (x >= 0 && x < w) set_white(mask.rows[y], x);
  // Growing white is the same as growing black in the inverted image. The dilation leaves the
  // padding white, so the second inversion makes it black again.
  invert_bytes(mask);
  result = dilate_black_3x3(&mask, nullptr);
  invert_bytes(mask);
  return result;
}

// Step 7: rows of several long black runs look like picture stripes.
bool looks_like_picture(const run_lists& runs, const image_record& mask, int32_t percentage) {
  const int32_t* first = runs.black.row_index;
  // A tenth of an inch. At 300 dpi a run counts when its ends are more than 30 apart, that is from
  // 32 pixels on.
  const int32_t min_length = mask.x_dpi / 10;
  int64_t stripe_rows = 0, total = 0;
  // The top and bottom half inch are left out.
  for (int32_t y = mask.y_dpi / 2; y < mask.height - mask.y_dpi / 2; ++y) {
    if (y < 0 || first[y + 1] - first[y] <= 1) continue;
    int32_t count = 0;
    for (int32_t i = first[y]; i < first[y + 1]; ++i)
      count += runs.black.runs[i].last_x - runs.black.runs[i].first_x > min_length;
    if (count >= 2) {
      ++stripe_rows;
      total += count;
    }
  }
  // The percentage is the required average of long runs per stripe row, times 100: 400 stripe rows
  // with 1300 long runs pass at 300, as 1200 < 1300, provided that 400 also exceeds the horizontal
  // dpi.
  return stripe_rows > mask.x_dpi && stripe_rows * percentage / 100 < total;
}

}  // namespace

int32_t build_color_range_mask(int32_t stripe_test, int32_t grow_distance, image_record image, const uint8_t* low,
                               const uint8_t* high, int32_t stripe_percentage, image_record* mask) {
  if (mask == nullptr || low == nullptr || high == nullptr || !has_pixels(image) || image.bits_per_pixel < 8)
    return kWrongFormat;
  release_image(mask);
  int32_t result = mark_in_range(image, low, high, *mask);
  if (result != kOk) return result;
  const int32_t w = mask->width, h = mask->height;
  // Both lists are initialised before the first step that can fail, since the shared clean-up
  // below frees them whatever the result.
  run_lists runs;
  init_run_lists(&runs);
  component_list comps;
  init_component_list(&comps);
  result = build_run_lists(*mask, &runs);
  if (result == kOk)
    result = label_components(*mask, runs.white.count, 0, runs.white.count, runs.white.runs, runs.white.row_index,
                              1, &comps.white);
  if (result == kOk) {
    // The component records were taken before any painting, so changing the mask does not disturb
    // the loop. What stays white is the frame and whatever is joined to it.
    for (int32_t c = 0; c < comps.white.count; ++c)
      if (!touches_frame(comps.white.records[c], w, h)) clear_component_bits(comps.white.records[c], mask, 0, 0);
    if (grow_distance >= 1) {
      const int32_t d = grow_distance;
      for (int32_t c = 0; c < comps.white.count; ++c) {
        const component_record& rec = comps.white.records[c];
        if (!touches_frame(rec, w, h)) continue;
        for (int32_t i = 0; i < rec.run_count; ++i) {
          const bitonal_run& run = rec.runs[i];
          // Each run is painted as a rectangle reaching `d` pixels further on every side and cut
          // to the image: a run from 10 to 20 in row 5 with `d` = 2 covers x 8 to 22 in rows 3 to
          // 7. As the runs are the old ones, the growth does not feed on itself.
          const int32_t x0 = std::max(run.first_x - d, 0), x1 = std::min(run.last_x + d, w - 1);
          for (int32_t y = std::max(run.row - d, 0); y <= std::min(run.row + d, h - 1); ++y)
            set_row_bits(mask, y, x0, x1);
        }
      }
    }
  }
  free_component_list(&comps);
  free_run_lists(&runs);
  if (result != kOk || stripe_test != 1) return result;
  // The first run lists describe the mask before clearing and growing, so the stripe test needs
  // new ones.
  result = build_run_lists(*mask, &runs);
  if (result == kOk && looks_like_picture(runs, *mask, stripe_percentage))
    for (int32_t y = 0; y < h; ++y) std::memset(mask->rows[y], 0, static_cast<size_t>(mask->bytes_per_row));
  free_run_lists(&runs);
  return result;
}
