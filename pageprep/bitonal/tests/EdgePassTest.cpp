// The edge pass: the contrast scales, the automatic contrast of a flat
// page at each level, the bright-level compression, the difference
// histogram and the class image.
#include "pageprep/EdgePass.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "BitonalTestPages.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"

namespace {

using namespace bitonal_test;

// Limits fall as contrast rises, from 4095 at 0 to 0 at 255. Inputs beyond either end give the
// end's limit: -9 gives 4095 and 400 gives 0.
TEST(EdgePass, EdgeLimitFromContrast) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 4095},  {20, 900},  {21, 897}, {128, 550}, {129, 546},
                                               {200, 238}, {255, 0},   {-9, 4095}, {400, 0},  {220, 152}};
  for (auto [contrast, limit] : cases) EXPECT_EQ(edge_limit_from_contrast(contrast), limit) << contrast;
}

TEST(EdgePass, ScaleAutoContrast) {
  // The scale runs backwards: a small measured value becomes a high contrast. Neighbouring values
  // can share a result, as 64 and 65 both give 31, and -3 and 999 are held to the ends.
  const std::pair<int32_t, int32_t> cases[] = {{0, 255},  {10, 220}, {64, 31}, {65, 31}, {128, 15},
                                               {129, 15}, {255, 0},  {-3, 255}, {999, 0}};
  for (auto [value, scaled] : cases) EXPECT_EQ(scale_auto_contrast(value), scaled) << value;
  // The two scales chained, as the automatic contrast uses them: 10 scales to 220, and 220 has the
  // limit 152.
  EXPECT_EQ(edge_limit_from_contrast(scale_auto_contrast(10)), 152);
  EXPECT_EQ(edge_limit_from_contrast(scale_auto_contrast(100)), 894);
}

// The attribute store outlives the call, so it is emptied first to keep an earlier level out; a
// test that uses this clears it again at its end. The load is checked with EXPECT because ASSERT
// cannot be used in a function that returns a value.
bitonal_settings settings_at_level(int32_t level) {
  clear_attribute_store();
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  put_attribute_int(kJobBag, "CBinarize.Contrast_Slider_Pos.Int", kAttributeValue, level);
  put_attribute_int(kJobBag, "intelligent_contrast_enabled", kAttributeValue, 1);
  bitonal_settings s{};
  EXPECT_EQ(0, CBinarize::Rql_LoadSettings(kJobBag, &s, -1, -1, -1, -1, -1, -1));
  return s;
}

struct EdgeOutputs {
  image_record cls{}, rule{}, threshold{};
  // Set this only when smoothing is on. Without smoothing the threshold record shares its pixels
  // with the grey page, and freeing it here would release pixels that belong to that page.
  bool owns_threshold = false;
  EdgeOutputs() {
    init_image_record(&cls);
    init_image_record(&rule);
    init_image_record(&threshold);
  }
  ~EdgeOutputs() {
    free_image_record(&cls);
    free_image_record(&rule);
    if (owns_threshold) free_image_record(&threshold);
  }
};

TEST(EdgePass, AutomaticContrastOfAFlatPageAtEachLevel) {
  const std::pair<int32_t, int32_t> cases[] = {{1, 10}, {2, 13}, {3, 16}, {4, 24}, {5, 32}};
  for (auto [level, expected] : cases) {
    const bitonal_settings s = settings_at_level(level);
    Page grey(8, 120, 90, 170);
    EdgeOutputs out;
    // Decided before the ASSERT below, which leaves the test at once on failure and runs the
    // destructor with whatever is set here.
    out.owns_threshold = s.smooth_image == 1;
    // A contrast of -1 asks for the automatic one, which is written back to this variable.
    int32_t contrast = -1, limit = 0;
    ASSERT_EQ(0, build_class_image(s, default_orientation_settings(), *grey, whole_image_quad(120, 90), nullptr,
                                   nullptr, &contrast, &limit, &out.cls, &out.rule, &out.threshold));
    EXPECT_EQ(contrast, expected) << level;
    // The contrast comes back unscaled, while the limit is taken from its scaled form: level 1
    // returns 10, which scales to 220 and gives 152.
    EXPECT_EQ(limit, edge_limit_from_contrast(scale_auto_contrast(expected)));
  }
  clear_attribute_store();
}

