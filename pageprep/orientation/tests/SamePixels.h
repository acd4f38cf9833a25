// The orientation tests' image comparison: two 1-bit pages hold the same
// pixels (the bits past the width in each row's last byte are not compared,
// as a quarter turn leaves them as they come).
#pragma once

#include <cstdint>
#include <cstring>

#include "pageprep/ImageRecord.h"

namespace orientation_test {

inline bool same_pixels(const image_record& a, const image_record& b) {
  if (a.width != b.width || a.height != b.height || a.bits_per_pixel != b.bits_per_pixel) return false;
  const int32_t full = a.width / 8, rest = a.width % 8;
  for (int32_t y = 0; y < a.height; ++y) {
    if (std::memcmp(a.rows[y], b.rows[y], static_cast<size_t>(full)) != 0) return false;
    if (rest && ((a.rows[y][full] ^ b.rows[y][full]) & (0xFF00 >> rest) & 0xFF)) return false;
  }
  return true;
}

}  // namespace orientation_test
