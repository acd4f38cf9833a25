// The path choice, the simple path and the main path with its inset,
// picture-mask tests, output rules, border pass and component clean-up.
#include "pageprep/BitonalPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "BitonalTestPages.h"
#include "pageprep/AdaptiveThreshold.h"
#include "pageprep/ImageRecord.h"

namespace {

using namespace bitonal_test;

// The settings as loaded with no attributes (smoothing is off for a fixed
// contrast).
bitonal_settings plain_settings() {
  bitonal_settings s = default_bitonal_settings();
  s.smooth_image = 0;
  return s;
}

TEST(BitonalPaths, SimplePathChoice) {
  struct Case {
    int32_t contrast, brightness;
    int32_t bitonal_settings::*flag;
    bool simple;
  };
  const Case cases[] = {
      {128, 127, nullptr, true},
      {0, 255, nullptr, true},
      {-1, 127, nullptr, false},
      {128, 256, nullptr, false},
      {128, 127, &bitonal_settings::analyze_color, false},
      {128, 127, &bitonal_settings::adv_clarity, false},
      {128, 127, &bitonal_settings::dither_detection, false},
      {128, 127, &bitonal_settings::smooth_image, false},
      {128, 127, &bitonal_settings::halftone_enable, false},
      {128, 127, &bitonal_settings::ignore_pictures, true},
  };
  for (const Case& c : cases) {
    bitonal_settings s = plain_settings();
    if (c.flag) s.*c.flag = 1;
    EXPECT_EQ(takes_simple_path(s, c.contrast, c.brightness), c.simple) << c.contrast << " " << c.brightness;
  }
}

TEST(BitonalPaths, SimplePathOnColourThresholdsTheWeightedGrey) {
  Page colour(24, 50, 40, 0);
  paint(*colour, [](int32_t x, int32_t y, int32_t k) {
    return static_cast<uint8_t>((x * 37 + y * 11 + k * 71) % 256);
  });
  Page grey(8, 50, 40, 0);
  paint(*grey, [&](int32_t x, int32_t y, int32_t) {
    return static_cast<uint8_t>((4 * sample(*colour, x, y, 0) + 7 * sample(*colour, x, y, 1) +
                                 5 * sample(*colour, x, y, 2)) / 16);
  });
  Page from_colour(1, 50, 40, 0), from_grey(1, 50, 40, 0);
  ASSERT_EQ(0, convert_to_bitonal_simple(plain_settings(), *colour, 128, 127, from_colour.get()));
  ASSERT_EQ(0, convert_to_bitonal_simple(plain_settings(), *grey, 128, 127, from_grey.get()));
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 50; ++x) ASSERT_EQ(white_at(*from_colour, x, y), white_at(*from_grey, x, y));
  // Plain pixels follow the brightness (a flat page has no edges).
  Page flat(8, 30, 30, 100);
  for (auto [brightness, white] : {std::pair{99, true}, std::pair{100, false}, std::pair{180, false}}) {
    Page out(1, 30, 30, 0);
    ASSERT_EQ(0, convert_to_bitonal_simple(plain_settings(), *flat, 128, brightness, out.get()));
    EXPECT_EQ(black_count(*out), white ? 0 : 900) << brightness;
  }
}

TEST(BitonalPaths, InsetPageQuad) {
  bitonal_settings s = plain_settings();
  page_quad q = whole_image_quad(1700, 2200);
  q.lms_tl = {10, 12};
  page_quad out{};
  inset_page_quad(s, q, 200, &out);
  // step_in 25 at 200 dpi; the least-squares corners are used.
  EXPECT_NEAR(out.tl.x, 10 + 25 * 1.0, 1.5);
  EXPECT_NEAR(out.br.x, 1699 - 25, 1.5);
  inset_page_quad(s, whole_image_quad(1700, 2200), 600, &out);
  EXPECT_NEAR(out.tl.x, 75, 0.5);
  // A small page: the inset is held at a sixteenth of its smaller side.
  inset_page_quad(s, whole_image_quad(161, 400), 600, &out);
  EXPECT_NEAR(out.tl.x, 10, 0.5);
}

