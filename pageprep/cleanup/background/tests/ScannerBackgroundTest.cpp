// Tests of the scanner-background detection and fill: the colour range of
// the mask, the settings, the fill colours, the two-sided frame and pages
// with deskew wedges and torn corners through the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PagePrepKit.h"
#include "pageprep/ScannerBackground.h"

namespace {

// Every channel gets the same three values, so the statistic is neutral until a test changes one
// channel. Channels are indexed blue, green, red.
scanner_bkg_info statistics(int32_t num, uint8_t min, uint8_t median, uint8_t max, int32_t bitdepth = 8) {
  scanner_bkg_info info{};
  info.bitdepth = bitdepth;
  info.num = num;
  for (int c = 0; c < 3; ++c) {
    info.min[c] = min;
    info.median[c] = median;
    info.max[c] = max;
  }
  info.is_black = 1;
  return info;
}

// Only the format fields are set. The record has no pixels or size and serves only to tell
// scanner_bkg_range how many channels to work out.
image_record header(int32_t bits) {
  image_record image{};
  image.bits_per_pixel = bits;
  image.samples_per_pixel = bits == 24 ? 3 : 1;
  return image;
}

TEST(ScannerBkgRange, DarknessSamplesAndRanges) {
  // masked is the expected return value; low and high are compared for channel 0 only, and only
  // when a mask is expected.
  struct range_case {
    scanner_bkg_info info;
    int32_t bits;
    bool masked;
    uint8_t low, high;
  };
  // The median stays at 20, so the backing still counts as dark. On a gray page the extremes
  // become 17 and 34, which gives the last case its range of 17 - 8 = 9 to 34 + 8 = 42.
  scanner_bkg_info colour = statistics(40, 10, 20, 30, 24);
  colour.min[1] = 20;  // green 20: gray (7 x 20 + 2 x 10 + 10) / 10 = 17
  colour.max[2] = 50;  // red 50: gray (7 x 30 + 2 x 50 + 30) / 10 = 34
  // In the first case 20 - 32 falls below zero, so the lower bound must clamp to 0 and not wrap
  // round in the byte.
  const range_case cases[] = {
      {statistics(20, 15, 20, 25), 8, true, 0, 52},     // median 20, few samples: median +- 32
      {statistics(20, 90, 100, 110), 8, false, 0, 0},   // median 100: a light backing
      {statistics(40, 10, 20, 30), 8, true, 2, 38},     // many samples: min - 8 .. max + 8
      {statistics(40, 10, 20, 30), 24, true, 2, 38},
      {statistics(0, 0, 0, 0), 8, false, 0, 0},         // no samples: nothing is known
      {colour, 8, true, 9, 42},                         // a colour statistic on a gray page
  };
  const scanner_bkg_detect_settings s;
  for (const range_case& c : cases) {
    uint8_t low[3] = {}, high[3] = {};
    const image_record image = header(c.bits);
    // The median is widened to int because a uint8_t would be printed as a character in the
    // failure message.
    ASSERT_EQ(scanner_bkg_range(s, image, c.info, low, high), c.masked) << int{c.info.median[0]};
    if (!c.masked) continue;
    EXPECT_EQ(low[0], c.low);
    EXPECT_EQ(high[0], c.high);
  }
}

TEST(ScannerBkgRange, GammaTableMapsTheStatistics) {
  scanner_bkg_detect_settings s;
  s.has_gamma = 1;
  // Doubling shows the order of the steps: min 10 becomes 20 and max 30 becomes 60 before the
  // margin of 8 is applied. With the margin applied first, the bounds would be 4 and 76.
  for (int v = 0; v < 256; ++v) s.gamma[v] = static_cast<uint8_t>(std::min(255, v * 2));
  uint8_t low[3], high[3];
  ASSERT_TRUE(scanner_bkg_range(s, header(8), statistics(40, 10, 20, 30), low, high));
  EXPECT_EQ(low[0], 12);   // 20 - 8
  EXPECT_EQ(high[0], 68);  // 60 + 8
}

// The attribute store outlives a single test, so it is emptied on both sides of each one;
// otherwise a key set here would change what later tests load.
class ScannerBkgStore : public ::testing::Test {
 protected:
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }
};