TEST(EdgePass, FixedContrastAndTheClassImage) {
  bitonal_settings s = default_bitonal_settings();
  s.smooth_image = 0;
  // Paper 200 with black bars and a mid-grey box: edges on both sides of
  // every bar.
  Page grey(8, 64, 40, 200);
  paint(*grey, [](int32_t x, int32_t y, int32_t) -> uint8_t {
    if (x % 12 < 3 && y > 5 && y < 34) return 20;
    if (x > 40 && y > 20) return 120;
    return 200;
  });
  EdgeOutputs out;
  int32_t contrast = 128, limit = 0;
  ASSERT_EQ(0, build_class_image(s, default_orientation_settings(), *grey, whole_image_quad(64, 40), nullptr, nullptr,
                                 &contrast, &limit, &out.cls, &out.rule, &out.threshold));
  EXPECT_EQ(contrast, 128);
  // A fixed contrast goes straight to the limit without the automatic scale: 128 gives 550.
  EXPECT_EQ(limit, 550);
  EXPECT_EQ(out.threshold.pixels, grey->pixels) << "no smoothing: the grey itself is thresholded";
  int32_t edges = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const uint8_t v = out.cls.rows[y][x];
      // The top and bottom three rows hold no class, here rows 0 to 2 and 37 to 39.
      if (y < 3 || y >= 37) {
        EXPECT_EQ(v, 0) << x << "," << y;
        continue;
      }
      ASSERT_TRUE(v == 0 || v == 0x80 || v == 0xFF) << int(v);
      if (v == 0) continue;
      ++edges;
      // The class image and the bitonal image must agree on each edge pixel: 0x80 where the bit is
      // black, 0xFF where it is white.
      EXPECT_EQ(v == 0x80, !white_at(out.rule, x, y)) << x << "," << y;
    }
  // Guards against an image without edges, which would pass the loop above with nothing compared.
  EXPECT_GT(edges, 100);
  // The bars' pixels on an edge are black, the paper's white.
  EXPECT_EQ(out.cls.rows[20][12], 0x80);
  // The bar covers columns 12 to 14, so column 16 is paper close enough to it to count as an edge.
  EXPECT_EQ(out.cls.rows[20][16], 0xFF);
  EXPECT_EQ(out.cls.rows[20][1], 0) << "the first three columns are never edge pixels";
}

TEST(EdgePass, SmoothedThresholdGreyIsItsOwnImage) {
  bitonal_settings s = default_bitonal_settings();
  s.smooth_image = 1;
  Page grey(8, 32, 32, 200);
  // A single black dot on flat paper shows the filter's weights: 4 of 16 at the dot itself, which
  // becomes 150, and 2 of 16 for the pixel beside it, which becomes 175.
  set_sample(*grey, 10, 10, 0, 0);
  EdgeOutputs out;
  out.owns_threshold = true;
  int32_t contrast = 100, limit = 0;
  ASSERT_EQ(0, build_class_image(s, default_orientation_settings(), *grey, whole_image_quad(32, 32), nullptr, nullptr,
                                 &contrast, &limit, &out.cls, &out.rule, &out.threshold));
  EXPECT_NE(out.threshold.pixels, grey->pixels);
  EXPECT_EQ(sample(out.threshold, 10, 10), (16 * 200 - 4 * 200) / 16);
  EXPECT_EQ(sample(out.threshold, 11, 10), (16 * 200 - 2 * 200) / 16);
}

TEST(EdgePass, CompressBrightLevels) {
  Page grey(8, 256, 1, 0);
  // One row with level x in column x, so reading column v afterwards gives the new value of level
  // v.
  paint(*grey, [](int32_t x, int32_t, int32_t) { return static_cast<uint8_t>(x); });
  compress_bright_levels(grey.get(), 255);
  for (int32_t v = 0; v < 256; ++v) {
    // Two straight pieces meet at 244, which maps to 220. Below it 243 gives 219 by integer
    // division; above it 250 gives 220 + 210 / 11 = 239, and 255 stays 255.
    const int32_t expected = v < 244 ? v * 220 / 244 : 220 + 35 * (v - 244) / 11;
    ASSERT_EQ(sample(*grey, v, 0), expected) << v;
  }
  EXPECT_EQ(sample(*grey, 243, 0), 219);
  EXPECT_EQ(sample(*grey, 244, 0), 220);
  Page low(8, 256, 1, 0);
  paint(*low, [](int32_t x, int32_t, int32_t) { return static_cast<uint8_t>(x); });
  compress_bright_levels(low.get(), 64);
  for (int32_t v = 0; v < 256; ++v) ASSERT_EQ(sample(*low, v, 0), v);
}

