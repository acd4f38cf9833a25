// Fuzzes the colour analysis and decision on a small fuzzed colour or grey
// page with fuzzed settings. Input: eight settings bytes, then the page
// bytes of pageprep_colour_page.h.
#include <cstddef>
#include <cstdint>

#include "pageprep/ColourDetection.h"
#include "pageprep_colour_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kSettings = 8;
  if (size < kSettings || size > 8192) return 0;
  const uint8_t* s = data;
  image_record page;
  if (!colour_fuzz::make_page(data + kSettings, size - kSettings, &page)) return 0;
  color_detect_settings cd = default_color_detect_settings();
  cd.cluster_distance = s[0] % 20 - 2;
  cd.cluster_limit = 2 + s[1] % 140;
  cd.step_inside = s[2] % 40;
  cd.background_share = s[3] % 120 - 10;
  cd.rejection_radius = s[4] % 12;
  cd.channel_diff_tolerance = s[5] % 40 - 5;
  cd.horizontal_streak_threshold = s[6] % 50;
  cd.vertical_streak_threshold = s[7] % 50;
  cd.drop_colour_background = s[7] >> 7;
  color_detect_results results{};
  detect_page_color(page, whole_page_quad(page.width, page.height), cd, &results);
  free_image_record(&page);
  return 0;
}
