// Dilation, erosion and the cleanup rules on the worked cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "TestImages.h"
#include "pageprep/BitonalCleanup.h"
#include "pageprep/BitonalMorphology.h"

namespace {

using namespace pageprep::testing;

using Points = std::vector<std::pair<int32_t, int32_t>>;

// A cleared bit is black throughout these tests, hence the false.
void paint_black(TestImage& image, const Points& points) {
  for (auto [x, y] : points) set_pixel_bit(image.record(), x, y, false);
}

// Counts only the columns below width, so unused bits at the end of a row do not matter.
int32_t black_count(const image_record& r) {
  int32_t n = 0;
  for (int32_t y = 0; y < r.height; ++y)
    for (int32_t x = 0; x < r.width; ++x) n += !white_at(r, x, y);
  return n;
}

TEST(Morphology, DilationAgainstTheNeighbourhoodRule) {
  TestImage image(1, 1, 37, 12, 1, 0xFF);
  image.fill_random(8, 92);
  // The call below changes the image in place, so the rule has to read its neighbours from a copy.
  TestImage copy(1, 1, 37, 12, 1, 0xFF);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 37; ++x) set_pixel_bit(copy.record(), x, y, white_at(image.record(), x, y));
  ASSERT_EQ(0, dilate_black_3x3(&image.record(), nullptr));
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 37; ++x) {
      bool black = false;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t sx = x + dx, sy = y + dy;
          // Only rows 1..10 of the 12 spread black. Rows 0 and 11 receive it from their inner
          // neighbours, but their own black pixels count for nothing.
          if (sy >= 1 && sy <= 10 && sx >= 0 && sx < 37 && !white_at(copy.record(), sx, sy)) black = true;
        }
      ASSERT_EQ(!black, white_at(image.record(), x, y)) << x << "," << y;
    }
  TestImage top(1, 1, 8, 4, 0, 0xFF);
  paint_black(top, {{3, 0}});
  ASSERT_EQ(0, dilate_black_3x3(&top.record(), nullptr));
  // The single black pixel in row 0 has no black in row 1 below it, so it disappears instead of
  // growing.
  EXPECT_EQ(0, black_count(top.record()));
}

TEST(Morphology, ErosionAgainstTheNeighbourhoodRule) {
  TestImage image(1, 1, 21, 9, 0, 0xFF);
  image.fill_random(2, 15);
  TestImage copy(1, 1, 21, 9, 0, 0xFF);
  // The loop runs to 24, not 21, to copy the three spare bits of the last byte as well; the check
  // at x = 20 reads the one at column 21.
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 24; ++x) set_pixel_bit(copy.record(), x, y, white_at(image.record(), x, y));
  TestImage out(1, 1, 21, 9, 0, 0xFF);
  // The destination starts as a copy of the source, and rows 0 and 8 are expected to hold the
  // source pixels afterwards.
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t i = 0; i < out.record().bytes_per_row; ++i) out.record().rows[y][i] = image.record().rows[y][i];
  ASSERT_EQ(0, erode_black_3x3(&image.record(), &out.record()));
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 21; ++x) {
      bool white = white_at(copy.record(), x, y);
      // Black turns white when one of its neighbours is white. Positions left of column 0 do not
      // count, while on the right the spare bit after the last column does.
      if (!white && y >= 1 && y <= 7)
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && white_at(copy.record(), x + dx, y + dy)) white = true;
      ASSERT_EQ(white, white_at(out.record(), x, y)) << x << "," << y;
    }
}

TEST(Cleanup, IsolatedPixels) {
  for (int32_t eight : {0, 1}) {
    TestImage image(1, 1, 16, 12, 0, 0xFF);
    paint_black(image, {{5, 5}, {0, 7}});
    remove_isolated_pixels(&image.record(), eight, nullptr);
    EXPECT_TRUE(white_at(image.record(), 5, 5)) << eight;
    // The pixel in column 0 has no black neighbour either, yet it has to stay in both modes.
    EXPECT_FALSE(white_at(image.record(), 0, 7)) << eight;
  }
  // The rectangle limits the rows: a pixel outside it stays.
  TestImage image(1, 1, 16, 12, 0, 0xFF);
  paint_black(image, {{5, 5}, {5, 9}});
  const int32_t rect[4] = {0, 0, 15, 8};
  remove_isolated_pixels(&image.record(), 1, rect);
  EXPECT_TRUE(white_at(image.record(), 5, 5));
  EXPECT_FALSE(white_at(image.record(), 5, 9));
}

