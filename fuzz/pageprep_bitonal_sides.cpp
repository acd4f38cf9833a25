// Fuzzes the bitonal streak candidates and the bitonal side search on small
// fuzz-made 1-bit images with fuzz offsets, bands, run lengths, steps and
// fit limits. Input: width and height bytes, a background byte, 16 bytes of
// settings, then the pixels (rows repeat when the input runs short).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pageprep/BitonalSideSearch.h"
#include "pageprep/BitonalStreaks.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"

namespace {

constexpr size_t kHeader = 19;

int32_t signed_setting(const uint8_t* p) {
  int16_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader + 1 || size > 65536) return 0;
  const int32_t width = 1 + data[0] * 2, height = 1 + data[1] * 2;
  page_detect_settings s{};
  s.offsets = {signed_setting(data + 3), signed_setting(data + 5), data[7] - 8, data[8] - 8};
  s.band_left = data[9] - 16;
  s.band_top = data[10] - 16;
  s.bw_black_skip = data[11] % 24 - 2;
  s.bw_white_skip = data[12] % 24 - 2;
  s.step_black_bkg = data[13] - 8;
  s.step_white_bkg = data[14] % 32;
  s.max_edge_jump_mult = signed_setting(data + 15);
  s.min_num_edge_neighbors_black_bkg = data[17] % 40 - 4;
  s.min_num_edge_neighbors_white_bkg = data[17] / 8;
  s.min_page_rect_support = data[18] % 64;
  s.min_num_lms_edges = data[18] / 4;
  s.medium_page_perimeter = 3000;
  s.large_page_perimeter = 4500;
  s.lms_outside_margin = 2.0;
  s.passthrough_angle = 0.01;
  image_record image;
  init_image_record(&image);
  if (alloc_image(&image, 1, 1, width, height, 200, 200, 0, 1) != 0) return 0;
  const uint8_t* pixels = data + kHeader;
  const size_t count = size - kHeader;
  const int64_t row_bytes = image_row_data_bytes(1, 1, width);
  size_t k = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int64_t b = 0; b < row_bytes; ++b) image.rows[y][b] = pixels[k++ % count];
  }
  // The streak candidates of the same page first, as the detection runs them.
  streak_entry entries[100];
  int32_t streaks = 0;
  find_streak_candidates(image, 3, data[16] % 101, 1 + data[16] % 100, entries, &streaks);
  page_skew_result skew{};
  page_quad quad{};
  page_edge_state edges{};
  init_page_edge_lists(&edges);
  // Bit 1 of the third byte: the search as on a gray page's binarized form.
  bitonal::find_page_sides_bitonal(image, s, data[2] & 1 ? 255 : 0, &skew, &quad, &edges,
                                   data[2] & 2 ? bitonal::kBinarizedRimReach : 0);
  free_page_edge_lists(&edges);
  free_image_record(&image);
  return 0;
}
