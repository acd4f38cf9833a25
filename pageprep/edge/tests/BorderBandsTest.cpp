// The border bands of the binarized search image: the offset margins are
// painted, and non-background source pixels in the quarter-inch bands
// along the sides turn black.
#include <gtest/gtest.h>

#include <cstring>

#include "TestImages.h"
#include "pageprep/BorderBands.h"

namespace {

using pageprep::testing::set_pixel_bit;
using pageprep::testing::set_sample;
using pageprep::testing::TestImage;
using pageprep::testing::white_at;

page_detect_settings with_offsets(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  page_detect_settings s{};
  s.offsets.left = left;
  s.offsets.top = top;
  s.offsets.right = right;
  s.offsets.bottom = bottom;
  return s;
}

TEST(BorderBands, OffsetMarginsTakeThePaintAndTheRestStays) {
  for (const uint8_t value : {uint8_t{255}, uint8_t{0}}) {
    TestImage image(1, 1, 20, 10);
    const bool painted = value >= 128;
    for (int32_t y = 0; y < 10; ++y) {
      for (int32_t x = 0; x < 20; ++x) set_pixel_bit(image.record(), x, y, !painted);
    }
    paint_offset_margins(&image.record(), with_offsets(3, 1, 1, 2), value);
    for (int32_t y = 0; y < 10; ++y) {
      for (int32_t x = 0; x < 20; ++x) {
        const bool margin = y < 1 || y >= 8 || x < 3 || x >= 19;
        EXPECT_EQ(white_at(image.record(), x, y), margin ? painted : !painted) << x << "," << y;
      }
    }
  }
}

// A 60 x 60 source at 40 dpi (bands of 10 pixels) holding a light page over
// x, y 5 .. 54 on a background of 60; thresholds 30 .. 90 (gray, or each
// colour channel), offsets 2. Only page pixels inside the bands and the
// offsets turn black.
TEST(BorderBands, PagePixelsInTheBandsTurnBlack) {
  for (const int32_t bits : {8, 24, 1}) {
    TestImage source(bits, bits == 24 ? 3 : 1, 60, 60, 0, 0, 40, 40);
    TestImage bitonal(1, 1, 60, 60, 0, 0, 40, 40);
    for (int32_t y = 0; y < 60; ++y) {
      for (int32_t x = 0; x < 60; ++x) {
        const bool page = x >= 5 && x < 55 && y >= 5 && y < 55;
        set_pixel_bit(bitonal.record(), x, y, true);
        if (bits == 1) {
          set_pixel_bit(source.record(), x, y, page);
          continue;
        }
        // A colour page differs from the background in its red channel only.
        for (int32_t k = 0; k < bits / 8; ++k) set_sample(source.record(), x, y, k, page && k == bits / 8 - 1 ? 200 : 60);
      }
    }
    page_detect_settings s = with_offsets(2, 2, 2, 2);
    std::memset(s.org_dark_bkg_threshold, 30, 3);
    std::memset(s.org_bright_bkg_threshold, 90, 3);
    mark_border_band_content(s, source.record(), &bitonal.record());
    for (int32_t y = 0; y < 60; ++y) {
      for (int32_t x = 0; x < 60; ++x) {
        const bool page = x >= 5 && x < 55 && y >= 5 && y < 55;
        const bool inside = x >= 2 && x < 58 && y >= 2 && y < 58;
        const bool band = y < 12 || y >= 48 || x < 12 || x >= 48;
        const bool marked = bits != 1 && page && inside && band;
        ASSERT_EQ(white_at(bitonal.record(), x, y), !marked) << bits << ": " << x << "," << y;
      }
    }
  }
}

}  // namespace
