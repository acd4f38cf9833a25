// Gap closing and 3 x 3 dilation of the converted margin bands. The band
// image is white but for the bands along the page edges, so both passes
// visit only the bytes beside black pixels; every other byte is one the
// whole-image passes (close_bitonal_gaps, dilate_black_3x3) leave as it is,
// and the result is theirs bit for bit.
#include <cstdint>
#include <cstring>
#include <vector>

#include "pageprep/ImageRecord.h"
#include "pageprep/PunchHoles.h"

namespace {

constexpr uint64_t kWhiteWord = ~uint64_t{0};

uint64_t load_word(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Pixels of the band image; beyond the last byte of a row and above and
// below the image they count as black, as the closing rules take them.
struct BandPixels {
  const image_record& image;
  int32_t bits;
  bool black(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= bits || y >= image.height) return true;
    return (image.rows[y][x >> 3] & (0x80u >> (x & 7))) == 0;
  }
  void make_black(int32_t x, int32_t y) const {
    if (x >= 0 && y >= 0 && x < bits && y < image.height)
      image.rows[y][x >> 3] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
  }
};

// The notch rules of the close variant at the white pixel (x, r).
bool notch_one(const BandPixels& p, int32_t x, int32_t r) {
  auto b = [&](int32_t dx, int32_t dy) { return p.black(x + dx, r + dy); };
  auto w = [&](int32_t dx, int32_t dy) { return !b(dx, dy); };
  if (!(b(-1, 0) && b(1, 0) && b(-1, 1) && b(0, 1) && b(1, 1))) return false;
  return b(0, -1) || (w(-1, -1) && w(1, -1));
}

bool notch_others(const BandPixels& p, int32_t x, int32_t r) {
  auto b = [&](int32_t dx, int32_t dy) { return p.black(x + dx, r + dy); };
  auto w = [&](int32_t dx, int32_t dy) { return !b(dx, dy); };
  if (b(-1, 0) && b(1, 0) && b(-1, -1) && b(0, -1) && b(1, -1) && w(-1, 1) && (b(0, 1) || w(1, 1))) return true;
  if (b(-1, -1) && b(0, -1) && b(-1, 0) && b(-1, 1) && b(0, 1) && (b(1, 0) || (w(1, -1) && w(1, 1)))) return true;
  if (b(0, -1) && b(1, -1) && b(1, 0) && b(0, 1) && b(1, 1) && (b(-1, 0) || (w(-1, -1) && w(-1, 1)))) return true;
  return false;
}

}  // namespace

