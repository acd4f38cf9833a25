// 3 x 3 dilation and erosion of black; see BitonalMorphology.h.
#include "pageprep/BitonalMorphology.h"

#include <cstring>
#include <vector>

#include "internal/ImageBuffers.h"

using namespace pageprep::detail;

namespace {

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
  image_record work{};
  bool own = false;
  const int32_t result = prepare(source, destination, work, own);
  if (result != kOk) return result;
  const int32_t w = source->width, h = source->height, nb = (w + 7) / 8;
  const uint8_t tail = static_cast<uint8_t>(w % 8 ? 0xFF >> (w % 8) : 0);
  if (own)
    for (int32_t y = 0; y < h; ++y) std::memset(work.rows[y], 0xFF, static_cast<size_t>(work.bytes_per_row));
  std::vector<uint8_t> black(static_cast<size_t>(nb)), grown(static_cast<size_t>(nb));
  for (int32_t y = 0; y < h; ++y) source->rows[y][nb - 1] |= tail;  // bits past the width are white
  for (int32_t y = 1; y + 1 < h; ++y) {
    const uint8_t* row = source->rows[y];
    for (int32_t i = 0; i < nb; ++i) black[i] = static_cast<uint8_t>(~row[i]);
    spread(black.data(), nb, 0, 0, grown.data());
    grown[nb - 1] &= static_cast<uint8_t>(~tail);  // nothing spreads past the width
    for (int32_t r = y - 1; r <= y + 1; ++r)
      for (int32_t i = 0; i < nb; ++i) work.rows[r][i] &= static_cast<uint8_t>(~grown[i]);
  }
  finish(source, work, own);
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
