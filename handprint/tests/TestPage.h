// A 1-bit page made in code for the detector's tests: set bits background.
#pragma once

#include <vector>

#include "Detector.h"

namespace tarn::handprint::test {

// Owns a 1-bit image that tests draw on and read back pixel by pixel, where a clear bit is ink.
// Coordinates are not checked, so callers must stay inside the page.
struct Page {
  owned_image image;
  Page(int w, int h, int dpi = 300) { alloc_bitonal_image(image, w, h, dpi, dpi); }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  image_record& rec() { return image.record; }
  // The leftmost pixel is the high bit: x = 10 clears 0x20 in byte 1.
  void Ink(int x, int y) { image.rows[y][x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7))); }
  bool IsInk(int x, int y) const { return (image.rows[y][x >> 3] & (0x80 >> (x & 7))) == 0; }
  void Fill(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Ink(x, y);
  }
  bool AllBackground() const {
    for (int y = 0; y < image.record.height; ++y)
      for (int x = 0; x < image.record.width; ++x)
        if (IsInk(x, y)) return false;
    return true;
  }
};

}  // namespace tarn::handprint::test
