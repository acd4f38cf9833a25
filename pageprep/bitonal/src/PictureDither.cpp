// The dithered rendering of picture areas; see PictureDither.h.
#include "pageprep/PictureDither.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "internal/BitonalDetail.h"
#include "pageprep/Downscale.h"
#include "pageprep/ImageRecord.h"

using pageprep::bitonal::OwnedImage;

// The row is a strength from 0 to 100 worked out in adjust_picture_tone and the column is a grey
// level, so kToneRows must be at least 101.
const uint8_t picture_tone_table[kToneRows][256] = {
#include "PictureToneTable.inc"
};

// Builds one 256-entry map and applies it to the box, whose bounds are inclusive and are cropped
// to the image. A null box means the whole image, and an image that is not 8-bit is left as it is.
void adjust_picture_tone(int32_t lightness, int32_t neutral, image_record* grey, const int32_t* box) {
  if (grey == nullptr || grey->rows == nullptr || grey->bits_per_pixel != 8) return;
  int32_t x0 = 0, y0 = 0, x1 = grey->width - 1, y1 = grey->height - 1;
  if (box != nullptr) {
    x0 = std::max(box[0], 0);
    y0 = std::max(box[1], 0);
    x1 = std::min(box[2], grey->width - 1);
    y1 = std::min(box[3], grey->height - 1);
  }
  const int64_t l = std::clamp(lightness, 0, 100);
  const int64_t n = neutral;
  const bool darken = l <= n;
  // The row falls by one for each step between lightness and neutral. With neutral 50, lightness
  // 40 and 60 both give row 90, the first read directly and the second mirrored through 255 - v.
  const int32_t k = static_cast<int32_t>(std::clamp<int64_t>(darken ? l - n + 100 : n - l + 100, 0, 100));
  uint8_t map[256];
  for (int32_t v = 0; v < 256; ++v)
    map[v] = darken ? picture_tone_table[k][v] : static_cast<uint8_t>(255 - picture_tone_table[k][255 - v]);
  for (int32_t y = y0; y <= y1; ++y) {
    uint8_t* row = grey->rows[y];
    for (int32_t x = x0; x <= x1; ++x) row[x] = map[row[x]];
  }
}

// Floyd-Steinberg error diffusion in sixteenths of a grey level. The threshold 2048 is 16 * 128
// and white is 4080, or 16 * 255. The box is widened by one pixel on each side within the image,
// and everything outside it becomes white.
int32_t error_diffuse_region(image_record grey, image_record* bits, const int32_t box[4]) {
  if (grey.bits_per_pixel != 8 || grey.rows == nullptr || bits == nullptr || bits->rows == nullptr ||
      bits->bits_per_pixel != 1 || grey.width > bits->width || grey.height > bits->height)
    return kPpWrongFormat;
  const int32_t gx0 = std::max(box[0] - 1, 0);
  const int32_t gx1 = std::min(box[2] + 1, grey.width - 1);
  const int32_t gy0 = std::max(box[1] - 1, 0);
  const int32_t gy1 = std::min(box[3] + 1, grey.height - 1);
  for (int32_t y = 0; y < grey.height; ++y) std::memset(bits->rows[y], 0xFF, static_cast<size_t>(bits->bytes_per_row));
  int32_t* buffer = static_cast<int32_t*>(std::calloc(static_cast<size_t>(grey.width), sizeof(int32_t)));
  if (buffer == nullptr) return kPpNoMemory;
  for (int32_t y = gy0; y <= gy1; ++y) {
    // Drops the fraction of the error from the row above, rounding down to a whole grey level: 37
    // becomes 32 and -5 becomes -16.
    for (int32_t x = gx0; x <= gx1; ++x) buffer[x] &= ~15;
    const uint8_t* g = grey.rows[y];
    uint8_t* out = bits->rows[y];
    int32_t carry = 0;
    int32_t five_prev = 0, one_prev = 0, one_prev2 = 0;  // terms of pixels x - 1 and x - 2
    for (int32_t x = gx0; x <= gx1; ++x) {
      const int32_t v = 16 * g[x] + buffer[x] + carry;
      int32_t e = 0;
      if (v < 2048) {
        pageprep::bitonal::set_bit_black(out, x);
        e = v;
      } else {
        e = v - 4080;
      }
      // Shares of 7, 3, 5 and 1 sixteenths go right, below left, below and below right. Grey 100
      // with no earlier error gives e = 1600, split into 700, 300, 500 and 100.
      carry = (e >> 1) - (e >> 4);
      const int32_t five = (e >> 2) + (e >> 4);
      // Writing one pixel behind the read position lets a single buffer serve both rows: buffer[x]
      // still holds the error from above when it is read.
      if (x != gx0) buffer[x - 1] = (e >> 3) + (e >> 4) + five_prev + one_prev2;
      one_prev2 = one_prev;
      one_prev = e >> 4;
      five_prev = five;
      // The last image column has no right neighbour to complete its sum, so it is stored here
      // without the 3/16 share.
      if (x == gx1 && gx1 == grey.width - 1) buffer[x] = five + one_prev2;
    }
  }
  std::free(buffer);
  return kPpOk;
}

namespace {

// The reduction factor of a quality for the columns and for the rows.
int32_t column_factor(int32_t q) { return q == 1 ? 4 : q == 2 ? 3 : q == 3 ? 2 : 1; }
// Quality 4 halves the rows only, and 5 keeps the full size both ways.
int32_t row_factor(int32_t q) { return q <= 3 ? column_factor(q) : q == 4 ? 2 : 1; }

}  // namespace

