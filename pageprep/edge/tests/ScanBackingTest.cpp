// The border test of the expected scan backing: a sheet on a dark backing,
// one that runs off an edge, a light backing, a paper-white surround and a
// colour scan whose border is dark in one channel only.
#include "pageprep/ScanBacking.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pageprep/ImageRecord.h"

namespace {

// A scan of `backing` with a sheet of 250 from (left, top) to (right,
// bottom), exclusive, at 200 dpi.
image_record sheet_on(int32_t bits, uint8_t backing, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  image_record scan;
  init_image_record(&scan);
  const int32_t samples = bits / 8;
  EXPECT_EQ(alloc_image(&scan, bits, samples, 400, 500, 200, 200, 0, 0), 0);
  for (int32_t y = 0; y < scan.height; ++y) std::memset(scan.rows[y], backing, scan.bytes_per_row);
  for (int32_t y = top; y < bottom; ++y) std::memset(scan.rows[y] + left * samples, 250, (right - left) * samples);
  return scan;
}

TEST(ScanBacking, ADarkBorderShowsItselfEvenWhereTheSheetRunsOff) {
  struct Case {
    uint8_t backing;
    int32_t left, top, right, bottom;
    bool dark;
  };
  for (const Case& c : {Case{30, 20, 20, 380, 480, true},     // sheet inside the backing
                        Case{30, 0, 0, 380, 500, true},       // sheet over the left, top and bottom edges
                        Case{238, 20, 20, 380, 480, false},   // light backing
                        Case{250, 0, 0, 400, 500, false}}) {  // the sheet fills the scan
    for (const int32_t bits : {8, 24}) {
      image_record scan = sheet_on(bits, c.backing, c.left, c.top, c.right, c.bottom);
      EXPECT_EQ(shows_dark_backing(scan), c.dark) << int(c.backing) << " " << c.left << " " << bits;
      free_image_record(&scan);
    }
  }
}

TEST(ScanBacking, AColourBorderIsDarkOnlyInAllThreeChannels) {
  image_record scan = sheet_on(24, 240, 20, 20, 380, 480);
  for (int32_t y = 0; y < scan.height; ++y) {
    for (int32_t x = 0; x < scan.width; ++x) scan.rows[y][3 * x] = 10;  // blue channel dark everywhere
  }
  EXPECT_FALSE(shows_dark_backing(scan));
  free_image_record(&scan);
}

TEST(ScanBacking, KeptWholeTheAngleComesFromTheContent) {
  page_detect_settings s{};
  s.auto_deskew = 1;
  s.auto_deskew_edges = 1;
  keep_scan_whole(&s);
  EXPECT_EQ(s.page_already_deskewed_and_cropped, 1);
  EXPECT_EQ(s.auto_deskew_content, 1);
  EXPECT_EQ(s.auto_deskew_edges, 0);
  page_detect_settings untouched{};
  keep_scan_whole(&untouched);
  EXPECT_EQ(untouched.auto_deskew_content, 0);  // no deskew asked for: none made
}

}  // namespace
