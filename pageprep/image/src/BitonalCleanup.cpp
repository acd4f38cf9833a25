// Bitonal cleanup rules; see BitonalCleanup.h.
#include "pageprep/BitonalCleanup.h"

#include <algorithm>
#include <cstring>

#include "internal/BitTables.h"
#include "internal/ImageBuffers.h"

using namespace pageprep::detail;

namespace {

// Pixel access for the rules: coordinates outside the image's row bytes or
// rows read as `outside` (white for the removal rules, black for the gap
// rules), so the patterns can look one or two pixels past any edge.
class Pixels {
 public:
  Pixels(image_record& image, bool outside_black)
      : image_(image), bits_(8 * ((image.width + 7) / 8)), outside_black_(outside_black) {}

  bool black(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= bits_ || y >= image_.height) return outside_black_;
    return !pixel_is_white(image_.rows[y], x);
  }
  bool white(int32_t x, int32_t y) const { return !black(x, y); }
  void make_white(int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && x < bits_ && y < image_.height) set_white(image_.rows[y], x);
  }
  void make_black(int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && x < bits_ && y < image_.height) set_black(image_.rows[y], x);
  }
  int32_t bits() const { return bits_; }
  uint8_t byte(int32_t i, int32_t y) const { return image_.rows[y][i]; }

 private:
  image_record& image_;
  int32_t bits_;
  bool outside_black_;
};

struct Range {
  int32_t row0, row1, byte0, byte1;  // [row0, row1) x [byte0, byte1)
};

Range select(const image_record& image, const int32_t* rect, int32_t first_row, int32_t last_row) {
  const int32_t nb = (image.width + 7) / 8;
  const int32_t left = rect ? rect[0] : 0, top = rect ? rect[1] : 0;
  const int32_t right = rect ? rect[2] : image.width - 1, bottom = rect ? rect[3] : image.height - 1;
  return Range{std::max(first_row, top), std::min(bottom, last_row), std::max(0, left / 8),
               std::min(nb, (right + 7) / 8)};
}

bool usable(const image_record* image) {
  return image != nullptr && image->bits_per_pixel == 1 && has_pixels(*image);
}

void isolated_eight(Pixels& p, const Range& r) {
  const int32_t last_bit = p.bits() - 1;
  for (int32_t y = r.row0; y < r.row1; ++y)
    for (int32_t i = r.byte0; i < r.byte1; ++i) {
      if (p.byte(i, y) == 0xFF) continue;
      for (int32_t x = 8 * i; x < 8 * i + 8; ++x) {
        if (x == 0 || x == last_bit || p.white(x, y)) continue;
        bool alone = true;
        for (int32_t dy = -1; dy <= 1 && alone; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && p.black(x + dx, y + dy)) alone = false;
        if (alone) p.make_white(x, y);
      }
    }
}

void isolated_four(Pixels& p, const Range& r, int32_t nb) {
  for (int32_t y = r.row0; y < r.row1; ++y)
    for (int32_t i = r.byte0; i < r.byte1; ++i) {
      if (p.byte(i, y) == 0xFF) continue;
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t x = 8 * i + k;
        const bool left_ok = k == 0 || p.white(x - 1, y);
        const bool right_ok = k == 7 || p.white(x + 1, y);
        if (!(left_ok && p.black(x, y) && right_ok)) continue;
        // The first match decides alone for this byte.
        bool remove = p.white(x, y - 1) && p.white(x, y + 1);
        if (k == 0) remove = remove && x > 0 && p.white(x - 1, y);
        if (k == 7) remove = remove && i < nb - 1 && p.white(x + 1, y);
        if (remove) p.make_white(x, y);
        break;
      }
    }
}

// The candidate test shared by both connectivities.
bool speck_candidate(const Pixels& p, int32_t x, int32_t y) {
  const int32_t last_bit = p.bits() - 1;
  if (x == 0 || x == last_bit) return false;
  if (x == last_bit - 1 && p.black(last_bit, y)) return false;
  if (!p.black(x, y) || p.black(x - 1, y)) return false;
  if (p.black(x + 1, y) && p.black(x + 2, y)) return false;
  return !(p.black(x, y + 1) && p.black(x, y + 2));
}