TEST(Cleanup, TwoPixelSpecks) {
  // left is the number of black pixels that must remain after the removal.
  struct Case {
    Points black;
    int32_t eight;
    int32_t left;
  };
  const std::vector<Case> cases = {
      {{{5, 5}, {6, 6}}, 1, 0},                  // diagonal pair
      {{{5, 5}, {6, 5}, {5, 6}, {6, 6}}, 1, 0},  // 2 x 2 square
      {{{5, 5}, {6, 5}, {5, 6}, {6, 6}}, 0, 0},
      {{{5, 5}, {6, 5}, {7, 5}}, 1, 3},          // 3-pixel run is not a candidate
      {{{5, 5}, {6, 5}, {7, 5}}, 0, 3},
  };
  for (const Case& c : cases) {
    TestImage image(1, 1, 16, 12, 0, 0xFF);
    paint_black(image, c.black);
    remove_two_pixel_specks(&image.record(), c.eight, nullptr);
    EXPECT_EQ(c.left, black_count(image.record()));
  }
  TestImage image(1, 1, 32, 12, 0, 0xFF);
  paint_black(image, {{5, 5}, {20, 8}, {21, 8}});
  // Each cell starts with a count of 0 and reversed extremes, so the first speck recorded can set
  // both minimum and maximum.
  std::vector<speck_cell> cells(4, speck_cell{0, 9999, -1, 9999, -1});
  int32_t count = 0;
  remove_two_pixel_specks_counted(&image.record(), 1, &count, cells.data(), 16, 2);
  // The single pixel counts as a speck just like the pair.
  EXPECT_EQ(2, count);
  EXPECT_EQ(1, cells[0].count);
  EXPECT_EQ(5, cells[0].min_x);
  EXPECT_EQ(1, cells[1].count);
  // The pair covers x = 20 and 21 but is recorded by its left pixel, so the maximum is 20.
  EXPECT_EQ(20, cells[1].max_x);
  EXPECT_EQ(0, black_count(image.record()));
}

// Pixels of the plain passes below: outside the row bytes and the rows
// black (the gap rules) or white.
struct Plain {
  // Held by reference, so black() sees the pixels a running pass has already painted.
  image_record& r;
  bool outside_black;
  bool black(int32_t x, int32_t y) const {
    // The limit is the end of the last byte, not the width: for a width of 9, columns 9..15 are
    // still read from the row.
    if (x < 0 || y < 0 || x >= 8 * ((r.width + 7) / 8) || y >= r.height) return outside_black;
    return !white_at(r, x, y);
  }
};