TEST(BitonalPaths, PictureMaskTests) {
  const page_quad quad = whole_image_quad(128, 128);
  Page white(1, 128, 128, 0xFF), black(1, 128, 128, 0x00), half(1, 128, 128, 0xFF);
  for (int32_t y = 0; y < 128; ++y)
    for (int32_t x = 0; x < 64; ++x) set_white(*half, x, y, false);
  EXPECT_EQ(quad_all_picture(quad, nullptr), 1);
  EXPECT_EQ(quad_free_of_pictures(quad, nullptr), 1);
  EXPECT_EQ(quad_all_picture(quad, white.get()), 0);
  EXPECT_EQ(quad_free_of_pictures(quad, white.get()), 1);
  EXPECT_EQ(quad_all_picture(quad, black.get()), 1);
  EXPECT_EQ(quad_free_of_pictures(quad, black.get()), 0);
  EXPECT_EQ(quad_all_picture(quad, half.get()), 0);
  EXPECT_EQ(quad_free_of_pictures(quad, half.get()), 0);
}

TEST(BitonalPaths, SmallAndDiagonalComponentRemoval) {
  Page page(1, 60, 60, 0xFF);
  auto dot = [&](int32_t x0, int32_t y0, int32_t w, int32_t h) {
    for (int32_t y = y0; y < y0 + h; ++y)
      for (int32_t x = x0; x < x0 + w; ++x) set_white(*page, x, y, false);
  };
  dot(5, 5, 2, 2);    // small: goes with min_size 3
  dot(20, 5, 3, 3);   // 3 x 3 stays
  dot(5, 30, 30, 1);  // long horizontal line stays
  for (int32_t i = 0; i < 8; ++i) set_white(*page, 40 + i, 40 + i, false);  // thin diagonal
  Page copy(1, 60, 60, 0xFF);
  ASSERT_EQ(0, copy_image_pixels(*page, copy.get()));
  ASSERT_EQ(0, remove_small_diagonal_components(copy.get(), 0, 1000, 0.5, 45.0));
  EXPECT_EQ(black_count(*copy), black_count(*page)) << "min_size 0 does nothing";
  ASSERT_EQ(0, remove_small_diagonal_components(page.get(), 3, 100, 0.2, 45.0));
  EXPECT_TRUE(white_at(*page, 5, 5));
  EXPECT_FALSE(white_at(*page, 21, 6));
  EXPECT_FALSE(white_at(*page, 10, 30));
  EXPECT_TRUE(white_at(*page, 43, 43)) << "thin stroke at 45 degrees within the area limit";
}

// A text-like grey page: paper with a brightness gradient, dark bars.
void paint_text_page(image_record& page) {
  paint(page, [](int32_t x, int32_t y, int32_t k) -> uint8_t {
    const int32_t paper = 230 - x / 8 - (k == 2 ? 10 : 0);
    const bool ink = (y % 24) >= 8 && (y % 24) < 14 && (x % 10) < 4 && x > 30 && x < 270 && y > 30 && y < 270;
    return static_cast<uint8_t>(ink ? 40 + k * 5 : paper);
  });
}

TEST(BitonalPaths, MainPathWithAutomaticContrastAndBrightness) {
  for (int32_t bits : {8, 24}) {
    Page page(bits, 300, 300, 0);
    paint_text_page(*page);
    bitonal_settings s = plain_settings();
    s.smooth_image = 1;
    Page out(1, 300, 300, 0);
    int32_t contrast = -1, brightness = -1;
    ASSERT_EQ(0, convert_to_bitonal_main(s, whole_image_quad(300, 300), default_orientation_settings(), &contrast,
                                         &brightness, *page, nullptr, nullptr, out.get()));
    EXPECT_GE(contrast, 13);
    EXPECT_LE(contrast, 100);
    EXPECT_GT(brightness, 45) << bits;
    EXPECT_LT(brightness, 190) << bits;
    int32_t wrong = 0;
    for (int32_t y = 0; y < 300; ++y)
      for (int32_t x = 0; x < 300; ++x) {
        const bool ink = (y % 24) >= 8 && (y % 24) < 14 && (x % 10) < 4 && x > 30 && x < 270 && y > 30 && y < 270;
        wrong += white_at(*out, x, y) == ink;
      }
    EXPECT_LT(wrong, 300 * 300 / 200) << bits;
  }
}