// Returns true when the speck at (x, y) was removed.
bool speck_eight(Pixels& p, int32_t x, int32_t y) {
  if (!speck_candidate(p, x, y)) return false;
  if (p.black(x - 1, y - 1) || p.black(x, y - 1) || p.black(x + 1, y - 1)) return false;
  auto b = [&](int32_t dx, int32_t dy) { return p.black(x + dx, y + dy); };
  if (b(1, 0) && (b(2, -1) || b(2, 0) || b(-1, 1) || b(2, 1))) return false;
  if (b(-1, 1) && (b(-2, 0) || b(-2, 1) || b(1, 1) || b(-2, 2) || b(-1, 2) || b(0, 2))) return false;
  if (b(0, 1) && (b(-1, 2) || b(0, 2) || b(1, 2))) return false;
  if (b(1, 1) && (b(2, 0) || b(2, 1) || b(0, 2) || b(1, 2) || b(2, 2))) return false;
  for (int32_t dy = 0; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx) p.make_white(x + dx, y + dy);
  return true;
}

bool speck_four(Pixels& p, int32_t x, int32_t y) {
  if (!speck_candidate(p, x, y)) return false;
  auto b = [&](int32_t dx, int32_t dy) { return p.black(x + dx, y + dy); };
  if (b(0, -1)) return false;
  if (b(1, 0) && b(1, -1) && b(2, -1)) return false;
  if (b(1, 0)) {
    if ((b(1, -1) && b(2, -1)) || (b(1, 1) && b(2, 1)) || (b(0, 1) && b(1, -1)) || (b(1, -1) && b(1, -2)) ||
        (b(1, 1) && b(1, 2)) || (b(1, -1) && b(1, 1)) || (b(-1, 1) && b(0, 1)) || b(2, 0))
      return false;
  }
  if (b(0, 1)) {
    if ((b(1, 1) && b(1, 2)) || (b(-1, 1) && b(-1, 2)) || (b(-1, 1) && b(1, 1)) || (b(-1, 1) && b(-2, 1)) ||
        (b(1, 1) && b(2, 1)) || (b(-1, 1) && b(1, 0)) || b(0, 2))
      return false;
  }
  p.make_white(x - 1, y);
  p.make_white(x, y);
  p.make_white(x + 1, y);
  p.make_white(x, y + 1);
  return true;
}

template <typename OnRemoved>
void specks(Pixels& p, const Range& r, bool eight, OnRemoved on_removed) {
  for (int32_t y = r.row0; y < r.row1; ++y)
    for (int32_t i = r.byte0; i < r.byte1; ++i) {
      if (p.byte(i, y) == 0xFF) continue;
      for (int32_t x = 8 * i; x < 8 * i + 8; ++x)
        if (eight ? speck_eight(p, x, y) : speck_four(p, x, y)) on_removed(x, y);
    }
}

}  // namespace

void remove_isolated_pixels(image_record* image, int32_t eight_connected, const int32_t* rect) {
  if (!usable(image)) return;
  Pixels p(*image, false);
  if (eight_connected) isolated_eight(p, select(*image, rect, 1, image->height - 1));
  else isolated_four(p, select(*image, rect, 2, image->height - 2), (image->width + 7) / 8);
}

void remove_two_pixel_specks(image_record* image, int32_t eight_connected, const int32_t* rect) {
  if (!usable(image)) return;
  Pixels p(*image, false);
  specks(p, select(*image, rect, eight_connected ? 1 : 2, image->height - 2), eight_connected != 0,
         [](int32_t, int32_t) {});
}

void remove_two_pixel_specks_counted(image_record* image, int32_t eight_connected, int32_t* count, speck_cell* cells,
                                     int32_t cell_size, int32_t cells_per_row) {
  if (count) *count = 0;
  if (!usable(image) || cell_size <= 0) return;
  Pixels p(*image, false);
  const Range r{eight_connected ? 1 : 2, image->height - 2, 0, (image->width + 7) / 8};
  specks(p, r, eight_connected != 0, [&](int32_t x, int32_t y) {
    if (count) ++*count;
    if (cells == nullptr) return;
    speck_cell& c = cells[(y / cell_size) * cells_per_row + (8 * (x / 8)) / cell_size];
    ++c.count;
    c.min_x = std::min(c.min_x, x);
    c.max_x = std::max(c.max_x, x);
    c.min_y = std::min(c.min_y, y);
    c.max_y = std::max(c.max_y, y);
  });
}

