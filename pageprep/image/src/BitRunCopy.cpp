// Bit-run copy and image paste; see BitRunCopy.h.
#include "pageprep/BitRunCopy.h"

#include <algorithm>
#include <cstring>

#include "internal/ImageBuffers.h"

using namespace pageprep::detail;

namespace {

// Copies source bits [s0, s0 + count) to destination bits [d0, d0 + count).
// Source bytes that hold no bit of the run are never read (ones stand in).
void copy_bits(const uint8_t* source, int64_t s0, uint8_t* destination, int64_t d0, int64_t count) {
  const int64_t s_last = s0 + count - 1;
  const int64_t first_byte = s0 >> 3, last_byte = s_last >> 3;
  auto source_byte = [&](int64_t i) -> uint32_t { return (i < first_byte || i > last_byte) ? 0xFFu : source[i]; };
  const int64_t d_end = d0 + count;  // exclusive
  for (int64_t j = d0 >> 3; j <= (d_end - 1) >> 3; ++j) {
    // Destination bits 8j .. 8j + 7 come from source bits starting at b.
    const int64_t b = 8 * j - d0 + s0;
    const int64_t i = b >> 3;  // floor, also for negative b
    const int32_t s = static_cast<int32_t>(b - 8 * i);
    const uint32_t pair = (source_byte(i) << 8) | (s ? source_byte(i + 1) : 0u);
    const uint8_t value = static_cast<uint8_t>(pair >> (8 - s));
    const int64_t lo = std::max<int64_t>(d0 - 8 * j, 0), hi = std::min<int64_t>(d_end - 8 * j, 8);  // bits [lo, hi)
    const uint8_t mask = static_cast<uint8_t>((0xFFu >> lo) & (0xFFu << (8 - hi)));
    destination[j] = static_cast<uint8_t>((destination[j] & ~mask) | (value & mask));
  }
}

}  // namespace

uint8_t shift_byte_pair(uint8_t hi, uint8_t lo, int32_t shift) {
  if (shift <= 0) return hi;
  if (shift >= 8) return lo;
  return static_cast<uint8_t>((hi << shift) | (lo >> (8 - shift)));
}

int32_t copy_bit_run(const uint8_t* source, uint8_t* destination, int32_t offset, int32_t count, int32_t shift) {
  if (offset < 0 || offset >= 16 || shift < 0 || shift > 7 || shift > offset || count <= 0 ||
      (shift == 0 && offset > 7))
    return kWrongFormat;
  copy_bits(source, offset, destination, offset - shift, count);
  return kOk;
}

int32_t paste_image(image_record source, image_record* destination, int32_t x, int32_t y) {
  if (destination == nullptr || !has_pixels(source) || !has_pixels(*destination) || x < 0 || y < 0) return kWrongFormat;
  const image_record& d = *destination;
  if (int64_t{x} + source.width > d.width || int64_t{y} + source.height > d.height ||
      d.samples_per_pixel != source.samples_per_pixel || d.bits_per_pixel != source.bits_per_pixel ||
      d.x_dpi != source.x_dpi || d.y_dpi != source.y_dpi || d.reserved != source.reserved)
    return kWrongFormat;
  for (int32_t r = 0; r < source.height; ++r) {
    const uint8_t* from = source.rows[r];
    uint8_t* to = d.rows[y + r];
    if (source.bits_per_pixel == 1) {
      copy_bits(from, 0, to, x, source.width);
    } else {
      const int64_t step = pixel_step(source);
      std::memcpy(to + step * x, from, static_cast<size_t>(step * source.width));
    }
  }
  return kOk;
}
