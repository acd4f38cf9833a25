// Border bands of the binarized search image; see BorderBands.h.
#include "pageprep/BorderBands.h"

#include <algorithm>
#include <cstring>

namespace {

// Prepares the borders of a 1-bit image in which a set bit is white. One function paints the
// offset margins in a single tone; the other looks at a quarter-inch band inside those margins and
// blackens each pixel whose source value lies outside the background range. Both change the
// bitonal image in place through set_bit and return without a change when the image has no rows or
// an unsuitable depth.
void set_bit(image_record* r, int32_t x, int32_t y, bool white) {
  uint8_t& byte = r->rows[y][x >> 3];
  const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
  byte = white ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

}  // namespace

void paint_offset_margins(image_record* r, const page_detect_settings& s, uint8_t value) {
  if (r == nullptr || r->rows == nullptr || r->bits_per_pixel != 1) return;
  const int32_t W = r->width, H = r->height;
  // Clamping lets negative offsets paint nothing and oversized ones cover the whole page without
  // leaving it.
  const int32_t top = std::clamp(s.offsets.top, 0, H), bottom = std::clamp(s.offsets.bottom, 0, H);
  const int32_t left = std::clamp(s.offsets.left, 0, W), right = std::clamp(s.offsets.right, 0, W);
  const size_t row_bytes = static_cast<size_t>(std::max(0, r->bytes_per_row));
  for (int32_t y = 0; y < top; ++y) std::memset(r->rows[y], value, row_bytes);
  for (int32_t y = H - bottom; y < H; ++y) std::memset(r->rows[y], value, row_bytes);
  // Whole rows receive the raw byte but side margins only a black or white bit, so 0 and 255 are
  // the values that paint both alike.
  const bool white = value >= 128;
  for (int32_t y = 0; y < H; ++y) {
    // Side margins need not end on a byte boundary, so they are set bit by bit.
    for (int32_t x = 0; x < left; ++x) set_bit(r, x, y, white);
    for (int32_t x = W - right; x < W; ++x) set_bit(r, x, y, white);
  }
}

void mark_border_band_content(const page_detect_settings& s, const image_record& source, image_record* bitonal) {
  if (bitonal == nullptr || bitonal->rows == nullptr || bitonal->bits_per_pixel != 1 || source.rows == nullptr) return;
  if (source.bits_per_pixel != 8 && source.bits_per_pixel != 24) return;
  const int32_t W = std::min(source.width, bitonal->width), H = std::min(source.height, bitonal->height);
  // The horizontal resolution sizes all four bands: 300 dpi gives 75 pixels.
  const int32_t band = std::max(0, source.x_dpi) / 4;
  const int32_t y0 = std::clamp(s.offsets.top, 0, H), y1 = std::clamp(H - s.offsets.bottom, y0, H);
  const int32_t x0 = std::clamp(s.offsets.left, 0, W), x1 = std::clamp(W - s.offsets.right, x0, W);
  const int32_t channels = source.bits_per_pixel / 8;
  // The step between pixels may exceed the channels tested, so a fourth sample is skipped over.
  const int32_t spp = channels == 1 ? 1 : std::max(3, source.samples_per_pixel);
  auto mark = [&](int32_t x, int32_t y) {
    const uint8_t* p = source.rows[y] + static_cast<int64_t>(x) * spp;
    for (int32_t c = 0; c < channels; ++c) {
      // One channel outside its range is enough, and the limits themselves count as background.
      // Pixels in range keep their bit, so the corners, visited by both rows and columns, come out
      // the same in either order.
      if (p[c] < s.org_dark_bkg_threshold[c] || p[c] > s.org_bright_bkg_threshold[c]) {
        set_bit(bitonal, x, y, false);
        return;
      }
    }
  };
  auto rows = [&](int32_t from, int32_t to) {
    for (int32_t y = from; y < to; ++y) {
      for (int32_t x = x0; x < x1; ++x) mark(x, y);
    }
  };
  auto columns = [&](int32_t from, int32_t to) {
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = from; x < to; ++x) mark(x, y);
    }
  };
  rows(y0, std::min(y1, y0 + band));
  rows(std::max(0, y1 - band), y1);
  columns(x0, std::min(x1, x0 + band));
  columns(std::max(0, x1 - band), x1);
}