TEST(BitonalPaths, NarrowPageIsAllBorder) {
  Page page(8, 3, 40, 0);
  paint(*page, [](int32_t x, int32_t y, int32_t) { return static_cast<uint8_t>((x * 90 + y * 7) % 256); });
  Page out(1, 3, 40, 0);
  int32_t contrast = 128, brightness = 120;
  bitonal_settings s = plain_settings();
  s.sand_1x1 = s.fill_1x1 = 0;
  ASSERT_EQ(0, convert_to_bitonal_main(s, whole_image_quad(3, 40), default_orientation_settings(), &contrast,
                                       &brightness, *page, nullptr, nullptr, out.get()));
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(white_at(*out, x, y), sample(*page, x, y) >= 120) << x << "," << y;
}

TEST(BitonalPaths, FixedBrightnessWithPicturesBlackensPictureBytes) {
  Page page(8, 160, 160, 254);
  Page pictures(1, 160, 160, 0xFF);
  for (int32_t y = 0; y < 160; ++y)
    for (int32_t x = 80; x < 160; ++x) set_white(*pictures, x, y, false);
  for (int32_t y = 0; y < 160; ++y) set_sample(*page, 150, y, 0, 255);
  bitonal_settings s = plain_settings();
  s.sand_1x1 = s.fill_1x1 = 0;
  Page out(1, 160, 160, 0);
  int32_t contrast = 128, brightness = 127;
  ASSERT_EQ(0, convert_to_bitonal_main(s, whole_image_quad(160, 160), default_orientation_settings(), &contrast,
                                       &brightness, *page, pictures.get(), nullptr, out.get()));
  EXPECT_TRUE(white_at(*out, 40, 80)) << "outside pictures: 254 >= 127";
  EXPECT_FALSE(white_at(*out, 120, 80)) << "inside: black unless 255";
  EXPECT_TRUE(white_at(*out, 150, 80));
}

TEST(BitonalPaths, GreenOnlyColourAnalysisMergesNothing) {
  Page page(24, 200, 200, 0);
  paint_text_page(*page);
  bitonal_settings s = plain_settings();
  Page with(1, 200, 200, 0), without(1, 200, 200, 0);
  for (int32_t analysis : {1, 0}) {
    s.analyze_color = analysis;
    s.analyze_red = s.analyze_blue = 0;
    s.analyze_green = analysis;
    int32_t contrast = -1, brightness = -1;
    ASSERT_EQ(0, convert_to_bitonal_main(s, whole_image_quad(200, 200), default_orientation_settings(), &contrast,
                                         &brightness, *page, nullptr, nullptr, analysis ? with.get() : without.get()));
  }
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 200; ++x) ASSERT_EQ(white_at(*with, x, y), white_at(*without, x, y));
}

TEST(BitonalPaths, RedChannelFindsTextTheGreyMisses) {
  // Ink that differs from the paper in red only, at the same weighted grey
  // within a level: the grey sees no edge, the red channel does.
  Page page(24, 200, 200, 0);
  auto ink = [](int32_t x, int32_t y) { return (y % 20) >= 6 && (y % 20) < 12 && (x % 9) < 3 && x > 20 && x < 180; };
  paint(*page, [&](int32_t x, int32_t y, int32_t k) -> uint8_t {
    if (!ink(x, y)) return 200;
    return k == 2 ? 40 : static_cast<uint8_t>(200 + (160 * 5 / 11));
  });
  bitonal_settings s = plain_settings();
  s.analyze_color = 1;
  s.analyze_red = 1;
  s.analyze_green = s.analyze_blue = 0;
  Page out(1, 200, 200, 0);
  int32_t contrast = -1, brightness = -1;
  ASSERT_EQ(0, convert_to_bitonal_main(s, whole_image_quad(200, 200), default_orientation_settings(), &contrast,
                                       &brightness, *page, nullptr, nullptr, out.get()));
  int32_t ink_black = 0, ink_total = 0;
  for (int32_t y = 30; y < 170; ++y)
    for (int32_t x = 30; x < 170; ++x)
      if (ink(x, y)) ++ink_total, ink_black += !white_at(*out, x, y);
  EXPECT_GT(ink_black, ink_total / 2);
}

}  // namespace