void whiten_pattern_pixels(image_record* image) {
  if (!usable(image)) return;
  Pixels p(*image, false);
  const int32_t nb = (image->width + 7) / 8;
  const int32_t last_bit = p.bits() - 1;
  for (int32_t y = 2; y + 2 < image->height; ++y) {
    const uint8_t* up = image->rows[y - 1];
    const uint8_t* row = image->rows[y];
    const uint8_t* down = image->rows[y + 1];
    for (int32_t i = 0; i < nb; ++i) {
      if (row[i] == 0xFF) continue;
      // Every pattern turns a black pixel white that has white on both
      // sides or white above and below; bytes without such a pixel (judged
      // on the pixels as they are now) are left alone.
      const uint8_t white_left = static_cast<uint8_t>((row[i] >> 1) | (i == 0 ? 0x80 : (row[i - 1] & 1) << 7));
      const uint8_t white_right = static_cast<uint8_t>((row[i] << 1) | (i + 1 == nb ? 0x01 : row[i + 1] >> 7));
      const uint8_t candidates =
          static_cast<uint8_t>(~row[i] & ((white_left & white_right) | (up[i] & down[i])));
      if (candidates == 0) continue;
      for (int32_t x = 8 * i; x < 8 * i + 8; ++x) {
        if (x == 0 || x == last_bit || p.white(x, y)) continue;
        auto b = [&](int32_t dx, int32_t dy) { return p.black(x + dx, y + dy); };
        auto w = [&](int32_t dx, int32_t dy) { return !b(dx, dy); };
        const bool sides_white = w(-1, 0) && w(1, 0);
        const bool bump_down = b(-1, -1) && b(0, -1) && b(1, -1) && sides_white && w(-1, 1) && w(0, 1) && w(1, 1);
        const bool bump_up = w(-1, -1) && w(0, -1) && w(1, -1) && sides_white && b(-1, 1) && b(0, 1) && b(1, 1);
        const bool bump_right = b(-1, -1) && b(-1, 0) && b(-1, 1) && w(0, -1) && w(0, 1) && w(1, -1) && w(1, 0) && w(1, 1);
        const bool bump_left = b(1, -1) && b(1, 0) && b(1, 1) && w(0, -1) && w(0, 1) && w(-1, -1) && w(-1, 0) && w(-1, 1);
        if (bump_down || bump_up || bump_right || bump_left) p.make_white(x, y);
      }
    }
  }
}