int32_t close_band_gaps(image_record* image) {
  if (image == nullptr || image->bits_per_pixel != 1 || image->rows == nullptr || image->width <= 0 ||
      image->height <= 0)
    return -9;
  const int32_t w = image->width, h = image->height, nb = (w + 7) / 8;
  if (w % 8)
    for (int32_t y = 0; y < h; ++y) image->rows[y][nb - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
  const BandPixels p{*image, 8 * nb};
  auto may_change = [&](int32_t i, int32_t r) {
    if (r < 0 || r >= h) return false;
    const uint8_t* row = image->rows[r];
    const uint8_t v = row[i];
    if (v == 0x00) return false;
    const uint8_t black = static_cast<uint8_t>(~v);
    const uint8_t black_left = static_cast<uint8_t>((black >> 1) | (i == 0 ? 0x80 : (~row[i - 1] & 1) << 7));
    const uint8_t black_right = static_cast<uint8_t>((black << 1) | (i + 1 == nb ? 0x01 : (~row[i + 1] & 0xFF) >> 7));
    const uint8_t black_up = r == 0 ? 0xFF : static_cast<uint8_t>(~image->rows[r - 1][i]);
    const uint8_t black_down = r + 1 == h ? 0xFF : static_cast<uint8_t>(~image->rows[r + 1][i]);
    return (v & (black_left | black_right) & (black_up | black_down)) != 0;
  };
  // A byte of row y or y + 1 can change only with a black pixel in rows
  // y - 1 .. y + 2 within a byte of it, or at the first and last byte
  // (outside counts as black). The test runs on the pixels as they are when
  // the byte is reached, like the rules.
  auto window = [&](int32_t y) {
    const uint8_t* rows[4];
    int32_t n = 0;
    for (int32_t r = y - 1; r <= y + 2; ++r)
      if (r >= 0 && r < h) rows[n++] = image->rows[r];
    auto near_black = [&](int32_t i) {
      if (i == 0 || i + 1 == nb) return true;
      for (int32_t k = 0; k < n; ++k)
        if ((rows[k][i - 1] & rows[k][i] & rows[k][i + 1]) != 0xFF) return true;
      return false;
    };
    for (int32_t i = 0; i < nb;) {
      if (i >= 1 && i + 9 <= nb) {
        bool white = true;
        for (int32_t k = 0; k < n && white; ++k)
          white = (load_word(rows[k] + i - 1) & load_word(rows[k] + i + 1)) == kWhiteWord;
        if (white) {
          i += 8;
          continue;
        }
      }
      if (near_black(i) && (may_change(i, y) || may_change(i, y + 1))) {
        for (int32_t x = 8 * i; x < 8 * i + 8 && x < w; ++x) {
          if (y >= 0 && y < h && !p.black(x, y) && notch_one(p, x, y)) p.make_black(x, y);
          if (y + 1 < h && !p.black(x, y + 1) && notch_others(p, x, y + 1)) p.make_black(x, y + 1);
        }
      }
      ++i;
    }
  };
  for (int32_t y = 1; y <= h - 3; ++y) window(y);
  window(0);
  if (h >= 2) window(h - 2);
  window(h - 1);
  return 0;
}

int32_t dilate_band_black(image_record* image) {
  if (image == nullptr || image->bits_per_pixel != 1 || image->rows == nullptr || image->width <= 0 ||
      image->height <= 0)
    return -9;
  const int32_t w = image->width, h = image->height, nb = (w + 7) / 8;
  const size_t stride = static_cast<size_t>(image->bytes_per_row);
  const uint8_t tail = static_cast<uint8_t>(w % 8 ? 0xFF >> (w % 8) : 0);
  std::vector<uint8_t> out;
  try {
    out.assign(stride * static_cast<size_t>(h), 0xFF);
  } catch (...) {
    return -1;
  }
  for (int32_t y = 0; y < h; ++y) image->rows[y][nb - 1] |= tail;  // bits past the width are white
  // Black spreads from rows 1 .. H - 2 to their neighbours; a byte's grown
  // bits come from it and the bytes beside it.
  for (int32_t y = 1; y + 1 < h; ++y) {
    const uint8_t* row = image->rows[y];
    auto grow = [&](int32_t i) {
      const uint8_t here = static_cast<uint8_t>(~row[i]);
      const uint8_t prev = i > 0 ? static_cast<uint8_t>(~row[i - 1]) : 0;
      const uint8_t next = i + 1 < nb ? static_cast<uint8_t>(~row[i + 1]) : 0;
      uint8_t g = static_cast<uint8_t>(here | (here >> 1) | (prev << 7) | (here << 1) | (next >> 7));
      if (i == nb - 1) g &= static_cast<uint8_t>(~tail);
      for (int32_t r = y - 1; r <= y + 1; ++r) out[static_cast<size_t>(r) * stride + static_cast<size_t>(i)] &= static_cast<uint8_t>(~g);
    };
    // Byte i grows when it or a byte beside it holds black.
    for (int32_t i = 0; i < nb;) {
      if (i >= 1 && i + 9 <= nb && (load_word(row + i - 1) & load_word(row + i + 1)) == kWhiteWord) {
        i += 8;
        continue;
      }
      const uint8_t beside = static_cast<uint8_t>((i > 0 ? row[i - 1] : 0xFF) & row[i] & (i + 1 < nb ? row[i + 1] : 0xFF));
      if (beside != 0xFF) grow(i);
      ++i;
    }
  }
  for (int32_t y = 0; y < h; ++y) std::memcpy(image->rows[y], out.data() + static_cast<size_t>(y) * stride, stride);
  return 0;
}