namespace {

TEST(BitonalPaths, OutputRuleIsTheSameWithAndWithoutAPictureMask) {
  // A picture mask with one picture byte keeps the mask in use, so every
  // other pixel is decided by the brightness one byte at a time; without a
  // mask the same pixels come from the wide decision. Both must agree.
  Page page(8, 203, 120, 0);
  std::srand(11);
  paint(*page, [](int32_t x, int32_t y, int32_t) {
    return static_cast<uint8_t>(((x / 7 + y / 5) % 3 == 0) ? 40 + std::rand() % 60 : 150 + std::rand() % 100);
  });
  Page pictures(1, 203, 120, 0xFF);
  for (int32_t x = 96; x < 104; ++x) set_white(*pictures, x, 60, false);
  bitonal_settings s = plain_settings();
  s.sand_1x1 = s.fill_1x1 = 0;
  Page with(1, 203, 120, 0), without(1, 203, 120, 0);
  for (int32_t brightness : {1, 127, 200, 255}) {
    int32_t contrast = 128, b1 = brightness, b2 = brightness;
    ASSERT_EQ(0, convert_to_bitonal_main(s, whole_image_quad(203, 120), default_orientation_settings(), &contrast,
                                         &b1, *page, pictures.get(), nullptr, with.get()));
    contrast = 128;
    ASSERT_EQ(0, convert_to_bitonal_main(s, whole_image_quad(203, 120), default_orientation_settings(), &contrast,
                                         &b2, *page, nullptr, nullptr, without.get()));
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 203; ++x) {
        if (y == 60 && x >= 96 && x < 104) continue;
        ASSERT_EQ(white_at(*with, x, y), white_at(*without, x, y)) << brightness << " at " << x << "," << y;
      }
  }
}


// A rendered page of short vertical strokes 2.4 pixels wide at varying
// sub-pixel offsets, blurred (Gaussian, sigma 0.8), on paper that falls to
// half its brightness in one corner. The truth is the unblurred rendering
// (pixels at least half covered).
struct BlurredStrokePage {
  static constexpr int32_t kSize = 300;
  // Stroke k covers [9k + k % 5 / 5, 9k + k % 5 / 5 + 2.4) across, rows
  // 0-15 of every 24 down; coverage of the pixel from x to x + 1.
  static double sharp_coverage(int32_t x, int32_t y) {
    if (x < 36 || x > 262 || y < 40 || y > 260 || (y % 24) >= 16) return 0.0;
    const int32_t k = x / 9;
    double c = 0.0;
    for (int32_t j = k - 1; j <= k; ++j) {
      const double left = 9.0 * j + (j % 5) / 5.0, right = left + 2.4;
      c += std::max(0.0, std::min<double>(x + 1, right) - std::max<double>(x, left));
    }
    return c;
  }
  static bool ink(int32_t x, int32_t y) { return sharp_coverage(x, y) >= 0.5; }
  static void paint_page(image_record& page) {
    constexpr double kSigma = 0.8;
    double kernel[7];
    double total = 0.0;
    for (int32_t i = -3; i <= 3; ++i) total += kernel[i + 3] = std::exp(-(i * i) / (2 * kSigma * kSigma));
    for (double& k : kernel) k /= total;
    std::vector<double> across(static_cast<size_t>(kSize) * kSize), coverage(across.size());
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x) {
        double c = 0.0;
        for (int32_t i = -3; i <= 3; ++i) c += kernel[i + 3] * sharp_coverage(x + i, y);
        across[static_cast<size_t>(y) * kSize + x] = c;
      }
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x) {
        double c = 0.0;
        for (int32_t i = -3; i <= 3; ++i)
          if (y + i >= 0 && y + i < kSize) c += kernel[i + 3] * across[static_cast<size_t>(y + i) * kSize + x];
        coverage[static_cast<size_t>(y) * kSize + x] = c;
      }
    paint(page, [&](int32_t x, int32_t y, int32_t) -> uint8_t {
      const double paper = 235.0 * (1.0 - 0.5 * (x + y) / (2.0 * kSize));
      const double c = coverage[static_cast<size_t>(y) * kSize + x];
      return static_cast<uint8_t>(std::lround(paper * (1.0 - c) + 40.0 * c));
    });
  }
};

