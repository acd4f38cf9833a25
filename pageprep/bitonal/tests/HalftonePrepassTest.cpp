// The halftone pre-pass: the block texture count, the refinement of the
// mask and where the copy is smoothed.
#include "pageprep/HalftonePrepass.h"

#include <gtest/gtest.h>

#include "BitonalTestPages.h"
#include "pageprep/ImageRecord.h"

namespace {

using namespace bitonal_test;

uint8_t checker(int32_t x, int32_t y) { return ((x + y) % 2) ? 255 : 0; }

struct Masks {
  Page strong, weak;
  explicit Masks(const image_record& page)
      : strong(1, (page.width + 7) / 8, (page.height + 7) / 8, 0, page.x_dpi / 8),
        weak(1, (page.width + 7) / 8, (page.height + 7) / 8, 0, page.x_dpi / 8) {}
};

TEST(HalftonePrepass, CheckerboardBlockIsStrong) {
  // 16 x 16: exactly one block is examined (one more row and column must
  // follow it), with 28 + 28 rising transitions.
  Page page(8, 16, 16, 0);
  paint(*page, [](int32_t x, int32_t y, int32_t) { return checker(x, y); });
  Masks m(*page);
  detect_halftone_blocks(*page, m.strong.get(), m.weak.get());
  EXPECT_FALSE(white_at(*m.strong, 0, 0));
  EXPECT_FALSE(white_at(*m.weak, 0, 0));
  EXPECT_TRUE(white_at(*m.strong, 1, 0));
  EXPECT_TRUE(white_at(*m.strong, 0, 1));
  EXPECT_TRUE(white_at(*m.strong, 1, 1));
}

TEST(HalftonePrepass, TransitionCountsDecideStrongAndWeak) {
  // Vertical stripes of width 2 in a block: 3 rising pairs per row (8 rows)
  // and none vertically: 24, weak only. Stripes of width 1 in alternate
  // rows: 4 per striped row and 4 rises per column: 16 + 28 ...
  struct Case {
    int32_t period;  // horizontal stripes period in pixels
    bool strong, weak;
  };
  for (const Case c : {Case{2, true, true}, Case{4, false, true}, Case{8, false, false}}) {
    Page page(8, 24, 24, 0);
    paint(*page, [&](int32_t x, int32_t y, int32_t) -> uint8_t {
      return ((x % c.period) >= c.period / 2) != ((y % c.period) >= c.period / 2) ? 220 : 30;
    });
    Masks m(*page);
    detect_halftone_blocks(*page, m.strong.get(), m.weak.get());
    EXPECT_EQ(!white_at(*m.strong, 0, 0), c.strong) << c.period;
    EXPECT_EQ(!white_at(*m.weak, 0, 0), c.weak) << c.period;
  }
}

TEST(HalftonePrepass, ColourBlockCountsAnyRisingChannel) {
  Page page(24, 16, 16, 128);
  paint(*page, [](int32_t x, int32_t y, int32_t k) -> uint8_t { return k == 2 ? checker(x, y) : 128; });
  Masks m(*page);
  detect_halftone_blocks(*page, m.strong.get(), m.weak.get());
  EXPECT_FALSE(white_at(*m.strong, 0, 0));
}

TEST(HalftonePrepass, SmallOrFlatPagesStayUnchanged) {
  struct Case {
    int32_t w, h;
    bool flat;
  };
  for (const Case c : {Case{8, 200, false}, Case{200, 8, false}, Case{120, 120, true}}) {
    Page page(8, c.w, c.h, 90);
    if (!c.flat) paint(*page, [](int32_t x, int32_t y, int32_t) { return checker(x, y); });
    Page copy(8, c.w, c.h, 0);
    ASSERT_EQ(0, copy_image_pixels(*page, copy.get()));
    ASSERT_EQ(0, smooth_halftone_areas(*page, copy.get()));
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) ASSERT_EQ(sample(*copy, x, y), sample(*page, x, y)) << x << "," << y;
  }
}

// A page of 300 dpi with a screened box (1-pixel checker) of `box` pixels.
void paint_box(image_record& page, int32_t x0, int32_t y0, int32_t box) {
  paint(page, [&](int32_t x, int32_t y, int32_t k) -> uint8_t {
    const bool inside = x >= x0 && x < x0 + box && y >= y0 && y < y0 + box;
    return inside ? checker(x, y) : static_cast<uint8_t>(k == 0 ? 250 : 240);
  });
}

TEST(HalftonePrepass, LargeScreenedAreaIsSmoothedInsideOnly) {
  for (int32_t bits : {8, 24}) {
    Page page(bits, 400, 400, 0);
    paint_box(*page, 96, 96, 200);
    image_record dup;
    init_image_record(&dup);
    ASSERT_EQ(0, clone_image(*page, &dup));
    ASSERT_EQ(0, smooth_halftone_areas(*page, &dup));
    // Inside the box, away from its edges: the checker's mean.
    EXPECT_NEAR(sample(dup, 200, 200), 127, 1) << bits;
    EXPECT_NEAR(sample(dup, 201, 250), 127, 1) << bits;
    // Paper well outside stays.
    EXPECT_EQ(sample(dup, 20, 20), 250);
    EXPECT_EQ(sample(dup, 380, 200), 250);
    // The first and last rows and columns are never smoothed.
    for (int32_t i = 0; i < 400; ++i) {
      ASSERT_EQ(sample(dup, i, 0), sample(*page, i, 0));
      ASSERT_EQ(sample(dup, 0, i), sample(*page, 0, i));
    }
    free_image_record(&dup);
  }
}

TEST(HalftonePrepass, IsolatedStrongBlocksAreDropped) {
  // A screened patch of 3 x 3 blocks: strong, but not more than 3 blocks,
  // so it brings in nothing.
  Page page(8, 400, 400, 0);
  paint_box(*page, 200, 200, 24);
  Masks m(*page);
  detect_halftone_blocks(*page, m.strong.get(), m.weak.get());
  EXPECT_FALSE(white_at(*m.strong, 26, 26));
  ASSERT_EQ(0, refine_halftone_mask(m.strong.get(), *m.weak));
  EXPECT_EQ(black_count(*m.strong), 0);
}

}  // namespace