TEST(EdgePass, OversaturatedPageIsCompressedOnlyWithASpike) {
  bitonal_settings s = default_bitonal_settings();
  s.smooth_image = 0;
  struct Case {
    uint8_t paper;
    int32_t darken;
    uint8_t after;
  };
  // Paper at 255 dominates: compressed to 255 stays, 200 -> 180; paper 60 is
  // too dark to compress; the switch off keeps everything.
  for (const Case c : {Case{255, 1, 255}, Case{255, 0, 255}, Case{60, 1, 60}}) {
    s.darken_oversaturated = c.darken;
    Page grey(8, 48, 48, c.paper);
    // The paper cannot show whether compression ran, since 255 maps to itself. This one pixel
    // does: it becomes 180 if compressed and stays 200 if not.
    set_sample(*grey, 20, 20, 0, 200);
    EdgeOutputs out;
    int32_t contrast = 128, limit = 0;
    ASSERT_EQ(0, build_class_image(s, default_orientation_settings(), *grey, whole_image_quad(48, 48), nullptr,
                                   nullptr, &contrast, &limit, &out.cls, &out.rule, &out.threshold));
    // Read from the input page, because the pass compresses the grey in place.
    EXPECT_EQ(sample(*grey, 0, 0), c.after);
    const bool compressed = c.paper == 255 && c.darken == 1;
    EXPECT_EQ(sample(*grey, 20, 20), compressed ? 200 * 220 / 244 : 200);
  }
}

TEST(EdgePass, LocalDifferenceHistogramAgainstAReference) {
  Page grey(8, 41, 37, 0);
  std::srand(7);
  paint(*grey, [](int32_t, int32_t, int32_t) { return static_cast<uint8_t>(std::rand() % 256); });
  page_quad quad = whole_image_quad(41, 37);
  for (int32_t step : {1, 3, 5}) {
    // Left unset on purpose: the function has to clear all 256 counts itself, or the comparison
    // fails.
    int32_t got[256];
    local_difference_histogram(*grey, quad, nullptr, nullptr, step, got);
    int32_t want[256] = {};
    // Rows up to the quad's bottom (36) less 3, columns up to its right
    // side (40) less 3.
    for (int32_t y = 0; y < 36 - 3; y += step)
      for (int32_t x = 0; x < 40 - 3; x += step)
        for (int32_t d = 1; d <= 3; ++d) {
          // The step thins out the sampled pixels but not the distances, which stay 1 to 3 to the
          // right and downwards. At step 3 there are 11 rows of 13 samples with 6 differences
          // each, 858 in all.
          ++want[std::abs(sample(*grey, x, y) - sample(*grey, x + d, y))];
          ++want[std::abs(sample(*grey, x, y) - sample(*grey, x, y + d))];
        }
    for (int32_t d = 0; d < 256; ++d) ASSERT_EQ(got[d], want[d]) << step << " " << d;
  }
}

TEST(EdgePass, PictureMaskEverywhereTakesNoSample) {
  bitonal_settings s = default_bitonal_settings();
  s.smooth_image = 0;
  Page grey(8, 64, 64, 255);
  paint(*grey, [](int32_t x, int32_t y, int32_t) { return static_cast<uint8_t>((x * 7 + y * 13) % 256); });
  // Black bits mark pictures, so this mask covers the whole page. The grey varies strongly, so a
  // contrast taken from it by mistake could show.
  Page pictures(1, 64, 64, 0x00);
  int32_t histogram[256];
  uint8_t brightest = 77;
  sampled_grey_histogram(*grey, whole_image_quad(64, 64), pictures.get(), nullptr, 3, histogram, &brightest);
  // With no pixel sampled the caller's value is left as it was.
  EXPECT_EQ(brightest, 77);
  EdgeOutputs out;
  int32_t contrast = -1, limit = 0;
  ASSERT_EQ(0, build_class_image(s, default_orientation_settings(), *grey, whole_image_quad(64, 64), pictures.get(),
                                 nullptr, &contrast, &limit, &out.cls, &out.rule, &out.threshold));
  EXPECT_EQ(contrast, 13) << "the lower bound of level 3";
}

}  // namespace
