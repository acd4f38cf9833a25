// Colour detection: threshold scaling, decision and output format tables,
// the cluster classification, the clustering of flat pages, the analysis on
// synthetic pages (large colour share, dark text with fringes, coloured
// paper on the black-white line, empty and low-resolution pages) and the
// module through the attribute store.
#include "pageprep/ColourDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pageprep/ColourPageQuad.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ColourClassify.h"
#include "pageprep/ColourClusters.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"

namespace {

struct Page {
  image_record r;
  Page(int32_t w, int32_t h, uint8_t c0, uint8_t c1, uint8_t c2, int32_t dpi = 300) {
    init_image_record(&r);
    alloc_image(&r, 24, 3, w, h, dpi, dpi, 0, 0);
    fill(0, 0, w, h, c0, c1, c2);
  }
  ~Page() { free_image_record(&r); }
  void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c0, uint8_t c1, uint8_t c2) {
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        uint8_t* p = r.rows[y] + 3 * x;
        p[0] = c0, p[1] = c1, p[2] = c2;
      }
  }
  page_quad quad() const { return whole_page_quad(r.width, r.height); }
};

color_cluster_stats cluster(double l2, double l1, double l0) {
  color_cluster_stats c{};
  c.level2 = l2, c.level1 = l1, c.level0 = l0;
  set_cluster_luminance(&c);
  return c;
}

