// Quarter-turn rotations; see QuarterTurn.h.
#include "pageprep/QuarterTurn.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <xmmintrin.h>

#include "internal/BitTables.h"
#include "internal/ImageBuffers.h"
#include "internal/QuarterTurnKernels.h"

namespace {

using namespace pageprep::detail;

// Gray turns fill strips of this many destination rows (one transposed
// block high), sweeping all source rows: each source cache line then serves
// four strips from the second-level cache, and the strip is written as 16
// sequential streams.
constexpr int32_t kStrip = 16;
// How many source rows ahead the gray turns fetch.
constexpr int32_t kPrefetchRows = 32;

enum class Turn { kQuarter, kHalf, kThreeQuarters };

bool source_usable(const image_record& s) {
  if (!has_pixels(s)) return false;
  if (s.bits_per_pixel == 1 || s.bits_per_pixel == 8) return true;
  return s.samples_per_pixel == 3 || s.samples_per_pixel == 4;
}

// Gray and colour pixel moves, N bytes a pixel, for destination rows
// [y0, y1) and columns [x0, x1) of a quarter or three-quarter turn.
template <int N>
void turn_tile(const image_record& s, const image_record& d, bool quarter, int32_t y0, int32_t y1, int32_t x0,
               int32_t x1) {
  const int32_t w = s.width;
  const int32_t h = s.height;
  uint8_t* const* drows = d.rows;
  uint8_t* const* srows = s.rows;
  for (int32_t x = x0; x < x1; ++x) {
    // Destination column x comes from source row x (quarter) or h - 1 - x.
    const uint8_t* src = srows[quarter ? x : h - 1 - x];
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* from = src + N * (quarter ? w - 1 - y : y);
      uint8_t* to = drows[y] + N * x;
      for (int k = 0; k < N; ++k) to[k] = from[k];
    }
  }
}

// Gray quarter turns: 16 x 16 blocks transposed in registers; for three
// quarters the source rows are taken bottom up, so that the transposed rows
// come out in destination order. The rest of the tile goes pixel by pixel.
void turn_tile_gray(const image_record& s, const image_record& d, bool quarter, int32_t y0, int32_t y1,
                    int32_t x0, int32_t x1) {
  const int32_t w = s.width;
  const int32_t h = s.height;
  const int32_t bx1 = x0 + (x1 - x0) / 16 * 16;
  const int32_t by1 = y0 + (y1 - y0) / 16 * 16;
  auto source_row = [&](int32_t x) { return s.rows[quarter ? x : h - 1 - x]; };
  const uint8_t* src[16];
  uint8_t* dst[16];
  for (int32_t y = y0; y < by1; y += 16) {
    // Destination rows y .. y + 15 <- source columns (quarter: w - 1 - y - i,
    // so transposed column i lands in row y + 15 - i; else y + i).
    for (int i = 0; i < 16; ++i) dst[i] = d.rows[quarter ? y + 15 - i : y + i];
    const int32_t column = quarter ? w - 16 - y : y;
    for (int32_t x = x0; x < bx1; x += 16) {
      // Destination columns x .. x + 15 <- source rows x + j (or h - 1 - x - j).
      for (int j = 0; j < 16; ++j) src[j] = source_row(x + j);
      // The rows two blocks ahead are fetched early: their lines lie a row
      // apart, a stride the hardware prefetchers do not follow.
      if (x + kPrefetchRows + 16 <= x1)
        for (int j = 0; j < 16; ++j) _mm_prefetch(reinterpret_cast<const char*>(source_row(x + kPrefetchRows + j) + column), _MM_HINT_T0);
      transpose_16x16_sse2(src, column, dst, x);
    }
  }
  if (by1 < y1) turn_tile<1>(s, d, quarter, by1, y1, x0, bx1);
  if (bx1 < x1) turn_tile<1>(s, d, quarter, y0, y1, bx1, x1);
}

struct Pixel3 {
  uint8_t b[3];
};
struct Pixel4 {
  uint8_t b[4];
};

