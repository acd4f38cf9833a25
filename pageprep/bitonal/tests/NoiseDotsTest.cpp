// The assessment of isolated dots: clean, speckled and dot-matrix pages,
// the dotted-line rule of the block count, the strips of the dot-matrix
// count, and pages and settings that used to divide by zero or overflow.
#include <gtest/gtest.h>

#include "BitonalTestPages.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/NoiseDots.h"

namespace {

using namespace bitonal_test;

// Solid bars of text height: no dots.
void paint_bars(image_record& page) {
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x)
      if ((y % 40) >= 10 && (y % 40) < 22 && (x % 16) < 10 && x > 8 && y > 8 && x < page.width - 8)
        set_white(page, x, y, false);
}

// Four scattered single-pixel dots in every `every`-th block of 24 pixels.
void paint_dots(image_record& page, int32_t every = 1, int32_t size = 1) {
  int32_t block = 0;
  for (int32_t by = 0; by + 24 <= page.height; by += 24)
    for (int32_t bx = 0; bx + 24 <= page.width; bx += 24, ++block) {
      if (block % every) continue;
      for (const auto& [dx, dy] : {std::pair{4, 4}, {14, 6}, {6, 16}, {18, 18}})
        for (int32_t j = 0; j < size; ++j)
          for (int32_t i = 0; i < size; ++i) set_white(page, bx + dx + i, by + dy + j, false);
    }
}

// Dot-matrix text lines: dots every 4 pixels on 5 rows (17 rows high)
// between `x_from` and `x_to`, a line every 40 rows.
void paint_dot_matrix(image_record& page, int32_t x_from, int32_t x_to) {
  for (int32_t top = 20; top + 20 < page.height; top += 40)
    for (int32_t y = top; y <= top + 16; y += 4)
      for (int32_t x = x_from; x < x_to; x += 4) set_white(page, x, y, false);
}

struct Assessment {
  int32_t result = 0, small = 0, large = 0, dot_matrix = 0, kind = -7;
  Page mask{1, 1, 1};
  Assessment(const bitonal_settings& s, const image_record& page, int32_t pictures = 0) {
    free_image_record(mask.get());
    result = assess_specks(s, page, pictures, mask.get(), &small, &large, &dot_matrix, &kind);
  }
};

TEST(AssessSpecks, CleanPageHasNoSpeckProblem) {
  Page page(1, 480, 360, 0xFF, 200);
  paint_bars(*page);
  Assessment a(default_bitonal_settings(), *page);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.kind, kNoSpeckProblem);
  EXPECT_EQ(a.small, 0);
  EXPECT_EQ(a.large, 0);
  EXPECT_EQ(black_count(*a.mask), 0);
}

TEST(AssessSpecks, KindsOfSpeckledPages) {
  struct Case {
    int32_t dot_size;
    bool dot_matrix_page;
    int32_t dot_matrix_enable;
    int32_t kind;
  };
  const Case cases[] = {
      {1, false, 1, kSmallSpecks},           // no dotted lines: counted, still kind 1
      {1, false, 0, kSmallSpecks},           // no dot-matrix count at all
      {4, false, 0, kLargeSpecks},           // found at half resolution
      {1, true, 1, kSmallSpecksDotMatrix},   // the dots of dot-matrix print
      {1, true, 0, kSmallSpecks},
  };
  for (const Case& c : cases) {
    Page page(1, 1700, 480, 0xFF, 200);
    if (c.dot_matrix_page) paint_dot_matrix(*page, 0, 1700);
    else paint_dots(*page, 1, c.dot_size);
    bitonal_settings s = default_bitonal_settings();
    s.dot_matrix_enable = c.dot_matrix_enable;
    Assessment a(s, *page);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.kind, c.kind) << "size " << c.dot_size << " dot matrix " << c.dot_matrix_page;
    if (c.dot_matrix_enable == 0) {
      EXPECT_EQ(a.dot_matrix, -1);
    }
    if (c.kind == kSmallSpecksDotMatrix) {
      EXPECT_EQ(a.large, -1);  // half resolution skipped
    }
    // The mask marks exactly the page's dots.
    EXPECT_GT(black_count(*a.mask), 0);
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 1700; ++x)
        if (!white_at(*a.mask, x, y)) {
          ASSERT_FALSE(white_at(*page, x, y));
        }
  }
}

