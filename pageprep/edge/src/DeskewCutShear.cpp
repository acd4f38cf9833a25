// The cut and the two-pass shear of the deskew; see Deskew.h.
//
// The cut copies a rectangle of the scan whose top-left corner is the
// source position of the result's first pixel (a translation at angle 0).
// The shear first shifts every source row of the page horizontally into a
// buffer taller than the result, then every buffer column vertically into
// the result, whole pixels only.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pageprep/BitRunCopy.h"
#include "pageprep/Deskew.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/NumericConstants.h"
#include "pageprep/NumericGeometry.h"

namespace {

// Produces the straightened page either by copying an upright rectangle or by shearing in two
// passes, with a gray or colour and a 1-bit variant of each. Both shears share shear_rows, which
// moves source rows sideways into a temporary buffer and takes the pixel copy as a parameter; each
// variant then moves columns upward into the result. One tangent sets the buffer height and both
// passes, so these must change together. The gray and colour functions allocate the result
// themselves, while the 1-bit ones write into a result the caller has already allocated.
constexpr int32_t kRowZeroSkip = 8;

// Truncation toward zero that saturates instead of overflowing.
int32_t trunc_int(double v) {
  // The comparisons are negated so that NaN, which fails every comparison, also lands here and
  // gives 0. Casting an out-of-range double to an integer would be undefined behaviour.
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

int32_t bytes_per_pixel(const image_record& image) { return image.samples_per_pixel; }

struct CutRectangle {
  int32_t top;
  int32_t bottom;
  int32_t left;
};

// Maps the first and last pixel of the result's left column into the source and rounds them. Left
// takes the smaller x of the two, so a leaning column is not cut off at one end. Bottom is
// inclusive; left has no upper limit, so callers must check that some width remains.
CutRectangle cut_rectangle(const image_record& image, const page_skew_result& skew) {
  const double radians = skew.angle * pageprep::kPagePi / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  double px = 0, py = 0, qx = 0, qy = 0;
  rotate_point_about_center(c, s, skew.shift_x, skew.shift_y, 0.0, 0.0, &px, &py);
  rotate_point_about_center(c, s, skew.shift_x, skew.shift_y, 0.0, skew.rot_height - 1.0, &qx, &qy);
  CutRectangle r;
  r.top = std::max(0, trunc_int(py + 0.5));
  r.bottom = std::min(image.height - 1, trunc_int(qy + 0.5));
  r.left = std::max(0, std::min(trunc_int(px + 0.5), trunc_int(qx + 0.5)));
  return r;
}

// Bits [from, from + n) of a source row to bits [to, to + n) of a
// destination row.
void copy_bit_span(const uint8_t* source, int32_t from, uint8_t* destination, int32_t to, int32_t n) {
  if (n <= 0) return;
  const int32_t s = from % 8, d = to % 8;
  // The last argument of copy_bit_run must not go negative here. When the destination bit lies
  // further right than the source bit, the copy starts one source byte earlier: from 17 to 5 gives
  // s 1 and d 5, so start bit 9 and difference 4.
  if (d <= s) {
    copy_bit_run(source + from / 8, destination + to / 8, s, n, s - d);
  } else if (from >= 8) {
    copy_bit_run(source + from / 8 - 1, destination + to / 8, s + 8, n, s + 8 - d);
  } else {
    // There is no earlier byte to start from in the first source byte, so the bits go one at a
    // time.
    for (int32_t k = 0; k < n; ++k) {
      const int32_t sb = from + k, db = to + k;
      const bool bit = (source[sb / 8] >> (7 - sb % 8)) & 1;
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (db % 8));
      destination[db / 8] = bit ? static_cast<uint8_t>(destination[db / 8] | mask)
                                : static_cast<uint8_t>(destination[db / 8] & ~mask);
    }
  }
}

// The horizontal pass of the shear into `buffer` (cleared, black). The row
// copy is the only part that depends on the pixel format.
template <typename CopyRun>
void shear_rows(const image_record& image, const image_record& buffer, const page_skew_result& skew,
                const page_quad& use_page, double t, CopyRun copy_run) {
  const int32_t width = skew.rot_width;
  const int32_t sy = trunc_int(skew.shift_y);
  const bool positive = skew.angle >= 0.0;
  // The walk starts at the lower right corner and goes up for angles of zero or more, and at the
  // upper right corner and goes down for negative ones. Either way the offset a grows by the size
  // of t per row.
  const quad_point anchor = positive ? use_page.br : use_page.tr;
  const int32_t first = positive ? trunc_int(use_page.br.y) : trunc_int(use_page.tr.y);
  const int32_t last = positive ? trunc_int(use_page.tl.y) : trunc_int(use_page.bl.y);
  const int32_t direction = positive ? -1 : 1;
  double a = 0.0;
  // Rows beyond the source copy nothing; a corner far outside (stored
  // results are outside input) is skipped to the source's edge, the offset
  // advanced as the skipped rows would have advanced it.
  int64_t y = first;
  const int64_t edge = positive ? image.height - 1 : 0;
  const int64_t skip = positive ? y - edge : edge - y;
  if (skip > 0) {
    // Repeated addition gives the same rounding as the main loop would. Past 1,048,576 rows one
    // multiplication replaces it, which bounds the time spent on extreme corners.
    if (skip <= (int64_t{1} << 20)) {
      for (int64_t k = 0; k < skip; ++k) a = positive ? a + t : a - t;
    } else {
      a = (positive ? t : -t) * static_cast<double>(skip);
    }
    y = edge;
  }
  // Ends the walk at most one row outside the source, so a far-off end corner cannot cause a huge
  // loop; that extra row is skipped by the range check below.
  const int64_t stop = positive ? std::max<int64_t>(last, -1) : std::min<int64_t>(last, image.height);
  for (; positive ? y >= stop : y <= stop; y += direction, a = positive ? a + t : a - t) {
    const int64_t ty = y - sy;
    if (ty < 0 || ty >= buffer.height) continue;
    int32_t left = 0, right = 0;
    quad_row_span(static_cast<int32_t>(y), use_page, &left, &right);
    if (left > image.width || right < 0 || y < 0 || y >= image.height) continue;
    left = std::clamp(left, 0, image.width - 1);
    right = std::clamp(right, 0, image.width - 1);
    // If the page span on row 0 ends within the skipped columns, n drops to zero or less and the
    // row is passed over.
    if (y == 0) left = std::max(left, kRowZeroSkip);
    int64_t n = int64_t{right} - left + 1;
    // At the starting row, source column anchor.x maps to about column width. Each later row lands
    // further left as a grows: with t at 0.02, fifty rows shift it by one column. This brings the
    // leaning right side upright.
    int64_t tx = int64_t{left} - trunc_int(a + anchor.x - width);
    // The right end is cut first, while tx may still be negative, then the left. For width 100, tx
    // -5 and n 120, n becomes 104, then 99 with tx 0, filling columns 0 to 98.
    if (tx + n >= width) n = width - tx - 1;
    int64_t from = left;
    if (tx < 0) {
      from -= tx;
      n += tx;
      tx = 0;
    }
    if (n <= 0 || from >= image.width) continue;
    n = std::min<int64_t>(n, image.width - from);
    copy_run(image.rows[y], static_cast<int32_t>(from), buffer.rows[ty], static_cast<int32_t>(tx),
             static_cast<int32_t>(n));
  }
}

int32_t alloc_shear_buffer(const image_record& image, const page_skew_result& skew, double t, image_record* buffer) {
  *buffer = image_record{};
  // Room for the largest vertical shift, rounded up: t 0.02 and width 1010 give 20.2 + 0.9999, so
  // 21 extra rows. The sum is checked in 64 bits before narrowing. The caller frees the buffer.
  const double extra = std::fabs(t) * skew.rot_width + 0.9999;
  const int64_t height = int64_t{skew.rot_height} + trunc_int(extra);
  if (height > INT32_MAX || height < 1) return kPpWrongFormat;
  return alloc_image(buffer, image.bits_per_pixel, image.samples_per_pixel, skew.rot_width,
                     static_cast<int32_t>(height), image.x_dpi, image.y_dpi, image.reserved, 1);
}

double shear_tangent(const page_skew_result& skew) {
  const double radians = skew.angle * pageprep::kPagePi / 180.0;
  return std::sin(radians) / std::cos(radians);
}

// Starting column offset of the vertical pass.
double shear_column_start(const page_skew_result& skew, double t) {
  // For a negative angle the offset starts high and falls towards zero: width 1010 and t -0.02
  // start at 20. Columns therefore move up or stay in both cases, within the buffer's extra rows.
  return skew.angle >= 0.0 ? 0.0 : static_cast<double>(-trunc_int(skew.rot_width * t));
}

}  // namespace