// Colour quarter turns in strips of 4 destination rows: each step moves a
// 4 x 4 block, reading 4 neighbouring pixels of 4 source rows. The strip
// sweeps all source rows, whose cache lines serve the next strips as well
// (a line holds the pixels of several strips), and writes 4 sequential
// streams.
template <int N>
void turn_colour_in_strips(const image_record& s, const image_record& d, bool quarter) {
  using P = std::conditional_t<N == 3, Pixel3, Pixel4>;
  const int32_t w = s.width;
  const int32_t h = s.height;
  int32_t y = 0;
  for (; y + 4 <= w; y += 4) {
    P* out[4];
    for (int i = 0; i < 4; ++i) out[i] = reinterpret_cast<P*>(d.rows[y + i]);
    // Destination row y + i holds source column c(i): quarter w - 1 - y - i, else y + i.
    const int32_t c0 = quarter ? w - 4 - y : y;
    int32_t x = 0;
    for (; x + 4 <= h; x += 4) {
      const P* in[4];
      for (int j = 0; j < 4; ++j) in[j] = reinterpret_cast<const P*>(s.rows[quarter ? x + j : h - 1 - x - j]) + c0;
      if (x + kPrefetchRows + 4 <= h)
        for (int j = 0; j < 4; ++j) {
          const int32_t ahead = x + kPrefetchRows + j;
          _mm_prefetch(reinterpret_cast<const char*>(s.rows[quarter ? ahead : h - 1 - ahead] + N * c0), _MM_HINT_T0);
        }
      for (int i = 0; i < 4; ++i) {
        const int p = quarter ? 3 - i : i;
        out[i][x] = in[0][p];
        out[i][x + 1] = in[1][p];
        out[i][x + 2] = in[2][p];
        out[i][x + 3] = in[3][p];
      }
    }
    if (x < h) turn_tile<N>(s, d, quarter, y, y + 4, x, h);
  }
  if (y < w) turn_tile<N>(s, d, quarter, y, w, 0, h);
}

template <int N>
void turn_pixels(const image_record& s, image_record& d, Turn turn) {
  const int32_t w = s.width;
  const int32_t h = s.height;
  if (turn == Turn::kHalf) {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = s.rows[h - 1 - y];
      uint8_t* dst = d.rows[y];
      for (int32_t x = 0; x < w; ++x)
        for (int k = 0; k < N; ++k) dst[N * x + k] = src[N * (w - 1 - x) + k];
    }
    return;
  }
  const bool quarter = turn == Turn::kQuarter;
  // Destination is h wide and w high.
  if constexpr (N != 1) {
    turn_colour_in_strips<N>(s, d, quarter);
    return;
  }
  for (int32_t ty = 0; ty < w; ty += kStrip) turn_tile_gray(s, d, quarter, ty, std::min(ty + kStrip, w), 0, h);
}

// Transposes an 8 x 8 bit block held in a 64-bit word: byte i (i = 0 in the
// most significant byte) is row i, bit 7 - k of a byte is column k. After
// the three exchange steps byte k holds column k.
inline uint64_t transpose_8x8(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x = x ^ t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x = x ^ t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x = x ^ t ^ (t << 28);
  return x;
}

constexpr uint64_t kAllWhite = ~uint64_t{0};

void turn_bits_quarter(const image_record& s, image_record& d, bool three_quarters) {
  const int32_t w = s.width;
  const int32_t h = s.height;
  const int32_t byte_columns = (w + 7) / 8;
  const int32_t blocks = (h + 7) / 8;
  std::memset(d.pixels, 0xFF, static_cast<size_t>(d.bytes_per_row) * static_cast<size_t>(d.height));
  for (int32_t b = 0; b < blocks; ++b) {
    // The 8 source rows of block b, in the order of the destination bits
    // (most significant first); rows past the image count as white.
    const uint8_t* rows[8];
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t y = three_quarters ? h - 1 - (8 * b + i) : 8 * b + i;
      rows[i] = (y >= 0 && y < h) ? s.rows[y] : nullptr;
    }
    for (int32_t j = 0; j < byte_columns; ++j) {
      uint64_t block = 0;
      for (int32_t i = 0; i < 8; ++i) block = (block << 8) | (rows[i] ? rows[i][j] : 0xFFu);
      if (block == kAllWhite) continue;
      const uint64_t columns = transpose_8x8(block);
      const int32_t k_end = std::min(8, w - 8 * j);
      for (int32_t k = 0; k < k_end; ++k) {
        const int32_t x = 8 * j + k;
        const int32_t dest_row = three_quarters ? x : w - 1 - x;
        d.rows[dest_row][b] = static_cast<uint8_t>(columns >> (8 * (7 - k)));
      }
    }
  }
}

void turn_bits_half(const image_record& s, image_record& d) {
  const int32_t w = s.width;
  const int32_t h = s.height;
  const int32_t nb = (w + 7) / 8;
  const int32_t pad = (8 - (w & 7)) & 7;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = s.rows[y];
    uint8_t* dst = d.rows[h - 1 - y];
    for (int32_t i = 0; i < nb; ++i) dst[i] = kByteTables.reversed[src[nb - 1 - i]];
    if (pad == 0) continue;
    // The reversed row starts with the source's padding bits: move it left,
    // shifting zeros in at the end (the content past the width is open).
    for (int32_t i = 0; i < nb; ++i) {
      const uint8_t next = i + 1 < nb ? dst[i + 1] : 0;
      dst[i] = static_cast<uint8_t>((dst[i] << pad) | (next >> (8 - pad)));
    }
  }
}