TEST(ColourDetection, AggressivenessScaling) {
  const struct {
    int32_t a;
    double small, large;
  } cases[] = {{0, 6.6 + 128 * 13.5 / 127, 25 + 128 * 45.0 / 127}, {128, 6.6, 25.0}, {255, 1.1, 10.0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(scale_color_threshold(6.6, c.a, -5.5 / 127, 13.5 / 127), c.small, 1e-9) << c.a;
    EXPECT_NEAR(scale_color_threshold(25.0, c.a, -15.0 / 127, 45.0 / 127), c.large, 1e-9) << c.a;
  }
  EXPECT_NEAR(scale_color_threshold(6.6, 0, 0, 13.5 / 127), 20.21, 0.01);
  EXPECT_NEAR(scale_color_threshold(25.0, 0, 0, 45.0 / 127), 70.35, 0.01);
  EXPECT_EQ(scale_color_threshold(6.6, 255, -1.0, 0), 1.0);
}

TEST(ColourDetection, DecisionTable) {
  const struct {
    double score;
    int32_t coloured_bg, drop_bg, small_on, content, confidence;
  } cases[] = {
      {0.0, 1, 0, 1, 3, 100},    // coloured background decides alone
      {0.0, 1, 1, 1, 1, 100},    // ... unless dropped: the score decides
      {9999, 0, 0, 1, 3, 100},   // one large colour cluster
      {25.0, 0, 0, 0, 1, 0},     // equal to the large threshold: not exceeded
      {30.0, 0, 0, 0, 3, 20},    // large exceeded: (30 - 25) x 100 / 25
      {10.0, 0, 0, 1, 3, 51},    // small exceeded only: 3.4 x 100 / 6.6
      {60.0, 0, 0, 1, 3, 100},   // both: the greater confidence
      {5.0, 0, 0, 1, 1, 24},     // neither: the smaller of 24.2 and 80
  };
  for (const auto& c : cases) {
    color_detect_settings s = default_color_detect_settings();
    s.drop_colour_background = c.drop_bg;
    s.small_objects = c.small_on;
    color_detect_results r{};
    r.score = c.score;
    r.coloured_background = c.coloured_bg;
    decide_color_content(s, &r);
    EXPECT_EQ(r.content, c.content) << c.score;
    EXPECT_EQ(r.content_confidence, c.confidence) << c.score;
  }
}

TEST(ColourDetection, OutputFormatByChoice) {
  const struct {
    int32_t choice, content, format;
  } cases[] = {{1, 3, 1}, {1, 1, 3}, {2, 1, 1}, {2, 3, 1}, {0, 3, 3}, {3, 3, 3}, {3, 1, 3}};
  for (const auto& c : cases) EXPECT_EQ(color_output_format(c.choice, c.content), c.format) << c.choice;
}

TEST(ColourDetection, ClassifyClusterColour) {
  const color_tolerances t{16, 64, 32};
  const struct {
    color_cluster_stats c;
    color_tolerances t;
    int32_t cls;
  } cases[] = {
      {cluster(225, 225, 225), t, kClassBright},
      {cluster(224, 225, 225), t, kClassGrey},
      {cluster(63, 63, 63), t, kClassDark},
      {cluster(79, 79, 79), {16, 80, 32}, kClassDark},
      {cluster(79, 79, 79), t, kClassGrey},
      {cluster(128, 128, 128), t, kClassGrey},
      {cluster(255, 15, 15), t, kClassColour},
      {cluster(15, 15, 255), t, kClassColour},
  };
  for (const auto& c : cases) {
    color_cluster_stats probe = c.c;
    int32_t confidence = -1;
    EXPECT_EQ(classify_cluster_color(&probe, c.t, &confidence), c.cls) << c.c.level2 << " " << c.c.level0;
    if (c.cls != kClassColour) EXPECT_EQ(probe.excess, 0.0);
    else EXPECT_GT(probe.excess, 0.0);
    EXPECT_GE(confidence, 0);
    EXPECT_LE(confidence, 100);
  }
  // A pastel of luminance 200 and spread 20: under T = 16 the limit is
  // 32 - 8 x 200 / 256 = 25.75 (grey by spread); under T = 8 it is 16 and
  // the chroma (16.33) against tc = 8 makes it a colour.
  color_cluster_stats pastel{};
  pastel.level2 = 220, pastel.level1 = 200, pastel.level0 = 200;
  pastel.luminance = 200, pastel.spread = 20;
  int32_t confidence = -1;
  EXPECT_EQ(classify_cluster_color(&pastel, t, &confidence), kClassGrey);
  EXPECT_EQ(confidence, 0);
  EXPECT_EQ(classify_cluster_color(&pastel, {8, 64, 32}, &confidence), kClassColour);
  EXPECT_NEAR(pastel.excess, std::sqrt(800.0 / 3) - 8, 1e-9);
}

TEST(ColourDetection, PlaneOfColinearColoursIsRefused) {
  color_plane plane{};
  EXPECT_EQ(build_color_plane(cluster(128, 128, 128), cluster(64, 64, 64), cluster(224, 224, 224), &plane), -1);
  ASSERT_EQ(build_color_plane(cluster(230, 200, 150), cluster(64, 64, 64), cluster(224, 224, 224), &plane), 0);
  color_cluster_stats same = cluster(230, 200, 150);
  EXPECT_EQ(cluster_off_plane_excess({16, 64, 32}, cluster(64, 64, 64), &same, plane), 0);
  color_cluster_stats blue = cluster(40, 60, 230);
  EXPECT_EQ(cluster_off_plane_excess({16, 64, 32}, cluster(64, 64, 64), &blue, plane), 1);
  EXPECT_GT(blue.excess, 0);
}

TEST(ColourDetection, TriangleDistanceSides) {
  EXPECT_EQ(triangle_distance(10, 5, 5, 5, 1), 0.0);
  EXPECT_NEAR(triangle_distance(10, 5, 5, 5, -2), 1.15 * 2, 1e-12);
  EXPECT_NEAR(point_segment_distance(0, 0, 0, 0, 3, 4), 5.0, 1e-12);
  EXPECT_NEAR(point_segment_distance(0, 0, 10, 0, 5, 3), 3.0, 1e-12);
  EXPECT_NEAR(point_segment_distance(0, 0, 10, 0, 13, 4), 5.0, 1e-12);
}

TEST(ColourClusters, FlatPageIsOneClusterAtTheTopOfItsCell) {
  Page page(40, 30, 200, 100, 50);
  std::vector<int32_t> left(30, 0), right(30, 40), histogram(kColorCells, 0), labels(kColorCells);
  std::vector<uint8_t> mask(40 * 30, 0);
  std::vector<color_cluster_stats> table(129);
  int64_t sampled = 0;
  int32_t largest = -1, n = 0;
  ASSERT_EQ(build_color_clusters(page.r, 0, 128, 2, left.data(), right.data(), mask.data(), &sampled, &largest,
                                 table.data(), histogram.data(), labels.data(), &n),
            0);
  EXPECT_EQ(sampled, 1200);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(largest, 2);
  EXPECT_EQ(table[2].level0, 207);
  EXPECT_EQ(table[2].level1, 103);
  EXPECT_EQ(table[2].level2, 55);
  EXPECT_EQ(table[2].count, 1200);
  // A limit equal to the first label forms no cluster.
  std::fill(histogram.begin(), histogram.end(), 0);
  ASSERT_EQ(build_color_clusters(page.r, 1, 2, 2, left.data(), right.data(), mask.data(), &sampled, &largest,
                                 table.data(), histogram.data(), labels.data(), &n),
            0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(largest, 0);
}

TEST(ColourClusters, HalfDarkestAndEdgeMask) {
  Page page(4, 2, 10, 10, 10);  // equal brightness everywhere: bottom right wins
  page.r.rows[1][9] = 10, page.r.rows[1][10] = 10, page.r.rows[1][11] = 11;
  page.r.rows[1][11] = 10;
  page.r.rows[1][9] = 1, page.r.rows[1][10] = 10, page.r.rows[1][11] = 10;  // darker in channel 0 only
  Page half(2, 1, 0, 0, 0);
  int32_t left[1] = {0}, right[1] = {2};
  reduce_half_darkest(page.r, left, right, &half.r);
  EXPECT_EQ(half.r.rows[0][3], 1);
  // A dark vertical line on white: the white beside it is masked, the line
  // itself is not.
  Page line(9, 5, 255, 255, 255);
  line.fill(4, 0, 5, 5, 0, 0, 0);
  std::vector<int32_t> l(5, 0), r(5, 9);
  std::vector<uint8_t> mask(45, 0);
  mark_edge_bright_pixels(line.r, l.data(), r.data(), 48, mask.data());
  EXPECT_EQ(mask[2 * 9 + 3], 1);
  EXPECT_EQ(mask[2 * 9 + 5], 1);
  EXPECT_EQ(mask[2 * 9 + 4], 0);
  EXPECT_EQ(mask[2 * 9 + 1], 0);
}

// Sparse edges of every strength around the threshold, on rows long enough
// for runs of edge-free pixels to be skipped: the mask equals a pixel by
// pixel evaluation (the brighter side of each edge to a left or lower
// neighbour is marked, the mask's border cleared).
std::vector<uint8_t> edge_mask_by_pixel(const image_record& page, const std::vector<int32_t>& l,
                                        const std::vector<int32_t>& r, int32_t strength) {
  const int32_t w = page.width, h = page.height;
  std::vector<uint8_t> want(size_t(w) * h, 0);
  for (int32_t y = 0; y + 1 < h; ++y)
    for (int32_t x = std::max(l[y] + 1, 1); x < std::min(r[y] - 1, w - 1); ++x) {
      const uint8_t* p = page.rows[y] + 3 * x;
      const int32_t nx[4] = {x - 1, x - 1, x, x + 1}, ny[4] = {y, y + 1, y + 1, y + 1};
      for (int32_t k = 0; k < 4; ++k) {
        const uint8_t* n = page.rows[ny[k]] + 3 * nx[k];
        bool edge = false;
        for (int32_t c = 0; c < 3; ++c) edge = edge || std::abs(p[c] - n[c]) >= strength;
        if (!edge) continue;
        if (pixel_brightness(p) > pixel_brightness(n))
          want[size_t(y) * w + x] = 1;
        else
          want[size_t(ny[k]) * w + nx[k]] = 1;
      }
    }
  // The border of the mask is cleared.
  for (int32_t y = 0; y < h; ++y) want[size_t(y) * w] = want[size_t(y) * w + w - 1] = 0;
  for (int32_t x = 0; x < w; ++x) want[x] = want[size_t(h - 1) * w + x] = 0;
  return want;
}

// Sparse edges of every strength around the threshold, and one dark pixel
// at every column, on rows long enough for runs of edge-free pixels to be
// skipped: the mask equals a pixel by pixel evaluation (the brighter side
// of each edge to a left or lower neighbour is marked).
TEST(ColourClusters, EdgeMaskMatchesAPixelByPixelEvaluation) {
  const int32_t w = 61, h = 7;
  Page page(w, h, 200, 190, 180);
  uint32_t seed = 7;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 16) % 9 != 0) continue;
      page.r.rows[y][3 * x + (seed >> 8) % 3] = static_cast<uint8_t>(200 - 40 + (seed >> 20) % 20 - 10 + 4 * (x % 5));
    }
  std::vector<int32_t> l(h), r(h);
  for (int32_t y = 0; y < h; ++y) l[y] = y % 3, r[y] = w - y % 4;
  for (int32_t strength : {0, 1, 40, 48, 57, 300}) {
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    mark_edge_bright_pixels(page.r, l.data(), r.data(), strength, mask.data());
    ASSERT_EQ(mask, edge_mask_by_pixel(page.r, l, r, strength)) << "strength " << strength;
  }
  const std::vector<int32_t> full_left(h, 0), full_right(h, w);
  for (int32_t column = 0; column < w; ++column) {
    Page dot(w, h, 200, 190, 180);
    dot.fill(column, 3, column + 1, 4, 200, 120, 180);
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    mark_edge_bright_pixels(dot.r, full_left.data(), full_right.data(), 48, mask.data());
    ASSERT_EQ(mask, edge_mask_by_pixel(dot.r, full_left, full_right, 48)) << "column " << column;
  }
}

