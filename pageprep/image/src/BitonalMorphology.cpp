// 3 x 3 dilation and erosion of black; see BitonalMorphology.h.
#include "pageprep/BitonalMorphology.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "internal/ImageBuffers.h"

using namespace pageprep::detail;

namespace {

constexpr uint64_t kWhiteWord = ~uint64_t{0};

uint64_t load_word(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool compatible(const image_record& a, const image_record& b) {
  return b.bits_per_pixel == 1 && has_pixels(b) && b.width >= a.width && b.height >= a.height;
}

// Spreads the set bits of a row one pixel left and right: bit x is set when
// x - 1, x or x + 1 is set. Bytes past `nb` count as `outside`.
void spread(const uint8_t* in, int32_t nb, uint8_t outside_left, uint8_t outside_right, uint8_t* out) {
  for (int32_t i = 0; i < nb; ++i) {
    const uint8_t prev = i > 0 ? in[i - 1] : outside_left;
    const uint8_t next = i + 1 < nb ? in[i + 1] : outside_right;
    out[i] = static_cast<uint8_t>(in[i] | (in[i] >> 1) | (prev << 7) | (in[i] << 1) | (next >> 7));
  }
}

int32_t prepare(image_record* source, image_record* destination, image_record& work, bool& own) {
  if (source == nullptr || source->bits_per_pixel != 1 || !has_pixels(*source)) return kWrongFormat;
  own = destination == nullptr || destination == source || destination->rows == source->rows;
  if (!own) {
    if (!compatible(*source, *destination)) return kWrongFormat;
    work = *destination;
    return kOk;
  }
  work = *source;
  return allocate_pixels(&work, false) == kOk ? kOk : kNoMemory;
}

void finish(image_record* source, image_record& work, bool own) {
  if (!own) return;
  for (int32_t y = 0; y < source->height; ++y)
    std::memcpy(source->rows[y], work.rows[y], static_cast<size_t>(source->bytes_per_row));
  release_image(&work);
}

}  // namespace

int32_t dilate_black_3x3(image_record* source, image_record* destination) {
  if (source == nullptr || source->bits_per_pixel != 1 || !has_pixels(*source)) return kWrongFormat;
  const bool own = destination == nullptr || destination == source || destination->rows == source->rows;
  if (!own && !compatible(*source, *destination)) return kWrongFormat;
  const int32_t w = source->width, h = source->height, nb = (w + 7) / 8;
  const uint8_t tail = static_cast<uint8_t>(w % 8 ? 0xFF >> (w % 8) : 0);
  for (int32_t y = 0; y < h; ++y) source->rows[y][nb - 1] |= tail;  // bits past the width are white
  // grown[r]: the black of row r spread a pixel left and right (nothing
  // from rows 0 and H - 1, nothing past the width). A byte grows only from
  // itself and the bytes beside it, so bytes white from i - 1 to i + 1 grow
  // nothing, and eight at a time where the row is white from i - 1 to i + 8.
  const int32_t span = (nb + 7) / 8 * 8;
  std::vector<uint8_t> buffers;
  try {
    buffers.assign(3 * static_cast<size_t>(span), 0);
  } catch (...) {
    return kNoMemory;
  }
  auto grow = [&](int32_t r, uint8_t* out) {
    std::memset(out, 0, static_cast<size_t>(span));
    if (r < 1 || r + 1 >= h) return false;
    const uint8_t* row = source->rows[r];
    bool any = false;
    for (int32_t i = 0; i < nb;) {
      if (i >= 1 && i + 9 <= nb && (load_word(row + i - 1) & load_word(row + i + 1)) == kWhiteWord) {
        i += 8;
        continue;
      }
      const uint8_t prev = i > 0 ? row[i - 1] : 0xFF, next = i + 1 < nb ? row[i + 1] : 0xFF;
      if ((prev & row[i] & next) != 0xFF) {
        const uint8_t here = static_cast<uint8_t>(~row[i]);
        out[i] = static_cast<uint8_t>(here | (here >> 1) | (~prev & 1) << 7 | (here << 1) | (~next & 0xFF) >> 7);
        any = true;
      }
      ++i;
    }
    out[nb - 1] &= static_cast<uint8_t>(~tail);
    return any;
  };
  if (!own) {
    // The grown black is cleared into the destination's rows around each row.
    uint8_t* g = buffers.data();
    for (int32_t y = 1; y + 1 < h; ++y) {
      if (!grow(y, g)) continue;
      for (int32_t r = y - 1; r <= y + 1; ++r)
        for (int32_t i = 0; i < nb; ++i) destination->rows[r][i] &= static_cast<uint8_t>(~g[i]);
    }
    return kOk;
  }
  // In place: row y becomes the complement of grown[y - 1 .. y + 1], each
  // grown row taken from the source before the row is replaced. Rows 1 ..
  // H - 2 hold no black their own grown row lacks, so where all three are
  // empty the row is white and stays as it is.
  uint8_t* g[3] = {buffers.data(), buffers.data() + span, buffers.data() + 2 * span};
  bool any[3] = {false, grow(0, g[1]), grow(1, g[2])};
  const size_t padding = static_cast<size_t>(source->bytes_per_row - nb);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = source->rows[y];
    const bool edge_row = y == 0 || y + 1 == h;
    if (edge_row || any[0] || any[1] || any[2]) {
      for (int32_t i = 0; i < nb; i += 8) {
        const uint64_t grown = load_word(g[0] + i) | load_word(g[1] + i) | load_word(g[2] + i);
        if (grown == 0 && !edge_row) continue;
        const uint64_t out = ~grown;
        std::memcpy(row + i, &out, static_cast<size_t>(std::min(8, nb - i)));
      }
    }
    if (padding) std::memset(row + nb, 0xFF, padding);
    std::swap(g[0], g[1]);
    std::swap(g[1], g[2]);
    any[0] = any[1];
    any[1] = any[2];
    any[2] = grow(y + 2, g[2]);
  }
  return kOk;
}

int32_t erode_black_3x3(image_record* source, image_record* destination) {
  image_record work{};
  bool own = false;
  const int32_t result = prepare(source, destination, work, own);
  if (result != kOk) return result;
  const int32_t h = source->height, nb = (source->width + 7) / 8;
  if (own)
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(work.rows[y], source->rows[y], static_cast<size_t>(source->bytes_per_row));
  std::vector<uint8_t> near(static_cast<size_t>(nb)), grown(static_cast<size_t>(nb));
  for (int32_t y = 1; y + 1 < h; ++y) {
    const uint8_t* up = source->rows[y - 1];
    const uint8_t* row = source->rows[y];
    const uint8_t* down = source->rows[y + 1];
    // The right neighbour of the last pixel is the first padding bit inside
    // the last byte; past the last byte it counts as white.
    for (int32_t i = 0; i < nb; ++i) near[i] = static_cast<uint8_t>(up[i] | row[i] | down[i]);
    spread(near.data(), nb, 0x00, 0xFF, grown.data());
    uint8_t* out = work.rows[y];
    for (int32_t i = 0; i < nb; ++i) out[i] |= static_cast<uint8_t>(~row[i] & grown[i]);
  }
  finish(source, work, own);
  return kOk;
}
