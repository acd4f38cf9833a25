// Fuzzes the background bleach on a small fuzzed colour or grey page with
// fuzzed settings. Input: eight settings bytes, then the page bytes of
// pageprep_colour_page.h.
#include <cstddef>
#include <cstdint>

#include "pageprep/BackgroundBleach.h"
#include "pageprep_colour_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kSettings = 8;
  if (size < kSettings || size > 8192) return 0;
  const uint8_t* s = data;
  image_record page;
  if (!colour_fuzz::make_page(data + kSettings, size - kSettings, &page)) return 0;
  bleach_settings b{};
  b.rotation = 90 * (s[0] % 4);
  b.cluster_distance = s[1] % 20 - 2;
  b.background_share = s[2] % 110;
  b.brightness_tolerance = s[3] % 80;
  b.darkness_tolerance = s[4] % 60;
  b.channel_tolerance = s[5] % 60;
  b.white_threshold = uint8_t(160 + s[6] % 96);
  b.light_grey_threshold = s[1];
  b.channel_difference = s[0];
  b.shading_removal = s[7] & 3;
  b.fixed_snap = (s[7] >> 2) & 1;
  b.snap_to_white = (s[7] >> 3) & 1;
  b.snap_grey = b.snap_red = s[6];
  b.snap_green = b.snap_blue = s[5];
  b.co_occurrence_threshold = s[7] % 120;
  bleach_page(b, whole_page_quad(page.width, page.height), &page);
  free_image_record(&page);
  return 0;
}
