// Bitonal cleanup rules; see BitonalCleanup.h.
#include "pageprep/BitonalCleanup.h"

#include <algorithm>
#include <array>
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
  // Black of byte i of row r, and of the pixels left and right of its
  // pixels; outside the image everything is black.
  struct Black {
    uint8_t here, left, right;
  };
  auto black_at = [&](int32_t i, int32_t r) {
    if (r >= h) return Black{0xFF, 0xFF, 0xFF};
    const uint8_t* row = image->rows[r];
    const uint8_t here = static_cast<uint8_t>(~row[i]);
    const uint8_t prev = i == 0 ? 0xFF : static_cast<uint8_t>(~row[i - 1]);
    const uint8_t next = i + 1 == nb ? 0xFF : static_cast<uint8_t>(~row[i + 1]);
    return Black{here, static_cast<uint8_t>((here >> 1) | (prev << 7)), static_cast<uint8_t>((here << 1) | (next >> 7))};
  };
  // The pixels of byte i where the black the patterns need around a notch
  // is there, judged on the pixels as they are now: `first` for the
  // pattern of row y, `second` for those of row y + 1. Only these pixels
  // are tested with the rules.
  struct Candidates {
    uint8_t first, second;
  };
  auto candidates = [&](int32_t i, int32_t y) {
    const Black a = black_at(i, y), b = black_at(i, y + 1), c = black_at(i, y + 2);
    const uint8_t first = static_cast<uint8_t>(~a.here & a.left & a.right & b.left & b.here & b.right);
    const uint8_t second =
        y + 1 >= h ? 0
                   : static_cast<uint8_t>(~b.here & a.here &
                                          ((a.left & a.right & b.left & b.right) | (a.left & b.left & c.left & c.here) |
                                           (a.right & b.right & c.here & c.right)));
    return Candidates{first, second};
  };
  // The same for the (up to) eight bytes from byte i at once, as 64 pixels
  // in order from the most significant bit; pixels past the last byte are
  // outside.
  auto word_black = [&](int32_t i, int32_t r) {
    if (r >= h) return std::array<uint64_t, 3>{~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};
    const uint8_t* row = image->rows[r];
    uint64_t v;
    if (i + 8 <= nb) {
      v = __builtin_bswap64(load_word(row + i));
    } else {
      v = 0;
      for (int32_t k = 0; k < 8; ++k) v = (v << 8) | (i + k < nb ? row[i + k] : 0);
    }
    const uint64_t here = ~v;
    const uint64_t prev = i == 0 ? 1 : static_cast<uint8_t>(~row[i - 1]) & 1u;
    const uint64_t next = i + 8 >= nb ? 1 : static_cast<uint8_t>(~row[i + 8]) >> 7;
    return std::array<uint64_t, 3>{here, (here >> 1) | (prev << 63), (here << 1) | next};
  };
  auto word_candidates = [&](int32_t i, int32_t y) {
    const auto a = word_black(i, y), b = word_black(i, y + 1), c = word_black(i, y + 2);
    const uint64_t first = ~a[0] & a[1] & a[2] & b[1] & b[0] & b[2];
    const uint64_t second =
        y + 1 >= h ? 0 : ~b[0] & a[0] & ((a[1] & a[2] & b[1] & b[2]) | (a[1] & b[1] & c[1] & c[0]) | (a[2] & b[2] & c[0] & c[2]));
    return first | second;
  };
  // Pixels of byte i from the left; a pixel made black adds black around
  // the later ones, so the candidates are taken again after each change.
  // True when a pixel changed.
  auto byte_rules = [&](int32_t i, int32_t y) {
    bool changed = false;
    Candidates c = candidates(i, y);
    for (int32_t k = 0; k < 8;) {
      const uint32_t left = (c.first | c.second) & (0xFFu >> k);
      if (left == 0) break;
      k = __builtin_clz(left) - 24;
      const uint8_t bit = static_cast<uint8_t>(0x80u >> k);
      const int32_t x = 8 * i + k;
      if ((c.first & bit) && notch_one(p, x, y, loose)) {
        p.make_black(x, y);
        c = candidates(i, y);
        changed = true;
      }
      if ((c.second & bit) && notch_others(p, x, y + 1, loose)) {
        p.make_black(x, y + 1);
        c = candidates(i, y);
        changed = true;
      }
      ++k;
    }
    return changed;
  };
  // Every pattern of the window needs black pixels beside the pixel in both
  // of its rows: the first row's pattern left and right of it and all along
  // below, the second row's all along above and on at least one side. So
  // where either row is white from byte i - 1 to byte i + 8 (i neither the
  // first byte nor within eight of the last, beside the black outside)
  // nothing can change. Elsewhere the candidates of eight bytes are taken
  // at once; a byte without any is left alone unless the byte before it
  // changed (a change reaches one pixel to the right).
  auto window = [&](int32_t y) {
    const uint8_t* ra = image->rows[y];
    const uint8_t* rb = y + 1 < h ? image->rows[y + 1] : nullptr;
    auto white_word = [](const uint8_t* row, int32_t i) {
      return row != nullptr && (load_word(row + i - 1) & load_word(row + i + 1)) == kWhiteWord;
    };
    for (int32_t i = 0; i < nb;) {
      const int32_t n = std::min(8, nb - i);
      if (i >= 1 && i + 9 <= nb && (white_word(ra, i) || white_word(rb, i))) {
        i += 8;
        continue;
      }
      const uint64_t any = word_candidates(i, y);
      if (any != 0) {
        bool changed = false;
        for (int32_t k = 0; k < n; ++k)
          changed = (changed || ((any >> (56 - 8 * k)) & 0xFF) != 0) ? byte_rules(i + k, y) : false;
      }
      i += n;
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