// With automatic contrast and brightness the misplaced black pixels all lie
// next to a stroke, even in the dark corner: the cut of the plain pixels
// leaves the paper white. Their number follows the edge rule's strength:
// the default 168 sets the threshold of an edge pixel above the middle of
// its local range (at 168/256 of it over black ink), so about twice as
// many pixels of the one-pixel ring round each blurred stroke turn black
// as with the midpoint strength 128.
TEST(BitonalPaths, AutomaticModeStrokeWidthFollowsTheEdgeStrength) {
  Page page(8, BlurredStrokePage::kSize, BlurredStrokePage::kSize, 0);
  BlurredStrokePage::paint_page(*page);
  const page_quad quad = whole_image_quad(BlurredStrokePage::kSize, BlurredStrokePage::kSize);
  int64_t ink = 0;
  for (int32_t y = 0; y < BlurredStrokePage::kSize; ++y)
    for (int32_t x = 0; x < BlurredStrokePage::kSize; ++x) ink += BlurredStrokePage::ink(x, y);
  struct Errors {
    int64_t false_black = 0, false_white = 0, far_black = 0;
  };
  auto run = [&](int32_t strength) {
    bitonal_settings s = default_bitonal_settings();
    s.edge_aggressiveness = strength;
    Page out(1, BlurredStrokePage::kSize, BlurredStrokePage::kSize, 0);
    int32_t contrast = -1, brightness = -1;
    EXPECT_EQ(0, convert_to_bitonal_main(s, quad, default_orientation_settings(), &contrast, &brightness, *page,
                                         nullptr, nullptr, out.get()));
    Errors e;
    for (int32_t y = 1; y + 1 < BlurredStrokePage::kSize; ++y)
      for (int32_t x = 1; x + 1 < BlurredStrokePage::kSize; ++x) {
        const bool black = !white_at(*out, x, y);
        const bool truth = BlurredStrokePage::ink(x, y);
        e.false_white += truth && !black;
        if (!black || truth) continue;
        ++e.false_black;
        bool next_to_ink = false;
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) next_to_ink = next_to_ink || BlurredStrokePage::ink(x + dx, y + dy);
        e.far_black += !next_to_ink;
      }
    return e;
  };
  const Errors midpoint = run(128);
  const Errors standard = run(168);
  for (const Errors& e : {midpoint, standard}) {
    EXPECT_EQ(e.far_black, 0);
    EXPECT_LT(e.false_white, ink / 100);
  }
  EXPECT_LT(midpoint.false_black, ink / 5);
  EXPECT_GT(standard.false_black, midpoint.false_black * 3 / 2);
  EXPECT_GT(standard.false_black, ink / 4);
}

}  // namespace

// A printed halftone: a box screened at 100 lines per inch on a 300 dpi
// page (dots on a 45-degree grid of 3-pixel cells, tones from 20 to 45 per
// cent across the box), rendered with 4 x 4 samples a pixel, among bars of
// text, and blurred a little as a scanner's optics do ([1 6 1] / 8 across
// and down, about half a pixel).
// Thresholded as it is, the dots come out one by one; the halftone
// pre-pass smooths the screen into flat tones first.
struct ScreenedBoxPage {
  static constexpr int32_t kSize = 900, kBoxFrom = 200, kBoxTo = 700;
  static bool in_box(int32_t x, int32_t y) { return x >= kBoxFrom && x < kBoxTo && y >= kBoxFrom && y < kBoxTo; }
  static void paint_page(image_record& page) {
    std::vector<int32_t> sharp(static_cast<size_t>(kSize) * kSize), across(sharp.size());
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x) sharp[static_cast<size_t>(y) * kSize + x] = printed(x, y);
    constexpr int32_t kTaps[3] = {1, 6, 1};  // sums to 8
    auto at = [](const std::vector<int32_t>& v, int32_t x, int32_t y) {
      return v[static_cast<size_t>(std::clamp(y, 0, kSize - 1)) * kSize + std::clamp(x, 0, kSize - 1)];
    };
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x) {
        int32_t sum = 0;
        for (int32_t k = -1; k <= 1; ++k) sum += kTaps[k + 1] * at(sharp, x + k, y);
        across[static_cast<size_t>(y) * kSize + x] = sum;
      }
    paint(page, [&](int32_t x, int32_t y, int32_t) {
      int32_t sum = 0;
      for (int32_t k = -1; k <= 1; ++k) sum += kTaps[k + 1] * at(across, x, y + k);
      return static_cast<uint8_t>((sum + 32) / 64);
    });
  }
  static uint8_t printed(int32_t x, int32_t y) {
    if (!in_box(x, y)) {
      const bool ink = (y % 30) >= 10 && (y % 30) < 16 && (x % 12) < 5 && x > 60 && x < kSize - 60;
      return ink ? 40 : 225;
    }
    const double tone = 0.20 + 0.25 * (x - kBoxFrom) / double(kBoxTo - kBoxFrom);
    const double cell = 3.0, radius = std::sqrt(tone / 3.14159265358979) * cell;
    int32_t covered = 0;
    for (int32_t sy = 0; sy < 4; ++sy)
      for (int32_t sx = 0; sx < 4; ++sx) {
        const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
        // Screen coordinates turned by 45 degrees; the nearest dot centre.
        const double u = (px + py) / std::sqrt(2.0), v = (py - px) / std::sqrt(2.0);
        const double du = u - cell * std::round(u / cell), dv = v - cell * std::round(v / cell);
        covered += du * du + dv * dv < radius * radius;
      }
    return static_cast<uint8_t>(225 - (225 - 30) * covered / 16);
  }
};

