// The roads of the pageprep switches for scans on a light and on a dark
// backing, and the content deskew on a paper-white surround, on real pages.
//
// The pages are strips of two Debian documentation manuals rendered grey at
// 150 dpi with pdftoppm (16 grey levels; data/glpk_strip_150dpi.png: glpk-doc
// 5.0, glpk.pdf page 20; data/gnuplot_strip_150dpi.png: gnuplot-doc 5.4,
// gnuplot.pdf page 40). Each is turned here by a known angle (bilinear) and
// laid on a backing with a little noise, then processed with the operations
// text the switch stands for. A road keeps its result when the angle found
// is within kAngleTolerance of the turn, the result is as large as the road
// promises (the whole turned scan, or the sheet), and the straightened ink
// spans what the page's ink spans: a line cut off at an edge makes the span
// shorter, a line written twice longer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "OperationsCheck.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/PageImages.h"
#include "pageprep/PagePrepKit.h"

namespace {

using pageprep_tool::free_record;
using pageprep_tool::new_record;
using pageprep_tool::PageList;

constexpr double kAngleTolerance = 0.15;  // degrees
constexpr int32_t kMargin = 45;           // pixels of backing around the sheet (0.3 inch)
constexpr int32_t kInk = 128;
// The straightened ink's span against the page's: the bitonal cut and the
// resampling move the outermost strokes by a pixel or two.
constexpr int32_t kSpanSlack = 6;
constexpr const char* kWarning = "no dark backing found: page kept whole";

std::string data_page(const char* name) { return std::string(PAGEPREP_TEST_DATA) + "/" + name; }

struct Span {
  int32_t width = 0, height = 0;
};

int32_t level_at(const image_record& image, int32_t x, int32_t y) {
  if (image.bits_per_pixel == 1) return (image.rows[y][x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
  return image.rows[y][static_cast<int64_t>(x) * image.samples_per_pixel];
}

// The extent of the ink (levels below kInk), ignoring the outermost rows
// and columns a rotation may leave dark.
Span ink_span(const image_record& image) {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (int32_t y = 2; y < image.height - 2; ++y) {
    for (int32_t x = 2; x < image.width - 2; ++x) {
      if (level_at(image, x, y) >= kInk) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  return x1 < 0 ? Span{} : Span{x1 - x0 + 1, y1 - y0 + 1};
}

// The grey page turned counter-clockwise (as shown) by `degrees` about its
// centre and laid on a backing of `backing` (255: a surround as white as
// the paper) with noise of +-2 levels.
image_record scan_of(const image_record& page, double degrees, int32_t backing, int32_t margin) {
  const double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
  const int32_t w = page.width, h = page.height;
  const int32_t turned_w = static_cast<int32_t>(std::ceil(w * c + h * std::fabs(s)));
  const int32_t turned_h = static_cast<int32_t>(std::ceil(h * c + w * std::fabs(s)));
  const int32_t W = turned_w + 2 * margin, H = turned_h + 2 * margin;
  image_record scan{};
  EXPECT_TRUE(new_record(W, H, 8, 1, &scan));
  scan.x_dpi = scan.y_dpi = page.x_dpi;
  uint32_t noise = 12345;
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      const double dx = x - W / 2.0, dy = y - H / 2.0;
      // Inverse of a counter-clockwise turn with y pointing down.
      const double u = c * dx - s * dy + w / 2.0, v = s * dx + c * dy + h / 2.0;
      double level = backing;
      if (u >= 0 && v >= 0 && u <= w - 1 && v <= h - 1) {
        const int32_t i = std::min(static_cast<int32_t>(u), w - 2), j = std::min(static_cast<int32_t>(v), h - 2);
        const double fx = u - i, fy = v - j;
        level = (1 - fy) * ((1 - fx) * page.rows[j][i] + fx * page.rows[j][i + 1]) +
                fy * ((1 - fx) * page.rows[j + 1][i] + fx * page.rows[j + 1][i + 1]);
      }
      noise = noise * 1103515245u + 12345u;
      const int32_t jitter = static_cast<int32_t>((noise >> 16) % 5) - 2;
      scan.rows[y][x] = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(std::lround(level)) + jitter, 0, 255));
    }
  }
  return scan;
}

// What a road's result must hold: the whole turned scan, the sheet, or
// only every line (a road that trims uniform filler, or cuts to a sheet's
// edge only where it is plain).
enum class Holds { kWholeScan, kSheet, kLines };

struct RoadCase {
  const char* name;
  const char* page;
  const char* option;  // a switch, or an operations text
  double turn;         // degrees, counter-clockwise as shown
  int32_t backing;     // level around the sheet
  int32_t margin;      // pixels of backing
  Holds holds;
  bool warned;
  int32_t bits;  // of the result
};

class BackingRoads : public testing::TestWithParam<RoadCase> {};

TEST_P(BackingRoads, KeepAnAngleTheSizeAndEveryLine) {
  const RoadCase& road = GetParam();
  PageList pages;
  std::string error;
  ASSERT_TRUE(pageprep_tool::read_pages(data_page(road.page), &pages, &error)) << error;
  ASSERT_EQ(pages[0].bits_per_pixel, 8);
  const Span page_span = ink_span(pages[0]);
  image_record scan = scan_of(pages[0], road.turn, road.backing, road.margin);

  ASSERT_EQ(init_page_prep_kit(nullptr), 0);
  std::string operations = pageprep_tool::switch_operations(road.option);
  if (operations.empty()) operations = road.option;
  char messages[2048] = "";
  image_record out{};
  ASSERT_EQ(
      page_prep_kit(operations.c_str(), messages, sizeof messages, &scan, &out, nullptr, nullptr, nullptr, nullptr), 0)
      << messages;
  double angle = 0.0;
  get_attribute_double(kFrontSideBag, "CSkwDet.Angle.Double", kAttributeValue, &angle);

  // The library turns by minus the angle it reports.
  EXPECT_NEAR(angle, -road.turn, kAngleTolerance);
  EXPECT_EQ(out.bits_per_pixel, road.bits);
  EXPECT_EQ(std::string(messages).find(kWarning) != std::string::npos, road.warned) << messages;
  if (road.holds == Holds::kWholeScan) {
    const double a = std::fabs(road.turn) * 3.14159265358979323846 / 180.0;
    EXPECT_GE(out.width, static_cast<int32_t>(scan.width * std::cos(a)));
    EXPECT_GE(out.height, static_cast<int32_t>(scan.height * std::cos(a)));
  } else if (road.holds == Holds::kSheet) {
    EXPECT_NEAR(out.width, pages[0].width, 0.02 * pages[0].width);
    EXPECT_NEAR(out.height, pages[0].height, 0.02 * pages[0].height);
  }
  const Span out_span = ink_span(out);
  EXPECT_NEAR(out_span.width, page_span.width, kSpanSlack);
  EXPECT_NEAR(out_span.height, page_span.height, kSpanSlack);

  release_page_prep_kit_image(&out);
  free_record(&scan);
  shutdown_page_prep_kit();
}

INSTANTIATE_TEST_SUITE_P(RealPages, BackingRoads,
                         testing::Values(  // The strip's top and bottom edges run through its print:
                                           // there the sheet's edge is not plain, nor its cut.
                             RoadCase{"LightBacking", "glpk_strip_150dpi.png", "--light-backing", 1.8, 238, kMargin,
                                      Holds::kLines, false, 1},
                             RoadCase{"LightBackingCutToTheSheet", "gnuplot_strip_150dpi.png", "--light-backing", -2.6,
                                      228, kMargin, Holds::kSheet, false, 1},
                             RoadCase{"DarkRoadOnLightBacking", "gnuplot_strip_150dpi.png", "--dark-backing", 1.2, 246,
                                      kMargin, Holds::kWholeScan, true, 1},
                             RoadCase{"DarkRoadOnDarkBacking", "glpk_strip_150dpi.png", "--dark-backing", -1.6, 30,
                                      kMargin, Holds::kSheet, false, 1},
                             RoadCase{"TextLinesOnWhite", "glpk_strip_150dpi.png", "--deskew-text", 2.3, 255, kMargin,
                                      Holds::kWholeScan, false, 8},
                             RoadCase{"TextLinesOnWhiteOtherWay", "gnuplot_strip_150dpi.png", "--deskew-text", -0.7,
                                      255, kMargin, Holds::kWholeScan, false, 8},
                             // The content angle alone, with the page search run: the
                             // search's tetragon (the block of print) must not warp it.
                             RoadCase{"ContentAngleAfterTheSearch", "glpk_strip_150dpi.png", "_DoSkewCorrectionAlt_",
                                      2.3, 255, kMargin, Holds::kLines, false, 8}),
                         [](const testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

}  // namespace
