// Pixel-level refinement of the picture mask; see MaskEdges.h.
#include "pictures/MaskEdges.h"

#include <algorithm>
#include <vector>

#include "pageprep/BitonalUtils.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/QuarterTurn.h"

namespace pageprep::pictures {
namespace {

// The leftmost pixel is the top bit and a set bit is white: x = 10 is bit 0x20 of byte 1.
inline void set_pixel(uint8_t* row, int32_t x, bool white) {
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  if (white)
    row[x >> 3] |= bit;
  else
    row[x >> 3] &= static_cast<uint8_t>(~bit);
}

// One row of a mask; background(i) tells whether the page pixel that
// position i of the row stands for is a background colour.
template <typename Background>
void refine_row(image_record& mask, int32_t y, int32_t block, Background background) {
  uint8_t* row = mask.rows[y];
  const int32_t width = mask.width;
  int32_t x = 0;
  while (x < width) {
    uint8_t colour = 0;
    const int32_t run = measure_bitonal_run(mask, y, x, width, &colour);
    // A run of zero or less would leave x where it is, so the walk ends here.
    if (run <= 0) break;
    const int32_t end = x + run;
    if (colour != 0) {
      x = end;
      continue;
    }
    if (background(x)) {
      const int32_t stop = std::min(width, x + block);
      for (int32_t i = x; i < stop && background(i); ++i) set_pixel(row, i, true);
    } else {
      const int32_t stop = std::max(x - block, 0);
      // With x = 20 and block = 8 the stop is 12, so pixels 19 down to 13 may turn black.
      for (int32_t i = x - 1; i > stop && !background(i); --i) set_pixel(row, i, false);
    }
    const int32_t e = end - 1;
    int32_t next = end;
    if (background(e)) {
      const int32_t stop = std::max(e - block, 0);
      set_pixel(row, e, true);
      for (int32_t i = e - 1; i > stop && background(i); --i) set_pixel(row, i, true);
    } else {
      const int32_t stop = std::min(width, e + block);
      int32_t i = e + 1;
      for (; i < stop && !background(i); ++i) set_pixel(row, i, false);
      // Pixels just blackened belong to an edge already placed. Going on at i keeps them from
      // being measured as the start of a new black run.
      next = std::max(next, i);
    }
    x = next;
  }
}

}  // namespace

int32_t refine_picture_mask_edges(image_record page, const int32_t* labels, image_record* mask, int32_t block,
                                  const int32_t* background, int32_t count) {
  // The background labels are searched once per colour cell, so that the test made for a pixel
  // near an edge is a single table read.
  std::vector<uint8_t> cell_is_background(kCells, 0);
  for (int32_t cell = 0; cell < kCells; ++cell)
    cell_is_background[cell] = std::find(background, background + count, labels[cell]) != background + count;
  const int32_t s = page.samples_per_pixel;
  auto page_background = [&](int32_t x, int32_t y) {
    return cell_is_background[pixel_cell(page.rows[y] + int64_t{x} * s, s)] != 0;
  };

  // Rows are changed in place. The background test reads the page and not the mask, so the order
  // of the rows does not matter.
  for (int32_t y = 0; y < mask->height; ++y)
    refine_row(*mask, y, block, [&](int32_t x) { return page_background(x, y); });

  image_record turned;
  init_image_record(&turned);
  int32_t r = rotate_image_90(*mask, &turned);
  if (r < 0) {
    free_image_record(&turned);
    return r;
  }
  const int32_t w = page.width;
  for (int32_t row = 0; row < turned.height; ++row)
    refine_row(turned, row, block, [&](int32_t c) { return page_background(w - 1 - row, c); });
  // mask gives up its rows before the turn back fills it again; until that succeeds the result
  // exists only in turned.
  free_image_record(mask);
  r = rotate_image_270(turned, mask);
  free_image_record(&turned);
  return r;
}

}  // namespace pageprep::pictures
