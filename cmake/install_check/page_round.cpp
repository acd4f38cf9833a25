// One page through the installed PagePrepKit: a small grey sheet with a
// dark band, converted to bitonal by the library's own operations text.
// Prints "page W x H, B bits" of the result and exits 0 when the library
// answered 0 and gave back a 1-bit page of the sheet's size.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "pageprep/PagePrepKit.h"

int main() {
  constexpr int32_t kWidth = 64, kHeight = 48, kDpi = 200;
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight, 230);
  std::vector<uint8_t*> rows(kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    rows[size_t(y)] = pixels.data() + size_t(y) * kWidth;
    if (y >= 20 && y < 28)
      for (int32_t x = 8; x < 56; ++x) rows[size_t(y)][x] = 20;
  }
  image_record front{pixels.data(), rows.data(), kWidth, kHeight, kWidth, 1, 8, kDpi, kDpi, 0};
  image_record out{};
  char messages[512] = "";
  if (init_page_prep_kit(nullptr) != 0) {
    std::fprintf(stderr, "page_round: init_page_prep_kit failed\n");
    return 1;
  }
  const int32_t result =
      page_prep_kit("_DoBinarization_", messages, sizeof messages, &front, &out, nullptr, nullptr, nullptr, nullptr);
  std::printf("result %d, page %d x %d, %d bits\n", result, out.width, out.height, out.bits_per_pixel);
  const bool ok = result == 0 && out.rows != nullptr && out.width == kWidth && out.height == kHeight &&
                  out.bits_per_pixel == 1;
  release_page_prep_kit_image(&out);
  shutdown_page_prep_kit();
  return ok ? 0 : 1;
}
