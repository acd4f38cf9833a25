// Fuzzes the colour correction's coefficient file reader: the input is
// written as the coefficient file and a small fixed colour page is
// corrected with it (table build and the smoothing mode the file names).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "pageprep/ColourCorrection.h"
#include "pageprep/ImageRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // A fresh name each run keeps the cache from answering without reading;
  // sixteen names cycle through the nine slots and exercise the eviction.
  static int32_t run = 0;
  const std::string folder = "/tmp/";
  const std::string name =
      "tarn_colour_coeff_fuzz_" + std::to_string(getpid()) + "_" + std::to_string(run++ % 16) + ".bin";
  std::FILE* f = std::fopen((folder + name).c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  image_record page;
  init_image_record(&page);
  if (alloc_image(&page, 24, 3, 7, 5, 200, 200, 0, 1) >= 0) {
    for (int32_t y = 0; y < page.height; ++y)
      for (int32_t x = 0; x < page.bytes_per_row; ++x) page.rows[y][x] = uint8_t(37 * x + 11 * y);
    correct_page_colors(&page, {folder, name});
  }
  free_image_record(&page);
  std::remove((folder + name).c_str());
  return 0;
}
