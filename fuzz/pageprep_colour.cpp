// Fuzzes the colour pages' readers and analyses: the coefficient file reader
// of the colour correction (the input's tail written as a file and loaded),
// the colour analysis and the background bleach on a small fuzzed colour or
// grey page with fuzzed settings.
//
// Input: byte 0 the switches (bit 0 grey page, bit 1 four-byte pixels),
// bytes 1-2 width and height (1..80), bytes 3-14 settings bytes, bytes
// 15-16 the length of the coefficient file; then the file, then the pixels
// (repeated).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "pageprep/BackgroundBleach.h"
#include "pageprep/ColourCorrection.h"
#include "pageprep/ColourDetection.h"
#include "pageprep/ImageRecord.h"

namespace {

constexpr size_t kMaxInput = 8192;
constexpr int32_t kMaxSide = 80;

page_quad whole(int32_t w, int32_t h) {
  page_quad q{};
  q.found = 1;
  q.tl = {0, 0};
  q.tr = {double(w - 1), 0};
  q.bl = {0, double(h - 1)};
  q.br = {double(w - 1), double(h - 1)};
  return q;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 17 || size > kMaxInput) return 0;
  const bool grey = data[0] & 1;
  const int32_t samples = grey ? 1 : (data[0] & 2) ? 4 : 3;
  const int32_t w = 1 + data[1] % kMaxSide, h = 1 + data[2] % kMaxSide;
  const uint8_t* s = data + 3;
  const size_t file_size = std::min<size_t>(size - 17, size_t(data[15]) | size_t(data[16]) << 8);
  const uint8_t* file = data + 17;
  const uint8_t* pixels = file + file_size;
  const size_t pixel_bytes = size - 17 - file_size;

  // The coefficient file reader: a fresh name each run keeps the cache from
  // answering without reading.
  static int32_t run = 0;
  const std::string folder = "/tmp/";
  const std::string name = "tarn_colour_fuzz_" + std::to_string(getpid()) + "_" + std::to_string(run++ % 16) + ".bin";
  if (std::FILE* f = std::fopen((folder + name).c_str(), "wb")) {
    std::fwrite(file, 1, file_size, f);
    std::fclose(f);
  }
  image_record page;
  init_image_record(&page);
  if (alloc_image(&page, samples * 8, samples, w, h, 20 + s[0], 20 + s[1], 0, 1) < 0) return 0;
  if (pixel_bytes > 0)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < page.bytes_per_row; ++x)
        page.rows[y][x] = pixels[(size_t(y) * page.bytes_per_row + x) % pixel_bytes];
  correct_page_colors(&page, {folder, name});
  std::remove((folder + name).c_str());

  color_detect_settings cd = default_color_detect_settings();
  cd.cluster_distance = s[2] % 20 - 2;
  cd.cluster_limit = 2 + s[3] % 140;
  cd.step_inside = s[4] % 40;
  cd.background_share = s[5] % 120 - 10;
  cd.rejection_radius = s[6] % 12;
  cd.channel_diff_tolerance = s[7] % 40 - 5;
  cd.horizontal_streak_threshold = s[8] % 50;
  cd.vertical_streak_threshold = s[8] % 50;
  color_detect_results results{};
  detect_page_color(page, whole(w, h), cd, &results);

  bleach_settings b{};
  b.rotation = 90 * (s[9] % 4);
  b.cluster_distance = s[10] % 20 - 2;
  b.background_share = s[11] % 110;
  b.brightness_tolerance = 50;
  b.darkness_tolerance = 30;
  b.channel_tolerance = s[11] % 60;
  b.white_threshold = 224;
  b.light_grey_threshold = s[10];
  b.channel_difference = s[9];
  b.shading_removal = s[0] & 4;
  b.fixed_snap = (s[0] >> 3) & 1;
  b.snap_to_white = 1;
  b.co_occurrence_threshold = s[2] % 120;
  bleach_page(b, whole(w, h), &page);
  free_image_record(&page);
  return 0;
}
