// 1-bit scaling by byte tables; see BitonalScale.h.
#include "pageprep/BitonalScale.h"

#include <array>
#include <cstring>

#include "internal/ImageBuffers.h"

namespace {

using namespace pageprep::detail;

// Doubles, quadruples and halves 1-bit images, where a set bit is white, by looking whole source
// bytes up in precomputed tables instead of moving single pixels. The two halving functions share
// `halve`, which checks, allocates and walks the rows while a small callback turns two
// neighbouring source bytes (and, for the majority version, the two below them) into one output
// byte. The two enlarging functions expand one source row into one output row and then copy it
// downwards. The tables are built on first use and are read-only afterwards.
struct ScaleTables {
  std::array<uint8_t, 256> even{};          // pixels 0, 2, 4, 6 into the high nibble
  std::array<uint16_t, 256> doubled{};      // every pixel twice, as 2 bytes (high first)
  std::array<uint32_t, 256> quadrupled{};   // every pixel four times, as 4 bytes
  std::array<uint8_t, 65536> majority{};    // (top << 8 | bottom) -> 4 result pixels, high nibble
};

// The initialiser of a local static runs once even when several threads arrive together, and the
// tables are never deleted, so the reference stays valid until the process ends.
const ScaleTables& tables() {
  static const ScaleTables* t = [] {
    auto* s = new ScaleTables();
    for (uint32_t v = 0; v < 256; ++v) {
      uint32_t even = 0, dbl = 0, quad = 0;
      for (int k = 0; k < 8; ++k) {
        const uint32_t bit = (v >> (7 - k)) & 1;
        // Source pixel k moves to result pixel k / 2: 0xA0 has pixels 0 and 2 set, which become
        // result pixels 0 and 1, giving 0xC0. The low nibble stays 0 so that callers can OR a
        // second lookup into it.
        if (k % 2 == 0) even |= bit << (7 - k / 2);
        // A set pixel becomes two set bits: 0xA0 gives 3 << 14 | 3 << 10 = 0xCC00.
        dbl |= (bit * 3u) << (14 - 2 * k);
        // A set pixel becomes four set bits: 0xA0 gives 0xF0F00000.
        quad |= (bit * 15u) << (28 - 4 * k);
      }
      s->even[v] = static_cast<uint8_t>(even);
      s->doubled[v] = static_cast<uint16_t>(dbl);
      s->quadrupled[v] = quad;
    }
    for (uint32_t i = 0; i < 65536; ++i) {
      const uint32_t top = i >> 8, bottom = i & 0xFF;
      uint32_t out = 0;
      for (int p = 0; p < 4; ++p) {
        const int shift = 6 - 2 * p;
        const int white = ((top >> shift) & 1) + ((top >> (shift + 1)) & 1) + ((bottom >> shift) & 1) +
                          ((bottom >> (shift + 1)) & 1);
        // White needs at least three white pixels of the 2 x 2 block, so a tie goes to black and
        // thin strokes survive. With top 0xC0 and bottom 0x80 the first block has three white
        // pixels and is white; with bottom 0x00 it has two and is black.
        if (4 - white < 2) out |= 0x80u >> p;
      }
      s->majority[i] = static_cast<uint8_t>(out);
    }
    return s;
  }();
  return *t;
}

bool bitonal_source(const image_record& s) { return s.bits_per_pixel == 1 && has_pixels(s); }

// Source byte i of a row, white past the row's pixel bytes.
inline uint8_t byte_or_white(const uint8_t* row, int32_t i, int32_t nb) { return i < nb ? row[i] : 0xFF; }

// `pick` receives the two source rows, the index of the first of two source bytes and the row's
// byte count, and returns eight finished pixels. An odd last column or row is dropped.
template <typename Pick>
int32_t halve(const image_record& s, image_record* d, Pick pick) {
  if (d == nullptr) return kWrongFormat;
  const int32_t w = s.width / 2, h = s.height / 2;
  if (w < 1 || h < 1 || !has_pixels(s)) return kWrongFormat;
  // The destination is released only after the size and pixel checks, so a call refused by them
  // leaves it as it was.
  release_image(d);
  const int32_t result = allocate_image(d, 1, s.samples_per_pixel, w, h, s.x_dpi / 2, s.y_dpi / 2, s.reserved, false);
  if (result != kOk) return result;
  const int32_t nb = (s.width + 7) / 8;
  const int32_t out_bytes = (w + 7) / 8;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = d->rows[y];
    // Output byte j needs source bytes 2j and 2j + 1, and the second may not exist. A width of 18
    // has 3 source bytes and gives 9 pixels in 2 bytes, so j = 1 asks for bytes 2 and 3; `pick`
    // has to take byte 3 as white.
    for (int32_t j = 0; j < out_bytes; ++j) out[j] = pick(s.rows[2 * y], s.rows[2 * y + 1], 2 * j, nb);
  }
  return kOk;
}

}  // namespace