color_detect_results analyse(const Page& page, color_detect_settings s = default_color_detect_settings()) {
  color_detect_results r{};
  EXPECT_EQ(detect_page_color(page.r, page.quad(), s, &r), 0);
  return r;
}

TEST(ColourDetection, LargeColourShare) {
  // 600 x 600 at 300 dpi: the analysed area is the working 300 x 300 less a
  // 37-pixel margin, 226 x 226. A red block covers 16 % or 15 % of it.
  const struct {
    int32_t side;  // in working pixels
    bool decided;
  } cases[] = {{91, true}, {86, false}};
  for (const auto& c : cases) {
    Page page(600, 600, 255, 255, 255);
    const int32_t x0 = 2 * 40;
    page.fill(x0, x0, x0 + 2 * c.side, x0 + 2 * c.side, 30, 30, 220);
    const color_detect_results r = analyse(page);
    EXPECT_EQ(r.score == kLargeColourScore, c.decided) << c.side;
    EXPECT_EQ(r.content, 3);
    EXPECT_EQ(r.background_found, 1);
  }
}

TEST(ColourDetection, BlackTextWithFringesIsNoColour) {
  Page page(1200, 1200, 245, 245, 245);
  for (int32_t y = 200; y < 1000; y += 40)
    for (int32_t x = 200; x < 1000; x += 12) {
      page.fill(x, y, x + 6, y + 20, 20, 20, 20);
      page.fill(x + 6, y, x + 7, y + 20, 40, 40, 200);  // a one-pixel red fringe
      page.fill(x - 1, y, x, y + 20, 200, 60, 40);      // a blue fringe on the other side
    }
  const color_detect_results r = analyse(page);
  EXPECT_EQ(r.content, 1) << r.score;
  EXPECT_LT(r.score, 6.6);
}

