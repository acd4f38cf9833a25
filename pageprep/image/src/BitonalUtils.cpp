// Bitonal run measurement, counts and spans; see BitonalUtils.h.
#include "pageprep/BitonalUtils.h"

#include <algorithm>

#include "internal/BitTables.h"
#include "internal/ImageBuffers.h"

using namespace pageprep::detail;

// Measures runs of equal pixels and counts or paints black and white spans, mostly a byte at a
// time through the shared lookup tables. The run functions take `limit` as an exclusive end, while
// the counting and painting functions take inclusive bounds. `measure_run` extends the bitonal
// measurement to gray and colour images by comparing one channel with a threshold.
int32_t measure_bitonal_run(image_record image, int32_t y, int32_t x, int32_t limit, uint8_t* colour) {
  if (x < 0 || x >= image.width) return 0;
  const int32_t end = std::min(limit, image.width);
  const uint8_t* row = image.rows[y];
  const int32_t k = x & 7;
  const uint8_t byte = row[x >> 3];
  const uint8_t bit = static_cast<uint8_t>(byte & bit_mask(k));
  // The caller gets the masked bit itself, so white is any nonzero value here, whereas
  // `measure_run` writes 255 for deeper images.
  if (colour) *colour = bit;
  const bool white = bit != 0;
  const auto& runs = white ? kByteTables.white_run : kByteTables.black_run;
  const int32_t first = runs[k][byte];
  if (first >= end - x) return std::max(end - x, 0);
  // The run ended inside the first byte; only a run that reaches bit 7 goes on to the next bytes.
  if (first < 8 - k) return first;
  int32_t sum = first;
  const uint8_t full = white ? 0xFF : 0x00;
  int32_t i = (x >> 3) + 1;
  // Whole bytes are added only while they end at or before `end`. For x = 5, `end` = 32 and bytes
  // FF FF F0, the first byte gives 3, the second 8 and the table 4 for the third, 15 in all.
  while (i < end / 8 && row[i] == full) {
    sum += 8;
    ++i;
  }
  // When the run reaches the end of the row's pixel bytes there is no further byte to look up.
  if (i >= (image.width + 7) / 8) return sum;
  return sum + std::min<int32_t>(runs[0][row[i]], end - 8 * i);
}

int32_t measure_run(image_record image, int32_t y, int32_t x, int32_t limit, uint8_t* colour, uint8_t threshold) {
  if (image.bits_per_pixel == 1) return measure_bitonal_run(image, y, x, limit, colour);
  if (x < 0 || x >= image.width) return 0;
  // Depths between 1 and 8 bits are not measured: the run counts as one pixel and `colour` is not
  // written.
  if (image.bits_per_pixel < 8) return 1;
  const int32_t step = image.bits_per_pixel == 8 ? 1 : image.samples_per_pixel;
  // Colour pixels are judged by their second byte alone.
  const int32_t channel = image.bits_per_pixel == 8 ? 0 : 1;
  const uint8_t* row = image.rows[y] + channel;
  const int32_t end = std::min(limit, image.width);
  const bool light = row[step * x] >= threshold;
  if (colour) *colour = light ? 255 : 0;
  int32_t n = x;
  while (n < end && (row[step * n] >= threshold) == light) ++n;
  return n - x;
}

void build_black_count_table(uint8_t* table) {
  for (int v = 0; v < 256; ++v) table[v] = kByteTables.black_count[v];
}

// The horizontal bounds are byte indices, so bytes 1 to 2 mean pixels 8 to 23. Black padding bits
// inside the bounds are counted as well.
int32_t count_black_pixels_in_rect(image_record image, int32_t first_row, int32_t first_byte, int32_t last_row,
                                   int32_t last_byte) {
  if (first_row > last_row || image.rows == nullptr) return 0;
  // Coordinates outside the image would read outside its rows: they are
  // brought inside.
  first_row = std::max(first_row, 0);
  last_row = std::min(last_row, image.height - 1);
  first_byte = std::max(first_byte, 0);
  last_byte = std::min(last_byte, image.bytes_per_row - 1);
  int32_t count = 0;
  for (int32_t y = first_row; y <= last_row; ++y)
    for (int32_t i = first_byte; i <= last_byte; ++i) count += kByteTables.black_count[image.rows[y][i]];
  return count;
}

// Both ends are included and are not cut to the image, so the caller must keep them inside the
// row.
void set_row_bits(image_record* image, int32_t y, int32_t x0, int32_t x1) {
  if (x0 > x1) return;
  paint_row_span(image->rows[y], x0, x1, true);
}

void fill_bitonal_rect(image_record* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t white) {
  // Each coordinate moves to the nearest edge, so a rectangle wholly to the right of the image
  // becomes its last column.
  auto clamp = [](int32_t v, int32_t bound) { return v < 0 ? 0 : (v >= bound ? bound : v); };
  x0 = clamp(x0, image->width - 1);
  x1 = clamp(x1, image->width - 1);
  y0 = clamp(y0, image->height - 1);
  y1 = clamp(y1, image->height - 1);
  if (x0 > x1) return;
  for (int32_t y = y0; y <= y1; ++y) paint_row_span(image->rows[y], x0, x1, white != 0);
}