// The notch patterns as tables over the 3 x 3 neighbourhood: pixels that
// must be black, and the open side (a, c, b) that the fill rules want all
// white; the close rules want c black or a and b white, except the second
// pattern, which wants a white and then c black or b white.
struct Notch {
  int32_t row;  // 0: tested at the window's first row, 1: at its second
  // Offsets are (dx, dy) from the tested pixel, with dy = 1 being the row below.
  std::vector<std::pair<int32_t, int32_t>> closed;
  std::pair<int32_t, int32_t> a, c, b;
  bool a_white_first;
};
// One shape in four directions, with the open side above, below, right and left in turn. The first
// is tested at a window's first row, the others at its second.
const Notch kNotches[] = {
    {0, {{-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}, {-1, -1}, {0, -1}, {1, -1}, false},
    {1, {{-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}}, {-1, 1}, {0, 1}, {1, 1}, true},
    {1, {{-1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}}, {1, -1}, {1, 0}, {1, 1}, false},
    {1, {{0, -1}, {1, -1}, {1, 0}, {0, 1}, {1, 1}}, {-1, -1}, {-1, 0}, {-1, 1}, false},
};

// The tested pixel itself is not looked at, so callers must first make sure that it is white.
bool notch_at(const Plain& p, const Notch& n, int32_t x, int32_t y, bool loose) {
  auto b = [&](std::pair<int32_t, int32_t> d) { return p.black(x + d.first, y + d.second); };
  for (auto d : n.closed)
    if (!b(d)) return false;
  if (!loose) return !b(n.a) && !b(n.c) && !b(n.b);
  // With a and c black and b white, this pattern refuses while the other three accept, so the
  // patterns are not mirror images under the close rules.
  if (n.a_white_first) return !b(n.a) && (b(n.c) || !b(n.b));
  return b(n.c) || (!b(n.a) && !b(n.b));
}

// Every pixel of every window, in the passes' order: windows of rows
// (y, y + 1) for y = 1 .. H - 3, then 0, H - 2 and H - 1; pixels from the
// left, the first row's pattern before the second row's.
void plain_gaps(image_record& r, bool loose) {
  const int32_t w = r.width, h = r.height;
  // The spare bits are blackened first, so the right edge sees the same black as the area outside
  // the page.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = w; x < 8 * ((w + 7) / 8); ++x) set_pixel_bit(r, x, y, false);
  const Plain p{r, true};
  std::vector<int32_t> order;
  // The order is part of the result, because a painted pixel can complete a notch tested later. A
  // height of 5 gives windows 1, 2, 0, 3, 4; heights 1 and 2 visit window 0 twice, which only
  // repeats the tests.
  for (int32_t y = 1; y <= h - 3; ++y) order.push_back(y);
  order.push_back(0);
  if (h >= 2) order.push_back(h - 2);
  order.push_back(h - 1);
  for (int32_t y : order)
    for (int32_t x = 0; x < w; ++x) {
      if (!p.black(x, y) && notch_at(p, kNotches[0], x, y, loose)) set_pixel_bit(r, x, y, false);
      // The last window has no second row. Row 0 is never a second row, so it gets only the first
      // pattern.
      if (y + 1 < h && !p.black(x, y + 1))
        for (int32_t k = 1; k < 4; ++k)
          if (notch_at(p, kNotches[k], x, y + 1, loose)) {
            set_pixel_bit(r, x, y + 1, false);
            // The pixel is black now, and another matching pattern could add nothing.
            break;
          }
    }
}

// Pages of several kinds, widths on and off whole bytes: random black
// everywhere or in bands along the edges only (a margin band image), and
// rectangles of ink with single white pixels sprinkled in and on them.
struct Page {
  // A pixel lies in the band when its distance to the nearest edge is below band. percent is the
  // chance of black there, and with boxes also the chance of a white pixel over the whole page.
  int32_t w, h, band, percent, boxes;
};
// A band as wide as the page covers all of it. The entries with boxes have a band of 0, so their
// ink comes from the rectangles alone.
const Page kPages[] = {{2480, 420, 180, 45, 0}, {333, 257, 40, 55, 0}, {101, 67, 101, 50, 0}, {77, 45, 9, 70, 0},
                       {64, 64, 20, 30, 0},     {9, 3, 9, 60, 0},      {1, 1, 1, 100, 0},   {2, 7, 2, 50, 0},
                       {517, 301, 0, 3, 120},   {129, 97, 0, 8, 25},   {63, 2, 63, 50, 0},  {1001, 33, 0, 1, 30}};

void draw_page(const Page& c, uint32_t seed, image_record& r) {
  auto next = [&] {
    // A small shift generator whose sequence depends only on the seed, so two calls with equal
    // arguments draw equal pages. The seed must not be 0, or every draw would be 0.
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return seed;
  };
  for (int32_t y = 0; y < c.h; ++y)
    for (int32_t x = 0; x < c.w; ++x) {
      const int32_t edge = std::min({x, y, c.w - 1 - x, c.h - 1 - y});
      // A number is drawn only for pixels inside the band, since the first condition ends the test
      // for the rest.
      set_pixel_bit(r, x, y, !(edge < c.band && static_cast<int32_t>(next() % 100) < c.percent));
    }
  for (int32_t k = 0; k < c.boxes; ++k) {
    const int32_t x0 = static_cast<int32_t>(next() % c.w), y0 = static_cast<int32_t>(next() % c.h);
    // x1 and y1 are exclusive: a box is 1 to 40 wide and 1 to 30 high, cut off at the page edge.
    const int32_t x1 = std::min(c.w, x0 + 1 + static_cast<int32_t>(next() % 40));
    const int32_t y1 = std::min(c.h, y0 + 1 + static_cast<int32_t>(next() % 30));
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) set_pixel_bit(r, x, y, false);
  }
  if (c.boxes)
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        if (static_cast<int32_t>(next() % 100) < c.percent) set_pixel_bit(r, x, y, true);
}

void expect_same_pixels(const image_record& a, const image_record& b, const Page& c) {
  for (int32_t y = 0; y < c.h; ++y)
    ASSERT_EQ(0, std::memcmp(a.rows[y], b.rows[y], static_cast<size_t>(a.bytes_per_row)))
        << c.w << "x" << c.h << " row " << y;
}