TEST(CountSpeckBlocks, DotsInARowAreADottedLine) {
  struct Case {
    bool in_a_row;
    int32_t blocks;
  };
  for (const Case& c : {Case{true, 0}, Case{false, 1}}) {
    Page page(1, 48, 48, 0xFF, 200);
    for (int32_t k = 0; k < 5; ++k) set_white(*page, 2 + 4 * k, c.in_a_row ? 10 : 2 + 4 * k, false);
    int32_t count = -1;
    ASSERT_EQ(count_speck_blocks(default_bitonal_settings(), page.get(), &count), 0);
    EXPECT_EQ(count, c.blocks);
    EXPECT_EQ(black_count(*page), 0);  // the dots are removed either way
  }
}

TEST(CountDotMatrixLines, StripsOfTheWidthAtTwoHundredDpi) {
  // 96-pixel strips on a page 1700 wide: x0 = 0 .. 1536, 17 strips; a line
  // counts when the neighbouring strip holds it too.
  struct Case {
    int32_t x_from, x_to, lines;
  };
  const Case cases[] = {{0, 1700, 17 * 11}, {1440, 1700, 2 * 11}, {1536, 1700, 0}, {0, 96, 0}};
  for (const Case& c : cases) {
    Page page(1, 1700, 480, 0xFF, 200);
    paint_dot_matrix(*page, c.x_from, c.x_to);
    EXPECT_EQ(count_dot_matrix_lines(default_bitonal_settings(), *page, 0), c.lines) << c.x_from;
  }
  // Turned a quarter, the same lines are found column-wise.
  Page page(1, 480, 1700, 0xFF, 200);
  for (int32_t top = 20; top + 20 < 480; top += 40)
    for (int32_t x = top; x <= top + 16; x += 4)
      for (int32_t y = 0; y < 1700; y += 4) set_white(*page, x, y, false);
  EXPECT_EQ(count_dot_matrix_lines(default_bitonal_settings(), *page, 0), 0);
  EXPECT_EQ(count_dot_matrix_lines(default_bitonal_settings(), *page, 1), 17 * 11);
  EXPECT_EQ(dot_matrix_score(default_bitonal_settings(), *page, 10), 17 * 11);
}

TEST(AssessSpecks, PagesAndSettingsWithoutBlocksHaveNoSpeckProblem) {
  struct Case {
    const char* what;
    int32_t width, height, pictures, block_step, dm_step, dm_line_height;
  };
  const Case cases[] = {
      {"all picture", 480, 360, 100, 24, 96, 20},
      {"smaller than a block", 20, 20, 0, 24, 96, 20},
      {"block step 0", 96, 96, 0, 0, 96, 20},
      {"negative block step", 96, 96, 0, -5, 96, 20},
      {"strip width 0", 240, 240, 0, 24, 0, 20},
      {"line height 0", 240, 240, 0, 24, 96, 0},
      {"one pixel", 1, 1, 0, 1, 96, 20},
  };
  for (const Case& c : cases) {
    Page page(1, c.width, c.height, 0xFF, 200);
    paint_dots(*page);
    bitonal_settings s = default_bitonal_settings();
    s.block_step = c.block_step;
    s.dm_step = c.dm_step;
    s.dm_line_height = c.dm_line_height;
    s.max_speck_count = c.block_step;  // 0 and negative bucket counts too
    Assessment a(s, *page, c.pictures);
    EXPECT_EQ(a.result, 0) << c.what;
    if (c.pictures == 100 || c.width < 24) {
      EXPECT_EQ(a.kind, kNoSpeckProblem) << c.what;
    }
  }
}

TEST(AssessSpecks, LargePagesCountInSixtyFourBits) {
  // A4 at 600 dpi: 100 x width x height and the score product pass 2^31.
  struct Case {
    int32_t every, kind;
  };
  for (const Case& c : {Case{1, kSmallSpecks}, Case{250, kSmallSpecks}, Case{700, kNoSpeckProblem}}) {
    Page page(1, 4960, 7016, 0xFF, 600);
    paint_dots(*page, c.every);
    bitonal_settings s = default_bitonal_settings();
    s.dot_matrix_enable = 0;
    Assessment a(s, *page);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.kind, c.kind) << c.every;
    EXPECT_GE(a.small, 0);
  }
}

}  // namespace