namespace {

constexpr uint64_t kWhiteWord = ~uint64_t{0};

uint64_t load_word(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The four notch patterns at the white pixel (x, r); `loose` selects the
// close rules. Pattern 1 is tested with r = y, the others with r = y + 1.
bool notch_one(const Pixels& p, int32_t x, int32_t r, bool loose) {
  auto b = [&](int32_t dx, int32_t dy) { return p.black(x + dx, r + dy); };
  auto w = [&](int32_t dx, int32_t dy) { return !b(dx, dy); };
  if (!(b(-1, 0) && b(1, 0) && b(-1, 1) && b(0, 1) && b(1, 1))) return false;
  return loose ? (b(0, -1) || (w(-1, -1) && w(1, -1))) : (w(-1, -1) && w(0, -1) && w(1, -1));
}

bool notch_others(const Pixels& p, int32_t x, int32_t r, bool loose) {
  auto b = [&](int32_t dx, int32_t dy) { return p.black(x + dx, r + dy); };
  auto w = [&](int32_t dx, int32_t dy) { return !b(dx, dy); };
  // 2: closed above, open below.
  if (b(-1, 0) && b(1, 0) && b(-1, -1) && b(0, -1) && b(1, -1)) {
    if (loose ? (w(-1, 1) && (b(0, 1) || w(1, 1))) : (w(-1, 1) && w(0, 1) && w(1, 1))) return true;
  }
  // 3: closed on the left.
  if (b(-1, -1) && b(0, -1) && b(-1, 0) && b(-1, 1) && b(0, 1)) {
    if (loose ? (b(1, 0) || (w(1, -1) && w(1, 1))) : (w(1, -1) && w(1, 0) && w(1, 1))) return true;
  }
  // 4: closed on the right.
  if (b(0, -1) && b(1, -1) && b(1, 0) && b(0, 1) && b(1, 1)) {
    if (loose ? (b(-1, 0) || (w(-1, -1) && w(-1, 1))) : (w(-1, -1) && w(-1, 0) && w(-1, 1))) return true;
  }
  return false;
}

int32_t gaps(image_record* image, bool loose) {
  if (!usable(image)) return kWrongFormat;
  const int32_t w = image->width, h = image->height, nb = (w + 7) / 8;
  if (w % 8)
    for (int32_t y = 0; y < h; ++y) image->rows[y][nb - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
  Pixels p(*image, true);
  // Every notch is a white pixel with a black pixel beside it in its own
  // row and one above or below it. Judged on the pixels as they are when
  // the byte is reached, bytes without such a pixel in either row of the
  // window are exactly those the rules would leave alone, which on a page
  // of text is nearly all of them.
  auto may_change = [&](int32_t i, int32_t r) {
    if (r < 0 || r >= h) return false;
    const uint8_t* row = image->rows[r];
    const uint8_t v = row[i];
    if (v == 0x00) return false;
    // A white pixel with black beside it and black above or below (outside
    // the image counts as black).
    const uint8_t black = static_cast<uint8_t>(~v);
    const uint8_t black_left = static_cast<uint8_t>((black >> 1) | (i == 0 ? 0x80 : (~row[i - 1] & 1) << 7));
    const uint8_t black_right = static_cast<uint8_t>((black << 1) | (i + 1 == nb ? 0x01 : (~row[i + 1] & 0xFF) >> 7));
    const uint8_t black_up = r == 0 ? 0xFF : static_cast<uint8_t>(~image->rows[r - 1][i]);
    const uint8_t black_down = r + 1 == h ? 0xFF : static_cast<uint8_t>(~image->rows[r + 1][i]);
    return (v & (black_left | black_right) & (black_up | black_down)) != 0;
  };
  // Every pattern of the window needs black pixels beside the pixel in both
  // of its rows: the first row's pattern left and right of it and all along
  // below, the second row's all along above and on at least one side. So
  // where either row is white from byte i - 1 to byte i + 1 (and byte i is
  // neither the first nor the last, beside the black outside) nothing can
  // change, and where one row is white from i - 1 to i + 8 eight bytes are
  // skipped at once. Below the last row the outside is black.
  auto window = [&](int32_t y) {
    const uint8_t* ra = image->rows[y];
    const uint8_t* rb = y + 1 < h ? image->rows[y + 1] : nullptr;
    auto white_word = [](const uint8_t* row, int32_t i) {
      return row != nullptr && (load_word(row + i - 1) & load_word(row + i + 1)) == kWhiteWord;
    };
    auto white_bytes = [](const uint8_t* row, int32_t i) {
      return row != nullptr && (row[i - 1] & row[i] & row[i + 1]) == 0xFF;
    };
    for (int32_t i = 0; i < nb;) {
      if (i >= 1 && i + 9 <= nb && (white_word(ra, i) || white_word(rb, i))) {
        i += 8;
        continue;
      }
      if (i >= 1 && i + 1 < nb && (white_bytes(ra, i) || white_bytes(rb, i))) {
        ++i;
        continue;
      }
      if (may_change(i, y) || may_change(i, y + 1)) {
        for (int32_t x = 8 * i; x < 8 * i + 8 && x < w; ++x) {
          if (y >= 0 && y < h && p.white(x, y) && notch_one(p, x, y, loose)) p.make_black(x, y);
          if (y + 1 < h && p.white(x, y + 1) && notch_others(p, x, y + 1, loose)) p.make_black(x, y + 1);
        }
      }
      ++i;
    }
  };
  for (int32_t y = 1; y <= h - 3; ++y) window(y);
  window(0);
  if (h >= 2) window(h - 2);
  window(h - 1);
  return kOk;
}

}  // namespace

int32_t close_bitonal_gaps(image_record* image) { return gaps(image, true); }
int32_t fill_bitonal_gaps(image_record* image) { return gaps(image, false); }