int32_t prepare_destination(const image_record& s, image_record* d, bool rotated) {
  if (d == nullptr || !is_empty(*d) || !source_usable(s)) return kWrongFormat;
  *d = s;
  d->pixels = nullptr;
  d->rows = nullptr;
  if (rotated) set_rotated_image_header(s, d);
  return allocate_pixels(d, false);
}

int32_t turn(image_record s, image_record* d, Turn turn) {
  const bool rotated = turn != Turn::kHalf;
  const int32_t result = prepare_destination(s, d, rotated);
  if (result != kOk) return result;
  if (s.bits_per_pixel == 1) {
    if (turn == Turn::kHalf) turn_bits_half(s, *d);
    else turn_bits_quarter(s, *d, turn == Turn::kThreeQuarters);
  } else if (s.bits_per_pixel == 8) {
    turn_pixels<1>(s, *d, turn);
  } else if (s.samples_per_pixel == 3) {
    turn_pixels<3>(s, *d, turn);
  } else {
    turn_pixels<4>(s, *d, turn);
  }
  return kOk;
}

int32_t bit_turn(image_record s, image_record* d, Turn t) {
  if (s.bits_per_pixel != 1) return kWrongFormat;
  return turn(s, d, t);
}

}  // namespace

void set_rotated_image_header(image_record source, image_record* destination) {
  destination->width = source.height;
  destination->height = source.width;
  destination->x_dpi = source.y_dpi;
  destination->y_dpi = source.x_dpi;
  const int64_t bytes = padded_row_bytes(source.bits_per_pixel, source.samples_per_pixel, source.height);
  destination->bytes_per_row = static_cast<int32_t>(std::clamp<int64_t>(bytes, -1, INT32_MAX));
}

int32_t rotate_image_90(image_record source, image_record* destination) {
  return turn(source, destination, Turn::kQuarter);
}
int32_t rotate_image_180(image_record source, image_record* destination) {
  return turn(source, destination, Turn::kHalf);
}
int32_t rotate_image_270(image_record source, image_record* destination) {
  return turn(source, destination, Turn::kThreeQuarters);
}

int32_t rotate_pixels_one_quarter(image_record source, image_record* destination) {
  return bit_turn(source, destination, Turn::kQuarter);
}
int32_t rotate_pixels_half_turn(image_record source, image_record* destination) {
  return bit_turn(source, destination, Turn::kHalf);
}
int32_t rotate_pixels_three_quarters(image_record source, image_record* destination) {
  return bit_turn(source, destination, Turn::kThreeQuarters);
}

int32_t rotate_image_quarter_turns(image_record source, image_record* destination, int32_t count) {
  switch (count) {
    case 0: {
      if (destination == nullptr || !is_empty(*destination) || !source_usable(source)) return kWrongFormat;
      *destination = source;
      if (allocate_pixels(destination, false) != kOk) return kNoMemory;
      for (int32_t y = 0; y < source.height; ++y)
        std::memcpy(destination->rows[y], source.rows[y], static_cast<size_t>(source.bytes_per_row));
      return kOk;
    }
    case 1: return rotate_image_90(source, destination);
    case 2: return rotate_image_180(source, destination);
    case 3: return rotate_image_270(source, destination);
    default: return kWrongFormat;
  }
}

int32_t shift_bitonal_row_left(image_record* record, int32_t row, int32_t n) {
  if (n == 0) return kOk;
  if (n < 0 || n > 7) return -2;
  uint8_t* bytes = record->rows[row];
  const int32_t nb = (record->width + 7) / 8;
  const bool padded = record->bytes_per_row > nb;
  for (int32_t i = 0; i < nb; ++i) {
    const uint8_t next = (i + 1 < nb || padded) ? bytes[i + 1] : 0;
    bytes[i] = static_cast<uint8_t>((bytes[i] << n) | (next >> (8 - n)));
  }
  return kOk;
}

void expand_bitonal_row(uint8_t* destination, const uint8_t* source_row, int32_t pixel_count) {
  const int32_t whole = pixel_count / 8;
  for (int32_t i = 0; i < whole; ++i) {
    const uint8_t v = source_row[i];
    for (int32_t k = 0; k < 8; ++k) destination[8 * i + k] = (v & bit_mask(k)) ? 0 : 255;
  }
  for (int32_t x = 8 * whole; x < pixel_count; ++x)
    destination[x] = pixel_is_white(source_row, x) ? 0 : 255;
}