TEST_F(ScannerBkgStore, ContourNeedsEdgeCleanupAndGammaMustBeWhole) {
  scanner_bkg_detect_settings s;
  // The keys go into the job bag while the settings are loaded through an image bag, so these
  // checks also cover the lookup from a side to its job.
  put_attribute_int(kJobBag, "CSBkgDet.Do_Contour.Bool", kAttributeValue, 1);
  ASSERT_EQ(CSBkgDet::Rql_LoadSettings(kFrontImageBag, &s), 0);
  EXPECT_EQ(s.Do_Contour, 0);
  put_attribute_int(kJobBag, "EdgeCleanup.enable", kAttributeValue, 1);
  ASSERT_EQ(CSBkgDet::Rql_LoadSettings(kBackImageBag, &s), 0);
  EXPECT_EQ(s.Do_Contour, 1);
  // A table one byte short or one byte long must be ignored without failing the load. s is reused
  // between rounds, so at 257 the loader also has to take back the has_gamma it set at 256.
  for (const int32_t size : {255, 256, 257}) {
    std::vector<uint8_t> table(static_cast<size_t>(size), 7);
    put_attribute_buffer(kJobBag, "Gamma.lut", kAttributeValue, table.data(), size);
    scanner_bkg_fill_settings f;
    ASSERT_EQ(CSBkgFil::Rql_LoadSettings(kFrontImageBag, &f), 0);
    EXPECT_EQ(f.has_gamma, size == 256 ? 1 : 0) << size;
    ASSERT_EQ(CSBkgDet::Rql_LoadSettings(kFrontImageBag, &s), 0);
    EXPECT_EQ(s.has_gamma, size == 256 ? 1 : 0) << size;
  }
}

// A 4 x 2 mask whose left column is set.
image_record left_column_mask() {
  image_record mask;
  init_image_record(&mask);
  alloc_image(&mask, 1, 1, 4, 2, 100, 100, 0, 1);
  // The highest bit of a byte is the leftmost pixel, so 0x80 marks x = 0 alone. The caller frees
  // the returned mask.
  for (int32_t y = 0; y < 2; ++y) mask.rows[y][0] = 0x80;
  return mask;
}

TEST(ScannerBkgFill, FillColoursByTypeAndFormat) {
  // expected is in the byte order of the pixel: blue, green, red. Gray cases compare the first
  // entry only.
  struct fill_case {
    int32_t type;
    int32_t bits;
    bool gamma;
    uint8_t expected[3];
  };
  const fill_case cases[] = {
      {1, 24, false, {255, 255, 255}}, {2, 24, false, {0, 0, 0}},    {3, 24, false, {30, 20, 10}},
      {3, 24, true, {225, 235, 245}},  {3, 8, true, {195, 195, 195}}, {4, 24, true, {3, 2, 1}},
      {4, 8, false, {4, 4, 4}},
  };
  image_record mask = left_column_mask();
  for (const fill_case& c : cases) {
    scanner_bkg_fill_settings s;
    s.Fill_Type = c.type;
    s.page_red = 10, s.page_green = 20, s.page_blue = 30, s.page_gray = 60;
    s.fill_red = 1, s.fill_green = 2, s.fill_blue = 3, s.fill_gray = 4;
    s.has_gamma = c.gamma ? 1 : 0;
    // The inverted table makes a mapped colour easy to tell from a raw one: page blue 30 becomes
    // 225 and page gray 60 becomes 195. The type 4 case with gamma expects the fill colour
    // unmapped.
    for (int v = 0; v < 256; ++v) s.gamma[v] = static_cast<uint8_t>(255 - v);
    image_record image;
    init_image_record(&image);
    alloc_image(&image, c.bits, c.bits / 8, 4, 2, 100, 100, 0, 0);
    // 128 is not among the expected colours, so a pixel the fill skipped cannot pass for a painted
    // one.
    fill_image(&image, 128);
    ASSERT_EQ(fill_scanner_background(s, mask, &image), 0);
    for (int k = 0; k < c.bits / 8; ++k) EXPECT_EQ(image.rows[1][k], c.expected[k]) << c.type << " " << k;
    EXPECT_EQ(image.rows[1][c.bits / 8], 128);  // unmasked
    free_image_record(&image);
  }
  free_image_record(&mask);
}

TEST(ScannerBkgFill, BitonalPagesTurnWhiteWhateverTheTypeAndBadImagesAreRefused) {
  image_record mask = left_column_mask();
  image_record page;
  init_image_record(&page);
  alloc_image(&page, 1, 1, 4, 2, 100, 100, 0, 1);  // all black
  scanner_bkg_fill_settings s;
  s.Fill_Type = 2;
  ASSERT_EQ(fill_scanner_background(s, mask, &page), 0);
  // A set bit is white: the masked pixel turns to 1 although type 2 asks for black, and the other
  // three stay 0. The page is four pixels wide, so the low half of the byte is padding and is left
  // out.
  EXPECT_EQ(page.rows[0][0] & 0xF0, 0x80);
  struct bad_case {
    int32_t dpi, width, cut, code;
  };
  for (const bad_case& c : {bad_case{0, 4, 0, -3}, bad_case{100, 0, 0, -4}, bad_case{100, 40, 0, -5}}) {
    // The copy shares its pixels with page, so only page is freed. The 40 pixel wide copy claims
    // more than was allocated and must be refused before any pixel is touched.
    image_record bad = page;
    bad.x_dpi = c.dpi;
    bad.width = c.width;
    EXPECT_EQ(fill_scanner_background(s, mask, &bad), c.code);
  }
  free_image_record(&page);
  free_image_record(&mask);
}

