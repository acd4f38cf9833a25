// The dithered rendering of picture areas: the tone curves, the error
// diffusion (against Pillow's Floyd-Steinberg conversion), the picture box
// and the reduction of each dither quality, and halftone output through the
// main path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BitonalTestPages.h"
#include "pageprep/BitonalPaths.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PictureDither.h"

namespace {

using namespace bitonal_test;

constexpr int32_t kPillowBlackShare[256] = {
#include "PillowDitherTone.inc"
};

// A 1-bit mask of the size, black inside the box (inclusive).
void paint_box(image_record& mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) set_white(mask, x, y, false);
}

double black_share(const image_record& bits, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int64_t black = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) black += !white_at(bits, x, y);
  return static_cast<double>(black) / ((x1 - x0 + 1) * (y1 - y0 + 1));
}

TEST(PictureToneTable, EveryEntryWithinTwoLevelsOfItsCurve) {
  for (int32_t k = 0; k < kToneRows; ++k)
    for (int32_t v = 0; v < 256; ++v) {
      const double curve = 255.0 * std::pow(v / 255.0, 1.0 + 0.08 * (100 - k));
      ASSERT_LE(std::fabs(picture_tone_table[k][v] - curve), 2.0) << "row " << k << " level " << v;
    }
  EXPECT_EQ(picture_tone_table[100][77], 77);
  EXPECT_EQ(picture_tone_table[0][100], 0);  // power 9 darkens 100 to black
}

TEST(AdjustPictureTone, LightnessAgainstNeutralPicksTheRow) {
  struct Case {
    int32_t lightness, neutral, level, expected;
  };
  const Case cases[] = {
      {50, 50, 100, 100},                                            // row 100: identity
      {20, 50, 100, picture_tone_table[70][100]},                    // darker: row 70
      {50, 36, 100, 255 - picture_tone_table[86][155]},              // the defaults: row 86 mirrored
      {-40, 50, 100, picture_tone_table[50][100]},                   // lightness held at 0
      {0, 500, 100, picture_tone_table[0][100]},                     // row held at 0
      {100, -500, 100, 255 - picture_tone_table[0][155]},
  };
  for (const Case& c : cases) {
    Page grey(8, 16, 4, static_cast<uint8_t>(c.level));
    const int32_t box[4] = {2, 1, 9, 2};
    adjust_picture_tone(c.lightness, c.neutral, grey.get(), box);
    EXPECT_EQ(sample(*grey, 2, 1), c.expected) << c.lightness << " / " << c.neutral;
    EXPECT_EQ(sample(*grey, 1, 1), c.level);   // outside the box
    EXPECT_EQ(sample(*grey, 10, 2), c.level);
  }
}

TEST(ErrorDiffusion, ToneOfEveryGreyLevelFollowsPillow) {
  double worst = 0.0;
  for (int32_t v = 0; v < 256; ++v) {
    Page grey(8, 128, 128, static_cast<uint8_t>(v));
    Page bits(1, 128, 128, 0);
    const int32_t box[4] = {0, 0, 127, 127};
    ASSERT_EQ(error_diffuse_region(*grey, bits.get(), box), 0);
    const double ours = black_share(*bits, 0, 0, 127, 127);
    worst = std::fmax(worst, std::fabs(ours - kPillowBlackShare[v] / 10000.0));
  }
  std::printf("largest difference of the black share from Pillow's: %.4f\n", worst);
  EXPECT_LE(worst, 0.03);
}

TEST(ErrorDiffusion, MidGreyIsAboutHalfBlackAndFormatsAreChecked) {
  Page grey(8, 64, 40, 128);
  Page bits(1, 64, 40, 0);
  const int32_t box[4] = {0, 0, 63, 39};
  ASSERT_EQ(error_diffuse_region(*grey, bits.get(), box), 0);
  EXPECT_NEAR(black_share(*bits, 0, 0, 63, 39), 0.5, 0.02);
  Page small(1, 32, 40);
  EXPECT_EQ(error_diffuse_region(*grey, small.get(), box), -9);
  EXPECT_EQ(error_diffuse_region(*bits, grey.get(), box), -9);
}

