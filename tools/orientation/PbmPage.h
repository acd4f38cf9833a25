// Reading and writing binary PBM (P4) pages as the library holds 1-bit
// images, for the orientation tool, its tests and its benchmark. In a PBM a
// set bit is ink; in the library's images a set bit is white.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "pageprep/ImageRecord.h"

namespace orientation_tool {

inline bool read_pbm(const std::string& path, int32_t dpi, image_record* image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int32_t w = 0, h = 0;
  in >> magic >> w >> h;
  in.get();
  init_image_record(image);
  if (!in || magic != "P4" || w <= 0 || h <= 0 || w > 30000 || h > 30000) return false;
  if (alloc_image(image, 1, 1, w, h, dpi, dpi, 0, 1) < 0) return false;
  const size_t row = static_cast<size_t>(w + 7) / 8;
  std::string bytes(row, '\0');
  for (int32_t y = 0; y < h; ++y) {
    in.read(bytes.data(), static_cast<std::streamsize>(row));
    if (!in) {
      free_image_record(image);
      return false;
    }
    for (size_t i = 0; i < row; ++i) image->rows[y][i] = static_cast<uint8_t>(~bytes[i]);
  }
  return true;
}

inline bool write_pbm(const std::string& path, const image_record& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << image.width << " " << image.height << "\n";
  const size_t row = static_cast<size_t>(image.width + 7) / 8;
  for (int32_t y = 0; y < image.height; ++y)
    for (size_t i = 0; i < row; ++i) out.put(static_cast<char>(~image.rows[y][i]));
  return static_cast<bool>(out);
}

}  // namespace orientation_tool