int32_t cut_gray_or_color(const deskew_settings& settings, const uint8_t* fill, image_record image,
                          image_record* result, page_skew_result skew) {
  const int32_t r = alloc_image(result, image.bits_per_pixel, image.samples_per_pixel, skew.rot_width,
                                skew.rot_height, image.x_dpi, image.y_dpi, image.reserved, 1);
  if (r != 0) return r;
  // What the cut does not reach shows the fill, as around a rotated page.
  const uint8_t* table = settings.tone_table_in_use;
  const int32_t step = bytes_per_pixel(image);
  uint8_t colour[4] = {fill[0], fill[1], fill[2], 255};
  // The fill goes through the same tone table as the copied pixels, so the border matches the
  // toned page.
  if (table != nullptr) {
    for (int32_t k = 0; k < 3; ++k) colour[k] = table[colour[k]];
  }
  for (int32_t y = 0; y < result->height; ++y) {
    uint8_t* row = result->rows[y];
    for (int32_t x = 0; x < result->width; ++x) {
      if (step == 1) {
        row[x] = colour[0];
      } else {
        std::memcpy(row + static_cast<size_t>(x) * step, colour, static_cast<size_t>(std::min(step, 4)));
      }
    }
  }
  const CutRectangle cut = cut_rectangle(image, skew);
  // If the cut starts at or past the right edge of the source, nothing is copied and the result
  // stays all fill, which still counts as success.
  const int32_t n = std::min(skew.rot_width, image.width - cut.left);
  if (n <= 0) return 0;
  const size_t bytes = static_cast<size_t>(n) * step;
  for (int32_t k = 0; cut.top + k <= cut.bottom && k < skew.rot_height; ++k) {
    uint8_t* out = result->rows[k];
    const uint8_t* in = image.rows[cut.top + k] + static_cast<size_t>(cut.left) * step;
    if (table == nullptr) {
      std::memcpy(out, in, bytes);
    } else {
      for (size_t b = 0; b < bytes; ++b) out[b] = table[in[b]];
    }
  }
  return 0;
}