TEST(RenderPictureDither, MaskWithoutPictureGivesWhiteAndNoBox) {
  // The only black pixels lie among the last width mod 8 columns.
  Page work(8, 45, 20, 60);
  Page mask(1, 45, 20);
  paint_box(*mask, 41, 3, 44, 10);
  bitonal_settings s = default_bitonal_settings();
  Page out(1, 1, 1);
  free_image_record(out.get());
  int32_t box[4] = {7, 7, 7, 7};
  ASSERT_EQ(render_picture_dither(s, *work, *mask, out.get(), box), 0);
  EXPECT_EQ(box[0], -1);
  EXPECT_EQ(box[3], -1);
  EXPECT_EQ(black_count(*out), 0);
  EXPECT_EQ(out->width, 45);
}

// The rendering of one quality over a ramp, inside a picture box that does
// not start on a multiple of 8; the page is white outside the box's whole
// 8-pixel groups.
struct Rendering {
  int32_t box[4] = {-1, -1, -1, -1};
  Page out{1, 1, 1};
  Rendering(int32_t quality, int32_t bits) {
    Page work(bits, 120, 90, 0, 200);
    paint(*work, [](int32_t x, int32_t y, int32_t) {
      return static_cast<uint8_t>(x >= 8 && x <= 103 && y >= 7 && y <= 80 ? (x * 2 + y) % 256 : 255);
    });
    Page mask(1, 120, 90);
    paint_box(*mask, 13, 7, 100, 80);
    bitonal_settings s = default_bitonal_settings();
    s.dither_quality = quality;
    free_image_record(out.get());
    EXPECT_EQ(render_picture_dither(s, *work, *mask, out.get(), box), 0);
  }
};

TEST(RenderPictureDither, QualitiesSetTheRasterOfTheRendering) {
  struct Case {
    int32_t quality, fx, fy;
  };
  const Case cases[] = {{0, 4, 4}, {1, 4, 4}, {2, 3, 3}, {3, 2, 2}, {4, 1, 2}, {5, 1, 1}, {7, 1, 1}};
  for (const Case& c : cases) {
    Rendering r(c.quality, 8);
    EXPECT_EQ(r.box[0], 8);  // whole 8-pixel groups
    EXPECT_EQ(r.box[1], 7);
    EXPECT_EQ(r.box[2], 103);
    EXPECT_EQ(r.box[3], 80);
    // Outside the picture pixels the rendering is white.
    for (int32_t y = 0; y < 90; ++y)
      for (int32_t x = 0; x < 120; ++x)
        if (x < 13 || x > 100 || y < 7 || y > 80) {
          ASSERT_TRUE(white_at(*r.out, x, y)) << x << "," << y;
        }
    // Inside, every pixel repeats the first pixel of its raster cell.
    bool column_detail = false;
    for (int32_t y = 7; y <= 80; ++y)
      for (int32_t x = 13; x <= 100; ++x) {
        const int32_t cx = x / c.fx * c.fx, cy = y / c.fy * c.fy;
        if (cx < 13 || cy < 7) continue;
        ASSERT_EQ(white_at(*r.out, x, y), white_at(*r.out, cx, cy)) << "quality " << c.quality;
        if (x % 2) column_detail |= white_at(*r.out, x, y) != white_at(*r.out, x - 1, y);
      }
    if (c.fx == 1) {
      EXPECT_TRUE(column_detail) << "quality " << c.quality;
    }
    const double share = black_share(*r.out, 13, 7, 100, 80);
    EXPECT_GT(share, 0.1);
    EXPECT_LT(share, 0.9);
  }
  // Qualities outside 1..5 are those at the nearer end.
  Rendering q0(0, 8), q1(1, 8), q5(5, 8), q7(7, 8);
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 120; ++x) {
      ASSERT_EQ(white_at(*q0.out, x, y), white_at(*q1.out, x, y));
      ASSERT_EQ(white_at(*q7.out, x, y), white_at(*q5.out, x, y));
    }
}

