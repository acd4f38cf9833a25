// The load probe of PagePrepKit (see tarn/testing/LoadProbe.h): a caller's
// round through the four exported functions of the shipped library, with a
// small grey sheet and no operations, which comes back unchanged.
#include <cstdint>
#include <vector>

#include "pageprep/PagePrepKit.h"
#include "tarn/testing/LoadProbe.h"

TARN_LOAD_PROBE(report, library) {
  (void)library;  // reached through its exports, which the probe links
  constexpr int32_t kWidth = 16, kHeight = 8;
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight);
  std::vector<uint8_t*> rows(kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    rows[size_t(y)] = pixels.data() + size_t(y) * kWidth;
    for (int32_t x = 0; x < kWidth; ++x) rows[size_t(y)][x] = uint8_t(16 * y + x);
  }
  image_record front{pixels.data(), rows.data(), kWidth, kHeight, kWidth, 1, 8, 300, 300, 0};
  image_record out{};
  char messages[256] = "";
  report.Equal(init_page_prep_kit(nullptr), 0, "init_page_prep_kit");
  report.Equal(page_prep_kit("", messages, sizeof messages, &front, &out, nullptr, nullptr, nullptr, nullptr), 0,
               "page_prep_kit");
  report.Check(out.rows != nullptr && out.width == kWidth && out.height == kHeight, "no output sheet");
  if (out.rows != nullptr && out.width == kWidth && out.height == kHeight) {
    bool same = true;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) same = same && out.rows[y][x] == rows[size_t(y)][x];
    report.Check(same, "the sheet came back changed");
  }
  release_page_prep_kit_image(&out);
  shutdown_page_prep_kit();
}