int32_t cut_bitonal(image_record image, image_record* result, page_skew_result skew) {
  fill_image(result, 0xFF);
  const CutRectangle cut = cut_rectangle(image, skew);
  // The left edge is rounded down to a whole byte so rows can be copied without shifting bits: a
  // left of 13 starts at source column 8.
  const int32_t lb = cut.left / 8;
  const int32_t nb = std::min((skew.rot_width + 7) / 8, image.bytes_per_row - lb);
  if (nb <= 0) return 0;
  for (int32_t k = 0; cut.top + k <= cut.bottom && k < skew.rot_height && k < result->height; ++k) {
    std::memcpy(result->rows[k], image.rows[cut.top + k] + lb,
                static_cast<size_t>(std::min(nb, result->bytes_per_row)));
  }
  return 0;
}

int32_t shear_gray_or_color(image_record image, image_record* result, page_skew_result skew, page_quad use_page) {
  int32_t r = alloc_image(result, image.bits_per_pixel, image.samples_per_pixel, skew.rot_width, skew.rot_height,
                          image.x_dpi, image.y_dpi, image.reserved, 1);
  if (r != 0) return r;
  const double t = shear_tangent(skew);
  image_record buffer{};
  r = alloc_shear_buffer(image, skew, t, &buffer);
  if (r != 0) return r;
  const int32_t step = bytes_per_pixel(image);
  shear_rows(image, buffer, skew, use_page, t,
             [step](const uint8_t* source, int32_t from, uint8_t* destination, int32_t to, int32_t n) {
               std::memcpy(destination + static_cast<size_t>(to) * step, source + static_cast<size_t>(from) * step,
                           static_cast<size_t>(n) * step);
             });
  // With four bytes per pixel the fourth is not copied and keeps what the allocation put there.
  const int32_t copied = step == 1 ? 1 : 3;
  for (int32_t ty = 0; ty < buffer.height; ++ty) {
    double b = shear_column_start(skew, t);
    const uint8_t* in = buffer.rows[ty];
    for (int32_t x = 0; x < skew.rot_width; ++x, b += t) {
      // An offset of 2.7 moves the pixel up two rows. The offset restarts for each buffer row, so
      // a column has the same shift all the way down.
      const int64_t oy = int64_t{ty} - trunc_int(b);
      if (oy < 0 || oy >= skew.rot_height) continue;
      std::memcpy(result->rows[oy] + static_cast<size_t>(x) * step, in + static_cast<size_t>(x) * step,
                  static_cast<size_t>(copied));
    }
  }
  free_image_record(&buffer);
  return 0;
}

int32_t shear_bitonal(image_record image, image_record* result, page_skew_result skew, page_quad use_page) {
  fill_image(result, 0xFF);
  const double t = shear_tangent(skew);
  image_record buffer{};
  const int32_t r = alloc_shear_buffer(image, skew, t, &buffer);
  if (r != 0) return r;
  shear_rows(image, buffer, skew, use_page, t, copy_bit_span);
  const int32_t row_bytes = std::min((skew.rot_width + 7) / 8, result->bytes_per_row);
  for (int32_t ty = 0; ty < buffer.height; ++ty) {
    double b = shear_column_start(skew, t);
    const uint8_t* in = buffer.rows[ty];
    // Eight columns move together with the offset of the first, so b advances by 8 * t; at t 0.02
    // that is 0.16 per byte.
    for (int32_t j = 0; j < row_bytes; ++j, b += 8 * t) {
      // The result was filled with 0xFF, and each of its bytes has a single source row, so
      // skipping white bytes changes nothing.
      if (in[j] == 0xFF) continue;
      const int64_t oy = int64_t{ty} - trunc_int(b);
      if (oy < 0 || oy >= result->height) continue;
      result->rows[oy][j] = in[j];
    }
  }
  free_image_record(&buffer);
  return 0;
}