TEST(Cleanup, GapRulesMatchThePlainPass) {
  for (bool loose : {false, true})
    for (const Page& c : kPages) {
      TestImage fast(1, 1, c.w, c.h, 1, 0xFF), plain(1, 1, c.w, c.h, 1, 0xFF);
      // Both images are drawn from the same seed, because each pass changes its own image.
      draw_page(c, 12345u + static_cast<uint32_t>(c.w), fast.record());
      draw_page(c, 12345u + static_cast<uint32_t>(c.w), plain.record());
      ASSERT_EQ(0, loose ? close_bitonal_gaps(&fast.record()) : fill_bitonal_gaps(&fast.record()));
      plain_gaps(plain.record(), loose);
      expect_same_pixels(fast.record(), plain.record(), c);
    }
}

// In place and into a separate destination (whose content only gains
// black), against each pixel's 3 x 3 neighbourhood in rows 1 .. H - 2.
TEST(Morphology, DilationMatchesThePlainPass) {
  for (const Page& c : kPages)
    for (bool in_place : {true, false}) {
      TestImage image(1, 1, c.w, c.h, 1, 0x5A), source(1, 1, c.w, c.h, 1, 0xFF), out(1, 1, c.w, c.h, 1, 0x5A);
      draw_page(c, 777u + static_cast<uint32_t>(c.h), image.record());
      draw_page(c, 777u + static_cast<uint32_t>(c.h), source.record());
      Page mark = c;
      // A band of the full width covers every pixel, so the destination begins with about 5
      // percent black scattered over it.
      mark.band = c.w, mark.percent = 5, mark.boxes = 0;
      draw_page(mark, 99u, out.record());
      TestImage expected(1, 1, c.w, c.h, 1, in_place ? 0xFF : 0x5A);
      const Plain p{source.record(), false};
      for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) {
          // Black already in a separate destination must survive; in place there is nothing to
          // keep but what the neighbourhood gives.
          bool black = !in_place && !white_at(out.record(), x, y);
          // The clamp leaves no source rows at heights 1 and 2, so there an image dilated in place
          // must end up white.
          for (int32_t sy = std::max(1, y - 1); sy <= std::min(c.h - 2, y + 1); ++sy)
            for (int32_t sx = x - 1; sx <= x + 1; ++sx) black = black || (sx >= 0 && sx < c.w && p.black(sx, sy));
          set_pixel_bit(expected.record(), x, y, !black);
        }
      for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = c.w; x < 8 * ((c.w + 7) / 8); ++x)
          set_pixel_bit(expected.record(), x, y, in_place || white_at(out.record(), x, y));
      ASSERT_EQ(0, dilate_black_3x3(&image.record(), in_place ? nullptr : &out.record()));
      expect_same_pixels(in_place ? image.record() : out.record(), expected.record(), c);
    }
}

TEST(Cleanup, BumpsAndNotchesOfASquare) {
  TestImage bump(1, 1, 24, 20, 0, 0xFF);
  for (int32_t y = 5; y < 15; ++y)
    for (int32_t x = 5; x < 15; ++x) set_pixel_bit(bump.record(), x, y, false);
  set_pixel_bit(bump.record(), 10, 4, false);
  whiten_pattern_pixels(&bump.record());
  EXPECT_TRUE(white_at(bump.record(), 10, 4));
  // The square is 10 x 10, so a count of 100 shows that the bump went and that the corners and
  // sides stayed.
  EXPECT_EQ(100, black_count(bump.record()));
  for (bool loose : {false, true}) {
    TestImage notch(1, 1, 24, 20, 0, 0xFF);
    for (int32_t y = 5; y < 15; ++y)
      for (int32_t x = 5; x < 15; ++x) set_pixel_bit(notch.record(), x, y, false);
    // The hole sits in the top row with three white pixels above it, the open side of the first
    // pattern, which both the fill and the close rules accept.
    set_pixel_bit(notch.record(), 10, 5, true);
    ASSERT_EQ(0, loose ? close_bitonal_gaps(&notch.record()) : fill_bitonal_gaps(&notch.record()));
    EXPECT_FALSE(white_at(notch.record(), 10, 5));
    // The count is back at exactly 100, so nothing was painted outside the square.
    EXPECT_EQ(100, black_count(notch.record()));
  }
}

}  // namespace