TEST(ColourDetection, SmallColourLogoIsColour) {
  Page page(1200, 1200, 245, 245, 245);
  page.fill(500, 500, 620, 620, 20, 160, 20);  // about 1.7 % of the page
  const color_detect_results r = analyse(page);
  EXPECT_EQ(r.content, 3) << r.score;
}

TEST(ColourDetection, DegeneratePagesReportNoColour) {
  {
    Page tiny(100, 100, 30, 30, 220);  // margin empties it
    const color_detect_results r = analyse(tiny);
    EXPECT_EQ(r.content, 1);
    EXPECT_EQ(r.score, 0.0);
  }
  {
    Page low(100, 100, 30, 30, 220, 19);  // blocks of no pixels
    const color_detect_results r = analyse(low);
    EXPECT_EQ(r.content, 1);
    EXPECT_EQ(r.score, 0.0);
  }
  {
    Page grey(60, 60, 0, 0, 0);
    grey.r.bits_per_pixel = 8;
    const color_detect_results r = analyse(grey);
    EXPECT_EQ(r.content, 1);
    EXPECT_EQ(r.content_confidence, 100);
  }
  Page bad(60, 60, 0, 0, 0);
  color_detect_results r{};
  image_record broken = bad.r;
  broken.x_dpi = 0;
  EXPECT_EQ(analyze_color_content(broken, bad.quad(), default_color_detect_settings(), &r), -3);
  broken = bad.r;
  broken.bytes_per_row = 10;
  EXPECT_EQ(analyze_color_content(broken, bad.quad(), default_color_detect_settings(), &r), -5);
}