// Black components (8-connected) with at least one pixel inside the box.
int32_t components_in_box(const image_record& out) {
  const int32_t n = ScreenedBoxPage::kSize;
  std::vector<uint8_t> seen(static_cast<size_t>(n) * n, 0);
  std::vector<std::pair<int32_t, int32_t>> stack;
  int32_t count = 0;
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) {
      if (seen[static_cast<size_t>(y) * n + x] || white_at(out, x, y)) continue;
      bool inside = false;
      stack.assign(1, {x, y});
      seen[static_cast<size_t>(y) * n + x] = 1;
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        inside = inside || ScreenedBoxPage::in_box(cx, cy);
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = cx + dx, ny = cy + dy;
            if (nx < 0 || ny < 0 || nx >= n || ny >= n) continue;
            uint8_t& s = seen[static_cast<size_t>(ny) * n + nx];
            if (s || white_at(out, nx, ny)) continue;
            s = 1;
            stack.push_back({nx, ny});
          }
      }
      count += inside;
    }
  return count;
}

TEST(BitonalPaths, HalftonePrepassLeavesFewComponentsInAScreenedBox) {
  // The default settings (contrast 128, brightness 127) and automatic
  // contrast and brightness; grey and colour pages. The counts are kept as
  // test properties (--gtest_output=xml).
  for (const bool automatic : {false, true})
    for (int32_t bits : {8, 24}) {
      Page page(bits, ScreenedBoxPage::kSize, ScreenedBoxPage::kSize, 0);
      ScreenedBoxPage::paint_page(*page);
      bitonal_settings s = default_bitonal_settings();
      // As the module loads them: smoothing only with automatic contrast.
      if (automatic) s.contrast = s.brightness = -1;
      else s.smooth_image = 0;
      const page_quad quad = whole_image_quad(ScreenedBoxPage::kSize, ScreenedBoxPage::kSize);
      // The main path on the page as it is.
      Page plain_out(1, ScreenedBoxPage::kSize, ScreenedBoxPage::kSize, 0xFF);
      int32_t contrast = s.contrast, brightness = s.brightness;
      ASSERT_EQ(0, convert_to_bitonal_main(s, quad, default_orientation_settings(), &contrast, &brightness, *page,
                                           nullptr, nullptr, plain_out.get()));
      const int32_t plain = components_in_box(*plain_out);
      // The path choice with the halftone pre-pass switched on.
      s.dither_detection = 1;
      image_record out, smoothed;
      init_image_record(&out);
      init_image_record(&smoothed);
      picture_regions pictures{};
      int32_t thresholds[2] = {0, 0};
      ASSERT_EQ(0, run_bitonal_conversion(s, default_orientation_settings(), quad, *page, &pictures, &smoothed,
                                          nullptr, thresholds, &out));
      const int32_t prepass = components_in_box(out);
      free_image_record(&out);
      free_image_record(&smoothed);
      const std::string what = std::string(automatic ? "automatic_" : "defaults_") + (bits == 8 ? "grey" : "colour");
      RecordProperty(what + "_plain", plain);
      RecordProperty(what + "_prepass", prepass);
      EXPECT_GT(plain, 1000) << what << ": the screen's dots come out one by one";
      EXPECT_LT(prepass, plain) << what;
      // With the fixed edge limit of contrast 128 the edge rule still fires
      // on what one 3 x 3 pass leaves of the screen (about 30 per cent of
      // its amplitude); the automatic contrast measures that texture and
      // raises the limit above it.
      if (automatic) {
        EXPECT_LE(prepass * 10, plain) << what << ": " << prepass << " against " << plain;
      }
    }
}
