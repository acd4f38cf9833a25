// Fuzzes the colour correction's coefficient file reader: the input is
// written as the coefficient file and read back, and the coefficients read
// are tried on the table entries that a small fixed colour page looks up.
// The whole table (2^21 polynomial evaluations, some sixteen seconds a file
// under the sanitizers) is left out: it evaluates the same entries, and the
// cache and the smoothing do not depend on what the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "pageprep/ColourCorrection.h"
#include "pageprep/ImageRecord.h"

namespace {
constexpr size_t kMaxInput = 4096;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  // One file per process, so that parallel fuzzing runs keep apart.
  const std::string folder = "/tmp/";
  const std::string name = "tarn_colour_coeff_fuzz_" + std::to_string(getpid()) + ".bin";
  std::FILE* f = std::fopen((folder + name).c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  image_record page;
  init_image_record(&page);
  if (alloc_image(&page, 24, 3, 7, 5, 200, 200, 0, 1) >= 0) {
    for (int32_t y = 0; y < page.height; ++y)
      for (int32_t x = 0; x < page.bytes_per_row; ++x) page.rows[y][x] = uint8_t(37 * x + 11 * y);
    double coefficients[3 * kCorrectionTerms];
    int32_t mode = 0;
    if (read_color_correction_file(folder + name, coefficients, &mode) == 0) {
      for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x) {
          uint8_t* p = page.rows[y] + 3 * x;
          color_correction_entry(coefficients, p[0] >> 1, p[1] >> 1, p[2] >> 1, p);
        }
    }
  }
  free_image_record(&page);
  std::remove((folder + name).c_str());
  return 0;
}