TEST(ColourDetection, ColouredPaperOnTheGreyLineStillAnalysed) {
  // With a black point and a white point taken from the page and a grey
  // background that is classified coloured only by a zero tolerance, the
  // three lie on one line; the analysis goes on.
  Page page(600, 600, 150, 150, 150);
  page.fill(100, 100, 500, 140, 250, 250, 250);
  page.fill(100, 200, 500, 240, 10, 10, 10);
  color_detect_settings s = default_color_detect_settings();
  s.channel_diff_tolerance = -200;
  s.brightness_tolerance = 40;
  color_detect_results r{};
  EXPECT_EQ(detect_page_color(page.r, page.quad(), s, &r), 0);
  EXPECT_EQ(r.coloured_background, 1);
}

struct DetectionStore : ::testing::Test {
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }
};

TEST_F(DetectionStore, ModuleSavesResultsAndSetsTheOutputFormat) {
  const struct {
    bool colour;
    int32_t input_format, choice, output;
    bool saved;
  } cases[] = {{true, 1, 1, 1, true}, {false, 1, 1, 3, true}, {false, 1, 2, 1, true}, {true, 2, 1, -1, false}};
  for (const auto& c : cases) {
    clear_attribute_store();
    Page page(1200, 1200, 245, 245, 245);
    if (c.colour) page.fill(300, 300, 700, 700, 20, 20, 230);
    ASSERT_EQ(put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1), 0);
    put_attribute_int(kJobBag, "ColorDetect.Enable", kAttributeValue, 1);
    put_attribute_int(kJobBag, "input_image_color_format", kAttributeValue, c.input_format);
    put_attribute_int(kJobBag, "ColorDetect.ColorSelection.Choice", kAttributeValue, c.choice);
    ASSERT_EQ(put_image_attribute(kFrontImageBag, kImageKey, &page.r), 0);
    init_image_record(&page.r);  // the store owns the pixels now
    EXPECT_EQ(CColrDet::Rql_ProcessProc(kJobBag), 0);
    int32_t content = -1, format = -1;
    const int32_t found = get_attribute_int(kFrontImageBag, "CColrDet.ColorContent.Int", kAttributeValue, &content);
    EXPECT_EQ(found == kAttributeFound, c.saved);
    if (!c.saved) continue;
    EXPECT_EQ(content, c.colour ? 3 : 1);
    get_attribute_int(kFrontImageBag, "output_image_color_format", kAttributeValue, &format);
    EXPECT_EQ(format, c.output);
  }
}

TEST_F(DetectionStore, EnableRule) {
  const struct {
    int32_t on, input, output, analyze, enabled;
  } cases[] = {{0, 1, 1, 0, 0}, {1, 1, 1, 0, 1}, {1, 2, 1, 0, 0}, {1, 1, 3, 1, 0}, {1, 1, 3, 0, 1}};
  for (const auto& c : cases) {
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
    put_attribute_int(kJobBag, "ColorDetect.Enable", kAttributeValue, c.on);
    put_attribute_int(kJobBag, "input_image_color_format", kAttributeValue, c.input);
    put_attribute_int(kJobBag, "output_image_color_format", kAttributeValue, c.output);
    put_attribute_int(kJobBag, "Nivra.Analyze.Color.Enable", kAttributeValue, c.analyze);
    int32_t enabled = -1;
    EXPECT_EQ(CColrDet::GetRqlEnableFromAttributeStore(kJobBag, &enabled), 0);
    EXPECT_EQ(enabled, c.enabled);
  }
}

TEST_F(DetectionStore, JpegPairAndSaveRefusesTheJobBag) {
  put_attribute_int(kJobBag, "CColrDet.JpegImageFormat", kAttributeValue, 1);
  put_attribute_int(kJobBag, "CColrDet.Non_Jpeg_Rad.Int", kAttributeValue, 9);
  color_detect_settings s{};
  ASSERT_EQ(CColrDet::Rql_LoadSettings(kFrontImageBag, &s), 0);
  EXPECT_EQ(s.dark_threshold, 80);
  EXPECT_EQ(s.rejection_radius, 5);
  EXPECT_EQ(CColrDet::Rql_SaveResults(kJobBag, color_detect_results{}), -108);
}

}  // namespace