int32_t subsample_bitonal_by_2(image_record source, image_record* destination) {
  if (!bitonal_source(source)) return kWrongFormat;
  const ScaleTables& t = tables();
  return halve(source, destination, [&](const uint8_t* top, const uint8_t*, int32_t i, int32_t nb) {
    return static_cast<uint8_t>(t.even[byte_or_white(top, i, nb)] | (t.even[byte_or_white(top, i + 1, nb)] >> 4));
  });
}

int32_t reduce_bitonal_by_2(image_record source, image_record* destination) {
  const ScaleTables& t = tables();
  return halve(source, destination, [&](const uint8_t* top, const uint8_t* bottom, int32_t i, int32_t nb) {
    const uint8_t hi = t.majority[(byte_or_white(top, i, nb) << 8) | byte_or_white(bottom, i, nb)];
    const uint8_t lo = t.majority[(byte_or_white(top, i + 1, nb) << 8) | byte_or_white(bottom, i + 1, nb)];
    return static_cast<uint8_t>(hi | (lo >> 4));
  });
}

int32_t upscale_bitonal_by_2(image_record source, image_record* destination) {
  if (destination == nullptr || !bitonal_source(source)) return kWrongFormat;
  // The doubled sizes are computed in 64 bits so that the range test sees the true value before it
  // is narrowed.
  const int64_t w2 = int64_t{source.width} * 2, h2 = int64_t{source.height} * 2;
  if (w2 > INT32_MAX || h2 > INT32_MAX) return kNoMemory;
  // A destination that already has pixels is reused, not reallocated. It may be larger than
  // needed; the result then goes to its top left corner and the rows below stay untouched.
  if (!is_empty(*destination)) {
    const image_record& d = *destination;
    if (d.bits_per_pixel != 1 || !has_pixels(d) || d.width < w2 || d.height < h2 ||
        d.x_dpi < int64_t{source.x_dpi} * 2 || d.y_dpi < int64_t{source.y_dpi} * 2 || d.reserved != source.reserved)
      return kWrongFormat;
  } else {
    const int32_t result = allocate_image(destination, 1, source.samples_per_pixel, static_cast<int32_t>(w2),
                                          static_cast<int32_t>(h2), source.x_dpi * 2, source.y_dpi * 2,
                                          source.reserved, false);
    if (result != kOk) return result;
  }
  const ScaleTables& t = tables();
  const int32_t nb = (source.width + 7) / 8;
  const int32_t out_bytes = static_cast<int32_t>((w2 + 7) / 8);
  for (int32_t y = 0; y < source.height; ++y) {
    uint8_t* out = destination->rows[2 * y];
    for (int32_t i = 0; i < nb; ++i) {
      const uint16_t v = t.doubled[source.rows[y][i]];
      out[2 * i] = static_cast<uint8_t>(v >> 8);
      // The last source byte may fill only one output byte. A width of 9 gives 18 pixels in 3
      // bytes, so for i = 1 byte 2 is written and byte 3 must be skipped.
      if (2 * i + 1 < out_bytes) out[2 * i + 1] = static_cast<uint8_t>(v);
    }
    std::memcpy(destination->rows[2 * y + 1], out, static_cast<size_t>(out_bytes));
  }
  return kOk;
}

int32_t upscale_bitonal_by_4(image_record source, image_record* destination) {
  if (destination == nullptr || !bitonal_source(source)) return kWrongFormat;
  const int64_t w4 = int64_t{source.width} * 4, h4 = int64_t{source.height} * 4;
  if (w4 > INT32_MAX || h4 > INT32_MAX) return kNoMemory;
  release_image(destination);
  const int32_t result = allocate_image(destination, 1, source.samples_per_pixel, static_cast<int32_t>(w4),
                                        static_cast<int32_t>(h4), source.x_dpi * 4, source.y_dpi * 4,
                                        source.reserved, false);
  if (result != kOk) return result;
  const ScaleTables& t = tables();
  const int32_t nb = (source.width + 7) / 8;
  const int32_t out_bytes = static_cast<int32_t>((w4 + 7) / 8);
  for (int32_t y = 0; y < source.height; ++y) {
    uint8_t* out = destination->rows[4 * y];
    for (int32_t i = 0; i < nb; ++i) {
      const uint32_t v = t.quadrupled[source.rows[y][i]];
      // The bytes of `v` are taken from the high end, and the bound stops inside the last source
      // byte: a width of 9 gives 36 pixels in 5 bytes, so the second source byte writes only byte
      // 4.
      for (int32_t k = 0; k < 4 && 4 * i + k < out_bytes; ++k) out[4 * i + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
    }
    for (int32_t r = 1; r < 4; ++r) std::memcpy(destination->rows[4 * y + r], out, static_cast<size_t>(out_bytes));
  }
  return kOk;
}