// ---------------------------------------------------------------- pages

constexpr uint8_t kPaper = 235, kText = 60;

// A gray page on a black backing: deskew wedges at two corners, a torn
// lower right corner, text lines inside, a dark bar inside the page that
// touches the image's left border. truth marks the backing.
struct wedge_page {
  image_record image{};
  std::vector<uint8_t> truth;
  int32_t width = 850, height = 1100;
  // The fixed seed gives the same page on each run, so a failing pixel can be found again.
  wedge_page() {
    init_image_record(&image);
    alloc_image(&image, 8, 1, width, height, 100, 100, 0, 0);
    truth.assign(static_cast<size_t>(width) * height, 0);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> backing(10, 25);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        // 40 rows deep at x = 0, 20 at x = 150 and gone from x = 300 on.
        const bool wedge_tl = y < 40 - x * 40 / 300;              // deskew wedge along the top
        // 30 pixels wide at the top row, 15 at y = 450 and gone from y = 900 down.
        const bool wedge_bl = x < 30 - y * 30 / 900;              // along the left
        // A triangle cut off at 199 pixels in each direction; y % 17 moves its slanted edge by up
        // to 16 pixels from row to row.
        const bool torn_corner = x > width - 200  // torn, ragged
                                  && y > height - 200 && (width - x) + (height - y) < 230 + (y % 17);
        const bool bkg = wedge_tl || wedge_bl || torn_corner;
        uint8_t v = kPaper;
        // Backing takes precedence over text and bar. At y = 500 the left wedge covers x below 14,
        // so the bar starts right beside the backing there.
        if (bkg) v = static_cast<uint8_t>(backing(rng));
        else if (y % 40 >= 20 && y % 40 < 26 && x > 100 && x < 750 && (x / 9) % 5 != 0) v = kText;
        else if (y >= 500 && y < 520 && x < 120) v = 40;  // dark bar touching the border
        image.rows[y][x] = v;
        // truth is packed without row padding, so it is indexed by width, while the image is
        // reached through its row pointers.
        truth[static_cast<size_t>(y) * width + x] = bkg;
      }
  }
  // The page owns its pixels, so pass it by reference: a copy would free them a second time.
  ~wedge_page() { free_image_record(&image); }
};

std::string item(const std::string& key, const std::string& value) {
  return "_LoadSettingsFile_<PropertyName=\"" + key + "\" Value=\"" + value + "\">";
}

// Background statistics and page colour as the page detection stores them.
// The detection itself is switched off: its results would replace these
// (the backing wedges are thinner than the band it samples, so it finds no
// backing on these pages), and the detection is not what is tested here.
std::string statistics_items(int32_t num) {
  std::string text = item("CSkwDet.PageDetection.Bool", "0") +
                     item("CSkewDetect.Scanner_Bkg_Num.Int", std::to_string(num)) +
                     item("CSkewDetect.Scanner_Bkg_Bitdepth.Int", "8");
  // Min and max are the limits of the random backing in wedge_page. With many samples the range is
  // 10 - 8 = 2 to 25 + 8 = 33, which takes in all the backing but neither the bar at 40 nor the
  // text at 60.
  for (const char* channel : {"Blue", "Green", "Red"}) {
    text += item(std::string("CSkewDetect.") + channel + ".Min.Byte", "10");
    text += item(std::string("CSkewDetect.") + channel + ".Median.Byte", "17");
    text += item(std::string("CSkewDetect.") + channel + ".Max.Byte", "25");
  }
  for (const char* channel : {"Blue", "Green", "Red", "Gray"})
    text += item(std::string("CSkewDetect.Page_") + channel + ".Byte", std::to_string(kPaper));
  return text;
}

// Each run starts and shuts down the library itself. The images it returns stay valid after the
// shutdown, and the caller hands them back with release_page_prep_kit_image.
image_record run_fill(const std::string& operations, const image_record& front, const image_record* back,
                      image_record* back_out) {
  char messages[256] = {};
  image_record out{};
  init_page_prep_kit(nullptr);
  // A non-fatal check, so that the shutdown below still runs when the call fails.
  EXPECT_EQ(page_prep_kit(operations.c_str(), messages, sizeof messages, &front, &out, nullptr, back, back_out,
                          nullptr),
            0);
  shutdown_page_prep_kit();
  return out;
}

