// Debug drawing; see Drawing.h.
#include "pageprep/Drawing.h"

#include <algorithm>
#include <cmath>

#include "internal/BitTables.h"
#include "pageprep/Fills.h"

using namespace pageprep::detail;

namespace {

// Every fourth step of the dotted extension.
constexpr int32_t kDotSpacing = 4;

void plot(image_record& image, int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  uint8_t* row = image.rows[y];
  if (image.bits_per_pixel == 1) {
    if (red < 128) set_black(row, x);
    else set_white(row, x);
  } else if (image.bits_per_pixel == 8) {
    // One byte a pixel: writing three would run past the row's last pixel.
    row[x] = red;
  } else {
    uint8_t* p = row + static_cast<size_t>(image.samples_per_pixel) * x;
    p[0] = blue;
    p[1] = green;
    p[2] = red;
  }
}

// t from t_from to t_to (truncated, exclusive) along an axis of length n,
// the other coordinate a t + b; swap selects y as the running coordinate.
void draw_line(image_record& image, bool by_y, double a, double b, double t_from, double t_to, uint8_t red,
               uint8_t green, uint8_t blue, int32_t dotted) {
  const int32_t n = by_y ? image.height : image.width;
  const int64_t first = std::max<int64_t>(static_cast<int64_t>(t_from), 0);
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(t_to), n);
  auto point = [&](int64_t t) {
    const double other = a * static_cast<double>(t) + b;
    if (!(other > -1.0 && other < static_cast<double>(by_y ? image.width : image.height))) return;
    const int32_t o = static_cast<int32_t>(other);
    if (by_y) plot(image, o, static_cast<int32_t>(t), red, green, blue);
    else plot(image, static_cast<int32_t>(t), o, red, green, blue);
  };
  for (int64_t t = first; t < end; ++t) point(t);
  if (dotted == 1) {
    for (int64_t t = 0; t < first && t < n; t += kDotSpacing) point(t);
    for (int64_t t = std::max<int64_t>(end, 0); t < n; t += kDotSpacing) point(t);
  }
}

}  // namespace

void draw_line_by_x(image_record* image, double a, double b, double x_from, double x_to, uint8_t red,
                    uint8_t green, uint8_t blue, int32_t dotted) {
  draw_line(*image, false, a, b, x_from, x_to, red, green, blue, dotted);
}

void draw_line_by_y(image_record* image, double a, double b, double y_from, double y_to, uint8_t red,
                    uint8_t green, uint8_t blue, int32_t dotted) {
  draw_line(*image, true, a, b, y_from, y_to, red, green, blue, dotted);
}

void draw_square_marker(image_record* image, int32_t cx, int32_t cy, int32_t half, uint8_t red, uint8_t green,
                        uint8_t blue) {
  // White for 1-bit images when red is 128 or more, as the lines draw.
  const uint8_t bitonal_red = red < 128 ? 0 : 255;
  fill_rectangle(image, cx - half, cy - half, cx + half, cy + half,
                 image->bits_per_pixel == 1 ? bitonal_red : red, green, blue);
}
