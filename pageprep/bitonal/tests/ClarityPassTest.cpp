// The clarity pass: the contrast refinement, the histograms, the whitening
// outside the page, and the pass inside the edge pass (clean, speckled and
// text-free pages; contrasts out of range).
#include <gtest/gtest.h>

#include <algorithm>

#include "BitonalTestPages.h"
#include "pageprep/ClarityPass.h"
#include "pageprep/EdgePass.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/MixedPageStages.h"
#include "pageprep/OrientationSettings.h"

namespace {

using namespace bitonal_test;

TEST(RefineContrastForSpecks, RaisesWhileTheTextAllows) {
  int32_t text[256], specks[256];
  for (int32_t v = 0; v < 256; ++v) {
    text[v] = v <= 200 ? 0 : 100;
    specks[v] = v < 50 ? 50 : 100;
  }
  EXPECT_EQ(refine_contrast_for_specks(text, specks, 10, 20), 50);
  // At 255 nothing can be raised, whatever the histograms.
  EXPECT_EQ(refine_contrast_for_specks(text, specks, 10, 255), 255);
  for (int32_t v = 0; v < 256; ++v) specks[v] = v;
  EXPECT_EQ(refine_contrast_for_specks(text, specks, 0, 255), 255);
  // Contrasts outside 0..255 are held before they index the tables.
  EXPECT_EQ(refine_contrast_for_specks(text, specks, 10, 1000), 255);
  EXPECT_GE(refine_contrast_for_specks(text, specks, 10, -40), 0);
  // The next level would lose too much text and the walk runs past t0:
  // the contrast stays.
  for (int32_t v = 0; v < 256; ++v) text[v] = v < 30 ? 0 : 60;
  for (int32_t v = 0; v < 256; ++v) specks[v] = 100;
  EXPECT_EQ(refine_contrast_for_specks(text, specks, 5, 29), 29);
}

TEST(CumulativePercentHistogram, PercentagesOrZero) {
  int32_t h[256] = {};
  h[0] = 1;
  h[10] = 3;
  cumulative_percent_histogram(h);
  EXPECT_EQ(h[0], 25);
  EXPECT_EQ(h[9], 25);
  EXPECT_EQ(h[10], 100);
  EXPECT_EQ(h[255], 100);
  int32_t empty[256] = {};
  cumulative_percent_histogram(empty);
  EXPECT_TRUE(std::all_of(empty, empty + 256, [](int32_t v) { return v == 0; }));
}

TEST(MaskBrighteningHistogram, LargestRiseAroundEachMaskedPixel) {
  Page grey(8, 64, 64, 200);
  set_sample(*grey, 30, 30, 0, 150);
  set_sample(*grey, 33, 27, 0, 230);  // within the 7 x 7 square: 80
  Page mask(1, 64, 64);
  set_white(*mask, 30, 30, false);
  int32_t h[256];
  mask_brightening_histogram(*grey, *mask, whole_image_quad(64, 64), 1, h);
  EXPECT_EQ(h[79], 0);
  EXPECT_EQ(h[80], 100);
  // A pixel outside the sampled band (three rows from the top) is not seen.
  Page edge_mask(1, 64, 64);
  set_white(*edge_mask, 30, 1, false);
  mask_brightening_histogram(*grey, *edge_mask, whole_image_quad(64, 64), 1, h);
  EXPECT_EQ(h[255], 0);
}

TEST(WhitenOutsideQuad, WholeBytesOutsideThePage) {
  // Narrower than 16 pixels: every row is whitened from byte 0.
  Page narrow(1, 15, 6, 0);
  whiten_outside_quad(narrow.get(), whole_image_quad(15, 6));
  EXPECT_EQ(black_count(*narrow), 0);
  // 64 wide, the page spanning columns 20..43 and rows 2..5.
  Page page(1, 64, 8, 0);
  page_quad quad = whole_image_quad(64, 8);
  quad.tl = quad.lms_tl = {20.0, 2.0};
  quad.tr = quad.lms_tr = {43.0, 2.0};
  quad.bl = quad.lms_bl = {20.0, 5.0};
  quad.br = quad.lms_br = {43.0, 5.0};
  whiten_outside_quad(page.get(), quad);
  for (int32_t y = 0; y < 8; ++y) {
    int32_t black = 0;
    for (int32_t x = 0; x < 64; ++x) black += !white_at(*page, x, y);
    // Inside: only byte 3 (columns 24..31) stays; 43 / 8 - 1 = 4 is whitened.
    EXPECT_EQ(black, y >= 2 && y <= 5 ? 8 : 0) << y;
  }
}

// A grey page of dark text bars, with faint dots of `dot` scattered between
// them.
void speckled_page(Page* grey, uint8_t dot) {
  paint(**grey, [dot](int32_t x, int32_t y, int32_t) -> uint8_t {
    if ((y % 40) >= 12 && (y % 40) < 30 && (x % 18) >= 3 && (x % 18) < 14) return 40;
    const bool gap = (y % 40) >= 33 || (y % 40) < 9;
    if (gap && x % 4 == 1 && y % 4 == 1 && (x * 131 + y * 71) % 7 == 0) return dot;
    return 215;
  });
}

struct EdgePass {
  int32_t result = 0, contrast = -1, limit = 0;
  Page cls{8, 1, 1}, rule{1, 1, 1};
  image_record threshold{};
  uint8_t* grey_pixels = nullptr;
  EdgePass(const EdgePass&) = delete;
  EdgePass& operator=(const EdgePass&) = delete;
  ~EdgePass() {
    if (threshold.pixels != grey_pixels) free_image_record(&threshold);  // smoothed: a grey of its own
  }
  EdgePass(const image_record& grey, int32_t clarity, int32_t start_contrast = -1) : grey_pixels(grey.pixels) {
    init_image_record(&threshold);
    free_image_record(cls.get());
    free_image_record(rule.get());
    bitonal_settings s = default_bitonal_settings();
    s.adv_clarity = clarity;
    contrast = start_contrast;
    result = build_class_image(s, default_orientation_settings(), grey, whole_image_quad(grey.width, grey.height),
                               nullptr, nullptr, &contrast, &limit, cls.get(), rule.get(), &threshold);
  }
};

TEST(ClarityPass, CleanPagesKeepTheFirstRun) {
  Page grey(8, 480, 400, 0, 200);
  speckled_page(&grey, 215);  // no dots
  EdgePass plain(*grey, 0), clear(*grey, 1);
  ASSERT_EQ(clear.result, 0);
  EXPECT_EQ(clear.contrast, plain.contrast);
  EXPECT_EQ(clear.limit, plain.limit);
  EXPECT_EQ(black_count(*clear.rule), black_count(*plain.rule));
}

TEST(ClarityPass, PageWithoutTextKeepsItsContrast) {
  // Only dots: the text mask is empty, so nothing says what text a higher
  // contrast would lose.
  Page grey(8, 480, 400, 215, 200);
  paint(*grey, [](int32_t x, int32_t y, int32_t) -> uint8_t { return (y % 6 == 3 && x % 7 == 3) ? 170 : 215; });
  EdgePass plain(*grey, 0), clear(*grey, 1);
  ASSERT_EQ(clear.result, 0);
  EXPECT_EQ(clear.contrast, plain.contrast);
  EXPECT_EQ(clear.limit, plain.limit);
}

TEST(ClarityPass, RunsOnlyForAnAutomaticContrast) {
  Page grey(8, 480, 400, 0, 200);
  speckled_page(&grey, 175);
  EdgePass fixed_plain(*grey, 0, 100), fixed_clear(*grey, 1, 100);
  EXPECT_EQ(fixed_clear.contrast, 100);
  EXPECT_EQ(fixed_clear.limit, fixed_plain.limit);
  EXPECT_EQ(black_count(*fixed_clear.rule), black_count(*fixed_plain.rule));
  // Automatic: the dots raise the contrast, and the rerun drops dots.
  EdgePass plain(*grey, 0), clear(*grey, 1);
  ASSERT_EQ(clear.result, 0);
  EXPECT_GT(clear.contrast, plain.contrast);
  EXPECT_GT(clear.limit, plain.limit);
  EXPECT_LT(black_count(*clear.rule), black_count(*plain.rule));
}

TEST(ClarityPass, ContrastCellsOutOfRangeAreHeld) {
  Page grey(8, 200, 160, 0, 200);
  speckled_page(&grey, 175);
  bitonal_settings s = default_bitonal_settings();
  s.adv_clarity = 1;
  s.max_allowed_contrast = 900;
  s.step = 0;
  Page cls(8, 200, 160);
  for (int32_t start : {-500, 300, 100000}) {
    // A first result with the dots in it, so that the pass refines.
    Page rule(1, 1, 1);
    free_image_record(rule.get());
    ASSERT_EQ(threshold_to_bitonal(*grey, rule.get(), 200), 0);
    ASSERT_GT(black_count(*rule), 0);
    int32_t contrast = start, limit = 0;
    const int32_t r = run_clarity_pass(s, default_orientation_settings(), *grey, whole_image_quad(200, 160), nullptr,
                                       nullptr, rule.get(), grey.get(), cls.get(), &contrast, &limit);
    EXPECT_EQ(r, 0);
    EXPECT_GE(contrast, 0);
    EXPECT_LE(contrast, 255);
  }
}

}  // namespace