TEST(ScannerBkgPages, WedgesAndTornCornersArePaintedWithThePageColour) {
  wedge_page page;
  image_record out = run_fill("_DoScannerBkgFill_ " + statistics_items(500), page.image, nullptr, nullptr);
  ASSERT_EQ(out.width, page.width);
  int64_t missed = 0, inside_changed = 0;
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      // The fill colour equals the paper, so the value alone proves nothing; the source pixel must
      // also have been something else. Backing is at most 25 and always meets that.
      const bool painted = out.rows[y][x] == kPaper && page.image.rows[y][x] != kPaper;
      const bool is_bkg = page.truth[static_cast<size_t>(y) * page.width + x] != 0;
      if (is_bkg && !painted) ++missed;
      if (is_bkg) continue;
      // The mask reaches one pixel past the backing, and the mask builder
      // always takes the outermost two pixels of the image.
      bool near = x < 2 || y < 2 || x >= page.width - 2 || y >= page.height - 2;
      for (int32_t dy = -1; dy <= 1 && !near; ++dy)
        for (int32_t dx = -1; dx <= 1 && !near; ++dx) {
          const int32_t u = x + dx, v = y + dy;
          near = u >= 0 && v >= 0 && u < page.width && v < page.height &&
                 page.truth[static_cast<size_t>(v) * page.width + u] != 0;
        }
      // Counts text, bar or paper altered more than one pixel away from the backing, such as a bar
      // pixel going from 40 to 235.
      if (out.rows[y][x] != page.image.rows[y][x] && !near) ++inside_changed;
    }
  EXPECT_EQ(missed, 0);
  EXPECT_EQ(inside_changed, 0);
  release_page_prep_kit_image(&out);
}

TEST(ScannerBkgPages, NoStatisticsNoMask) {
  // Without background samples the dark bar at the border stays.
  wedge_page page;
  image_record out = run_fill("_DoScannerBkgFill_", page.image, nullptr, nullptr);
  // Row 510 runs through the middle of the bar. The wedge is 13 pixels wide there, so starting at
  // x = 30 keeps well clear of it.
  for (int32_t x = 30; x < 120; ++x) EXPECT_EQ(out.rows[510][x], 40) << x;
  EXPECT_EQ(out.rows[5][5], page.image.rows[5][5]);
  release_page_prep_kit_image(&out);
}

TEST(ScannerBkgPages, BitonalFrontLeavesBothSidesWithoutMask) {
  wedge_page page;
  image_record bitonal;
  init_image_record(&bitonal);
  // 128 lies between the paper at 235 and everything dark on the page, the text at 60 being the
  // lightest of it.
  ASSERT_EQ(threshold_to_bitonal(page.image, &bitonal, 128), 0);
  // Both sides come out as they do without the fill.
  image_record plain_back{}, filled_back{};
  // The two runs differ only in the fill operation, so any differing byte comes from the fill.
  image_record plain = run_fill(statistics_items(500), bitonal, &page.image, &plain_back);
  image_record filled = run_fill("_DoScannerBkgFill_ " + statistics_items(500), bitonal, &page.image, &filled_back);
  // Height and row length are settled first because the comparison below takes its byte count from
  // the plain image.
  ASSERT_EQ(filled_back.height, plain_back.height);
  ASSERT_EQ(filled_back.bytes_per_row, plain_back.bytes_per_row);
  EXPECT_EQ(std::memcmp(filled_back.pixels, plain_back.pixels,
                        static_cast<size_t>(plain_back.bytes_per_row) * static_cast<size_t>(plain_back.height)),
            0);
  EXPECT_EQ(std::memcmp(filled.pixels, plain.pixels,
                        static_cast<size_t>(plain.bytes_per_row) * static_cast<size_t>(plain.height)),
            0);
  for (image_record* r : {&plain, &filled, &plain_back, &filled_back}) release_page_prep_kit_image(r);
  free_image_record(&bitonal);
}

TEST(ScannerBkgPages, BinarisedPageHasItsBackingWhite) {
  wedge_page page;
  // Type 2 would paint a gray page black, so white corners show that the rule for 1-bit pages
  // decided the colour.
  image_record out = run_fill("_DoScannerBkgFill_ _DoBinarization_ " + statistics_items(500) +
                                  item("CSBkgFil.Fill_Type.Int", "2"),
                              page.image, nullptr, nullptr);
  ASSERT_EQ(out.bits_per_pixel, 1);
  // Picks the bit of pixel x, counted from the high end of its byte: x = 5 is byte 0 shifted right
  // by 2.
  auto white = [&](int32_t x, int32_t y) { return (out.rows[y][x / 8] >> (7 - x % 8)) & 1; };
  EXPECT_EQ(white(5, 5), 1);
  // This point is 5 + 5 = 10 from the lower right corner, well inside the torn area, while (5, 5)
  // lies in the top wedge.
  EXPECT_EQ(white(page.width - 5, page.height - 5), 1);
  release_page_prep_kit_image(&out);
}

}  // namespace