// Finds the picture box, makes a toned grey copy, reduces it by the quality, dithers it and writes
// the dots back through the mask. A zero mask bit means picture. Without any picture the result is
// kPpOk, a white output and a box of -1s.
int32_t render_picture_dither(bitonal_settings settings, image_record work, image_record pictures,
                              image_record* output, int32_t box[4]) {
  box[0] = box[1] = box[2] = box[3] = -1;
  const int32_t q = std::clamp(settings.dither_quality, 1, 5);
  const bool colour = (work.bits_per_pixel == 24 && work.samples_per_pixel == 3) ||
                      (work.bits_per_pixel == 32 && work.samples_per_pixel == 4);
  if (output == nullptr || !is_valid_image(work) || !(colour || work.bits_per_pixel == 8) ||
      !is_valid_image(pictures) || pictures.bits_per_pixel != 1 || pictures.width < work.width ||
      pictures.height < work.height)
    return kPpWrongFormat;
  int32_t r = alloc_image(output, 1, 1, work.width, work.height, work.x_dpi, work.y_dpi, work.reserved, 0);
  if (r < 0) return r;
  fill_image(output, 0xFF);

  // The picture box in whole mask bytes.
  const int32_t whole = work.width / 8;
  int32_t y0 = -1, y1 = -1;
  for (int32_t y = 0; y < work.height; ++y) {
    const uint8_t* m = pictures.rows[y];
    for (int32_t i = 0; i < whole; ++i)
      if (m[i] != 0xFF) {
        if (y0 < 0) y0 = y;
        y1 = y;
        break;
      }
  }
  if (y0 < 0) return kPpOk;
  int32_t first = whole, last = -1;
  for (int32_t y = y0; y <= y1; ++y) {
    const uint8_t* m = pictures.rows[y];
    for (int32_t i = 0; i < whole; ++i)
      if (m[i] != 0xFF) {
        first = std::min(first, i);
        last = std::max(last, i);
      }
  }
  // Mask bytes 2 to 4 give columns 16 to 39, so the box starts and ends on byte borders. The final
  // copy relies on this.
  const int32_t x0 = 8 * first;
  const int32_t x1 = std::min(8 * last + 7, work.width - 1);
  box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;

  OwnedImage target;
  if ((r = clone_image(*output, target.get())) < 0) return r;

  OwnedImage grey;
  if (colour) {
    if ((r = alloc_image(grey.get(), 8, 1, work.width, work.height, work.x_dpi, work.y_dpi, work.reserved, 0)) < 0)
      return r;
    fill_image(grey.get(), 0xFF);
    const int32_t n = work.bits_per_pixel / 8;
    for (int32_t y = y0; y <= y1; ++y) {
      const uint8_t* src = work.rows[y];
      uint8_t* dst = grey->rows[y];
      for (int32_t x = x0; x <= x1; ++x) {
        const uint8_t* p = src + int64_t{x} * n;
        // The weights add up to 16, so three samples of 255 give exactly 255. A fourth sample is
        // ignored.
        dst[x] = static_cast<uint8_t>((2 * p[0] + 11 * p[1] + 3 * p[2]) >> 4);
      }
    }
  } else if ((r = clone_image(work, grey.get())) < 0) {
    return r;
  }
  // Works on the private grey copy, so the tone change never reaches the caller's image.
  adjust_picture_tone(settings.halftone_lightness, settings.dither_neutral, grey.get(), box);

  OwnedImage reduced_owner;
  image_record reduced = *grey;
  const int32_t fx = column_factor(q), fy = row_factor(q);
  if (q <= 3) {
    if ((r = downscale_image(*grey, fx, reduced_owner.get(), 1)) < 0) return r;
    reduced = *reduced_owner;
  } else if (q == 4) {
    // Rounding up keeps a source for an odd last row: 5 rows become 3, and row 4 reads row 2.
    if ((r = rescale_image_height(*grey, (work.height + 1) / 2, reduced_owner.get())) < 0) return r;
    reduced = *reduced_owner;
  }
  const int32_t reduced_box[4] = {x0 / fx, y0 / fy, x1 / fx, y1 / fy};
  if ((r = error_diffuse_region(reduced, target.get(), reduced_box)) < 0) return r;

  // One past the last byte: x1 = 39 gives 5.
  const int32_t i_end = (x1 + 7) / 8;
  for (int32_t y = y0; y <= y1; ++y) {
    const uint8_t* m = pictures.rows[y];
    uint8_t* out = output->rows[y];
    if (q <= 3) {
      const uint8_t* d = target->rows[y / fy];
      for (int32_t i = x0 / 8; i < i_end; ++i) {
        if (m[i] == 0xFF) continue;
        for (int32_t k = 0; k < 8; ++k) {
          if (m[i] & (0x80 >> k)) continue;
          const int32_t x = 8 * i + k;
          // Each reduced dot is enlarged to a block of fx by fy pixels, cut off by the mask bit by
          // bit.
          if (!pageprep::bitonal::bit_white(d, x / fx)) pageprep::bitonal::set_bit_black(out, x);
        }
      }
    } else {
      const uint8_t* d = target->rows[y / fy];
      // Columns are not reduced here, so whole bytes can be joined. A pixel turns black only where
      // both the dither and the mask are zero.
      for (int32_t i = x0 / 8; i < i_end; ++i) out[i] = static_cast<uint8_t>(d[i] | m[i]);
    }
  }
  return kPpOk;
}