TEST(RenderPictureDither, ColourPagesUseTheWeightedGrey) {
  // A colour page whose three bytes equal the grey page's renders the same.
  Rendering grey(5, 8), colour24(5, 24), colour32(5, 32);
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 120; ++x) {
      ASSERT_EQ(white_at(*grey.out, x, y), white_at(*colour24.out, x, y));
      ASSERT_EQ(white_at(*grey.out, x, y), white_at(*colour32.out, x, y));
    }
}

TEST(RenderPictureDither, DensityFollowsTheToneCurve) {
  // The black share of a flat picture follows the curve of the density.
  for (int32_t density : {20, 50, 64, 80}) {
    for (int32_t level : {64, 128, 192}) {
      Page work(8, 96, 96, static_cast<uint8_t>(level), 200);
      Page mask(1, 96, 96);
      paint_box(*mask, 0, 0, 95, 95);
      bitonal_settings s = default_bitonal_settings();
      s.halftone_lightness = 100 - density;
      Page out(1, 1, 1);
      free_image_record(out.get());
      int32_t box[4];
      ASSERT_EQ(render_picture_dither(s, *work, *mask, out.get(), box), 0);
      Page toned(8, 1, 1, static_cast<uint8_t>(level));
      adjust_picture_tone(s.halftone_lightness, s.dither_neutral, toned.get(), nullptr);
      EXPECT_NEAR(black_share(*out, 0, 0, 95, 95), 1.0 - sample(*toned, 0, 0) / 255.0, 0.03)
          << "density " << density << " level " << level;
    }
  }
}

TEST(RenderPictureDither, FormatsThatDoNotFitAreRefused) {
  bitonal_settings s = default_bitonal_settings();
  Page work(8, 40, 20), bitonal(1, 40, 20), mask(1, 40, 20), small_mask(1, 32, 20);
  image_record out;
  init_image_record(&out);
  int32_t box[4];
  EXPECT_EQ(render_picture_dither(s, *bitonal, *mask, &out, box), -9);
  EXPECT_EQ(render_picture_dither(s, *work, *small_mask, &out, box), -9);
  EXPECT_EQ(render_picture_dither(s, *work, *work, &out, box), -9);
  EXPECT_EQ(box[0], -1);
  free_image_record(&out);
}

TEST(HalftoneOutput, MainPathPutsTheDitherInsideThePicturesOnly) {
  // A page of text bars with a grey ramp picture; the picture mask is the
  // known box of the picture.
  constexpr int32_t kW = 400, kH = 300;
  Page work(8, kW, kH, 0, 200);
  paint(*work, [](int32_t x, int32_t y, int32_t) -> uint8_t {
    if (x >= 160 && x < 320 && y >= 80 && y < 240) return static_cast<uint8_t>(40 + (x - 160));
    return ((y % 20) > 6 && (y % 20) < 11 && (x % 12) < 7) ? 30 : 220;
  });
  Page mask(1, kW, kH);
  paint_box(*mask, 160, 80, 319, 239);
  const page_quad quad = whole_image_quad(kW, kH);
  auto convert = [&](int32_t halftone, Page* out) {
    bitonal_settings s = default_bitonal_settings();
    s.halftone_enable = halftone;
    s.contrast = -1;
    s.brightness = -1;
    int32_t contrast = -1, brightness = -1;
    orientation_settings o{};
    ASSERT_EQ(convert_to_bitonal_main(s, quad, o, &contrast, &brightness, *work, mask.get(), nullptr, out->get()), 0);
  };
  Page plain(1, kW, kH, 0), dithered(1, kW, kH, 0);
  convert(0, &plain);
  convert(1, &dithered);
  bool outside_same = true;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      if (x < 160 || x >= 320 || y < 80 || y >= 240) outside_same &= white_at(*plain, x, y) == white_at(*dithered, x, y);
  EXPECT_TRUE(outside_same);
  // Most 16 x 16 blocks of the picture mix black and white.
  int32_t mixed = 0, blocks = 0;
  for (int32_t by = 80; by < 240; by += 16)
    for (int32_t bx = 160; bx < 320; bx += 16) {
      const double share = black_share(*dithered, bx, by, bx + 15, by + 15);
      ++blocks;
      mixed += share > 0.0 && share < 1.0;
    }
  EXPECT_GE(mixed * 10, blocks * 8);
}

}  // namespace
