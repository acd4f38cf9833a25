// Constant bit tables of the bitonal primitives: pixel masks, span masks,
// run lengths inside a byte, black counts and bit reversal. Computed at
// compile time, so they need no start-up and no first-use flag.
#pragma once

#include <array>
#include <cstdint>

namespace pageprep::detail {

// Mask of pixel position k (0 = most significant bit).
constexpr uint8_t bit_mask(int k) { return static_cast<uint8_t>(0x80u >> k); }

// Bits a..b (0 <= a <= b <= 7, counted from the most significant) set.
constexpr uint8_t span_mask(int a, int b) {
  return static_cast<uint8_t>((0xFFu >> a) & (0xFFu << (7 - b)));
}

struct ByteTables {
  // white_run[k][v]: consecutive set bits of v from position k; black_run alike.
  std::array<std::array<uint8_t, 256>, 8> white_run{};
  std::array<std::array<uint8_t, 256>, 8> black_run{};
  std::array<uint8_t, 256> black_count{};
  std::array<uint8_t, 256> reversed{};
};

constexpr ByteTables make_byte_tables() {
  ByteTables t{};
  for (int v = 0; v < 256; ++v) {
    int zeros = 0;
    int rev = 0;
    for (int k = 0; k < 8; ++k) {
      if (((v >> (7 - k)) & 1) == 0) ++zeros;
      if ((v >> k) & 1) rev |= 0x80 >> k;
    }
    t.black_count[v] = static_cast<uint8_t>(zeros);
    t.reversed[v] = static_cast<uint8_t>(rev);
    for (int k = 0; k < 8; ++k) {
      int white = 0;
      while (k + white < 8 && ((v >> (7 - k - white)) & 1)) ++white;
      int black = 0;
      while (k + black < 8 && !((v >> (7 - k - black)) & 1)) ++black;
      t.white_run[k][v] = static_cast<uint8_t>(white);
      t.black_run[k][v] = static_cast<uint8_t>(black);
    }
  }
  return t;
}

inline constexpr ByteTables kByteTables = make_byte_tables();

inline bool pixel_is_white(const uint8_t* row, int32_t x) {
  return (row[x >> 3] & bit_mask(x & 7)) != 0;
}
inline void set_white(uint8_t* row, int32_t x) { row[x >> 3] |= bit_mask(x & 7); }
inline void set_black(uint8_t* row, int32_t x) {
  row[x >> 3] &= static_cast<uint8_t>(~bit_mask(x & 7));
}

// Paints pixels x0..x1 (inclusive, x0 <= x1) of a bitonal row white or
// black: span mask within one byte; across bytes the first byte from its
// start bit, whole bytes between, the last byte up to its end bit.
void paint_row_span(uint8_t* row, int32_t x0, int32_t x1, bool white);

}  // namespace pageprep::detail
