// The automatic brightness: the histogram smoothing, the cut without
// samples, from the flat histogram alone, with edges on both sides, with
// the masks, and the 64-bit penalty.
#include "pageprep/AutoBrightness.h"

#include <gtest/gtest.h>

#include "BitonalTestPages.h"

namespace {

using namespace bitonal_test;

TEST(AutoBrightness, SmoothHistogram) {
  const int32_t source[7] = {0, 0, 0, 7, 0, 0, 0};
  int32_t out[7];
  smooth_histogram(source, out, 7, 1);
  const int32_t expected[7] = {0, 0, 2, 2, 2, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  const int32_t ends[5] = {9, 1, 1, 1, 9};
  smooth_histogram(ends, out, 5, 3);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(out[1], (1 + 9 + 1 + 1) / 3);
  EXPECT_EQ(out[2], (2 + 9 + 1 + 1 + 1 + 9) / 5);
  EXPECT_EQ(out[4], 9);
}

struct Images {
  Page grey;
  Page cls;
  Images(int32_t w, int32_t h, uint8_t paper) : grey(8, w, h, paper), cls(8, w, h, 0) {}
};

TEST(AutoBrightness, NoSampleGivesTheMiddleOfTheRange) {
  Images page(64, 64, 180);
  page_quad outside = whole_image_quad(64, 64);
  for (quad_point* p : {&outside.tl, &outside.tr, &outside.bl, &outside.br}) p->y += 500;
  const bitonal_settings s = default_bitonal_settings();
  int32_t brightness = -1, picture = 255;
  ASSERT_EQ(0, estimate_auto_brightness(s, outside, *page.grey, *page.cls, nullptr, nullptr, &brightness, &picture));
  EXPECT_EQ(brightness, 112);
  EXPECT_EQ(picture, 255) << "no picture mask: left as preset";
  // A picture mask without picture pixels: every sample in the page set,
  // the picture cut from no sample at all.
  Page no_pictures(1, 64, 64, 0xFF);
  ASSERT_EQ(0, estimate_auto_brightness(s, whole_image_quad(64, 64), *page.grey, *page.cls, no_pictures.get(), nullptr,
                                        &brightness, &picture));
  EXPECT_EQ(picture, 112);
}

TEST(AutoBrightness, FlatHistogramAloneChoosesTheFirstEmptyPlateau) {
  // Paper at 220, ink at 40, no edge pixels: the smoothed flat histogram is
  // 0 from 25 to 36 (40 reaches down to 37), so the cut is 25 + 11 / 2.
  Images page(200, 200, 220);
  paint(*page.grey, [](int32_t x, int32_t, int32_t) -> uint8_t { return x % 5 == 0 ? 40 : 220; });
  int32_t brightness = -1, picture = 255;
  ASSERT_EQ(0, estimate_auto_brightness(default_bitonal_settings(), whole_image_quad(200, 200), *page.grey, *page.cls,
                                        nullptr, nullptr, &brightness, &picture));
  EXPECT_EQ(brightness, 30);
  bitonal_settings s = default_bitonal_settings();
  s.min_auto_brightness = 60;
  ASSERT_EQ(0, estimate_auto_brightness(s, whole_image_quad(200, 200), *page.grey, *page.cls, nullptr, nullptr,
                                        &brightness, &picture));
  EXPECT_EQ(brightness, 60 + (200 - 60) / 2) << "nothing between the two levels in range: all scores 0";
}

TEST(AutoBrightness, EdgeSidesPullTheCutBetweenThem) {
  // Strokes: edge pixels made black over grey 90 with plain neighbours at
  // 100, edge pixels left white over 200 with plain neighbours at 150. A
  // cut above 100 makes the dark side's neighbours black (no penalty), a
  // cut at or below 150 keeps the bright side's white: the cut lies between.
  Images page(240, 240, 150);
  paint(*page.grey, [](int32_t x, int32_t, int32_t) -> uint8_t {
    const int32_t m = x % 16;
    return m == 4 ? 90 : m == 5 ? 100 : m == 10 ? 200 : 150;
  });
  paint(*page.cls, [](int32_t x, int32_t y, int32_t) -> uint8_t {
    if (y < 3 || y >= 237) return 0;
    const int32_t m = x % 16;
    return m == 4 ? 0x80 : (m == 10 || m == 3) ? 0xFF : 0;
  });
  bitonal_settings s = default_bitonal_settings();
  s.step = 1;
  int32_t brightness = -1, picture = 255;
  ASSERT_EQ(0, estimate_auto_brightness(s, whole_image_quad(240, 240), *page.grey, *page.cls, nullptr, nullptr,
                                        &brightness, &picture));
  EXPECT_GT(brightness, 100);
  EXPECT_LE(brightness, 150 - 3) << "and clear of the crowded paper level";
}

TEST(AutoBrightness, FarBlackEdgesAddNothing) {
  // Black edge pixels with no white edge pixel within 3 pixels: the dark
  // side stays empty, so the result is that of the flat histogram alone.
  Images with(120, 120, 220), without(120, 120, 220);
  for (Images* page : {&with, &without})
    paint(*page->grey, [](int32_t x, int32_t, int32_t) -> uint8_t { return x % 9 == 0 ? 60 : 220; });
  paint(*with.cls, [](int32_t x, int32_t y, int32_t) -> uint8_t {
    return (y > 5 && y < 114 && x % 9 == 0) ? 0x80 : 0;
  });
  // The plain pixels next to the black edges sit at 230 (the dark side would
  // push the cut above 230 if it counted).
  paint(*with.grey, [](int32_t x, int32_t, int32_t) -> uint8_t { return x % 9 == 0 ? 60 : 230; });
  paint(*without.grey, [](int32_t x, int32_t, int32_t) -> uint8_t { return x % 9 == 0 ? 60 : 230; });
  int32_t a = -1, b = -1, picture = 255;
  bitonal_settings s = default_bitonal_settings();
  s.step = 1;
  ASSERT_EQ(0, estimate_auto_brightness(s, whole_image_quad(120, 120), *with.grey, *with.cls, nullptr, nullptr, &a,
                                        &picture));
  // Without the 0x80 pixels those samples would be flat ones at 60.
  ASSERT_EQ(0, estimate_auto_brightness(s, whole_image_quad(120, 120), *without.grey, *without.cls, nullptr, nullptr,
                                        &b, &picture));
  EXPECT_LT(a, 230);
  EXPECT_LT(b, 230);
}

TEST(AutoBrightness, BlackEdgesCountWithinThreePixelsOfAWhiteEdge) {
  // One white edge pixel at every bit position of its mask byte, one black
  // edge pixel at an offset from it, whose eight plain neighbours sit at
  // grey 100 on paper of 240. Counted, they push the cut above 100 (a cut
  // at or below would make them white); not counted, the cut stays in the
  // empty range below their flat samples.
  struct Offset {
    int32_t dx, dy;
    bool counted;
  };
  const Offset offsets[] = {{3, 0, true},   {-3, 0, true},  {0, 3, true},   {0, -3, true}, {3, -3, true},
                            {-3, 3, true},  {4, 0, false},  {-4, 0, false}, {0, 4, false}, {0, -4, false},
                            {4, 1, false},  {-1, -4, false}};
  for (int32_t bit = 0; bit < 8; ++bit)
    for (const Offset& o : offsets) {
      Images page(64, 64, 240);
      const int32_t wx = 24 + bit, wy = 30, bx = wx + o.dx, by = wy + o.dy;
      set_sample(*page.cls, wx, wy, 0, 0xFF);
      set_sample(*page.cls, bx, by, 0, 0x80);
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
          if (dx != 0 || dy != 0) set_sample(*page.grey, bx + dx, by + dy, 0, 100);
      bitonal_settings s = default_bitonal_settings();
      s.step = 1;
      int32_t brightness = -1, picture = 255;
      ASSERT_EQ(0, estimate_auto_brightness(s, whole_image_quad(64, 64), *page.grey, *page.cls, nullptr, nullptr,
                                            &brightness, &picture));
      if (o.counted) EXPECT_GT(brightness, 100) << bit << " " << o.dx << "," << o.dy;
      else EXPECT_LT(brightness, 100) << bit << " " << o.dx << "," << o.dy;
    }
}

TEST(AutoBrightness, ScannerBackgroundByteExcludesItsEightSamples) {
  // Dark samples only in columns 16..23; one marked background pixel in
  // their byte removes all of them, and the cut is the empty-page one.
  Images page(64, 64, 240);
  paint(*page.grey, [](int32_t x, int32_t, int32_t) -> uint8_t { return x >= 16 && x < 24 ? 30 : 240; });
  Page background(1, 64, 64, 0x00);
  for (int32_t y = 0; y < 64; ++y) set_white(*background, 21, y, true);
  bitonal_settings s = default_bitonal_settings();
  s.step = 1;
  int32_t with_mask = -1, without_mask = -1, picture = 255;
  ASSERT_EQ(0, estimate_auto_brightness(s, whole_image_quad(64, 64), *page.grey, *page.cls, nullptr, background.get(),
                                        &with_mask, &picture));
  ASSERT_EQ(0, estimate_auto_brightness(s, whole_image_quad(64, 64), *page.grey, *page.cls, nullptr, nullptr,
                                        &without_mask, &picture));
  EXPECT_EQ(with_mask, 25 + (200 - 25) / 2) << "only the paper at 240, outside the range";
  EXPECT_EQ(without_mask, 25 + (26 - 25) / 2) << "the ink at 30 reaches down to 27";
}

TEST(AutoBrightness, PenaltyIsSummedIn64Bits) {
  // A flat count of 4096 at every level in range except a dip at 150:
  // with a weight of 2^20 the scores reach 2^32, which wraps to 0 in 32
  // bits and would put the cut at the bottom of the range.
  bitonal_settings s = default_bitonal_settings();
  s.penalty_flat = 1 << 20;
  int64_t dark[256] = {}, bright[256] = {};
  int32_t flat[256] = {};
  for (int32_t v = 0; v < 256; ++v) flat[v] = v == 150 ? 1 : 4096;
  EXPECT_EQ(brightness_cut(s, dark, bright, flat), 150);
  s.penalty_flat = 1;  // small weights: the same cut as before widening
  EXPECT_EQ(brightness_cut(s, dark, bright, flat), 150);
}

}  // namespace
