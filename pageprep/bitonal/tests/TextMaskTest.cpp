// The text mask drawn from text lines: which components are candidates,
// pages without lines, and the text test's mask on pages of few or no
// components.
#include <gtest/gtest.h>

#include "BitonalTestPages.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/RunLists.h"
#include "pageprep/TextMask.h"

namespace {

using namespace bitonal_test;

void block(image_record& page, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  for (int32_t y = y0; y < y0 + h; ++y)
    for (int32_t x = x0; x < x0 + w; ++x) set_white(page, x, y, false);
}

// The mask from the lines of the page's black components.
int64_t line_mask_black(const image_record& page, int32_t smallest) {
  run_lists runs;
  component_list list;
  init_run_lists(&runs);
  init_component_list(&list);
  EXPECT_EQ(build_run_lists(page, &runs), 0);
  EXPECT_EQ(label_components(page, INT32_MAX, 0, runs.black.count, runs.black.runs, runs.black.row_index, 1,
                             &list.black),
            0);
  Page mask(1, page.width, page.height, 0, page.x_dpi);
  EXPECT_EQ(text_mask_from_lines(page, list, smallest, mask.get()), 0);
  free_component_list(&list);
  free_run_lists(&runs);
  return black_count(*mask);
}

TEST(TextMaskFromLines, CandidatesBySizeAndLines) {
  struct Case {
    const char* what;
    int32_t w, h, smallest;
    int32_t count;
    bool in_mask;
  };
  const Case cases[] = {
      {"three letters", 14, 20, 12, 3, true},
      {"too small in both directions", 10, 10, 12, 3, false},
      {"small ones with a smaller limit", 10, 10, 10, 3, true},
      {"two letters make no line", 14, 20, 12, 2, false},
  };
  for (const Case& c : cases) {
    Page page(1, 300, 200, 0xFF, 200);
    for (int32_t k = 0; k < c.count; ++k) block(*page, 20 + k * (c.w + 4), 120 - c.h, c.w, c.h);
    EXPECT_EQ(line_mask_black(*page, c.smallest), c.in_mask ? black_count(*page) : 0) << c.what;
  }
}

TEST(TextMaskFromLines, ThinWideComponentsAreCandidates) {
  // 12 x 3 with 20 pixels: wide enough to be a candidate (a short one, so
  // it never starts a line); three letters with it stay a line of three.
  Page page(1, 300, 200, 0xFF, 200);
  for (int32_t k = 0; k < 3; ++k) block(*page, 20 + k * 18, 100, 14, 20);
  for (int32_t x = 0; x < 12; ++x) set_white(*page, 80 + x, 130, false);
  for (int32_t x = 0; x < 8; ++x) set_white(*page, 82 + x, 131, false);
  EXPECT_EQ(line_mask_black(*page, 12), 3 * 14 * 20);
}

TEST(MeasureTextMask, TextTestOnPagesOfFewOrNoComponents) {
  bitonal_settings s = default_bitonal_settings();
  orientation_settings o = default_orientation_settings();
  // No black component: the text test's all-white mask stands.
  Page empty(1, 200, 120, 0xFF, 200), mask(1, 200, 120, 0, 200);
  ASSERT_EQ(measure_text_mask(*empty, s, o, 12, mask.get()), 0);
  EXPECT_EQ(black_count(*mask), 0);
  // Blocks the text test does not take for characters: the lines decide.
  Page blocks(1, 200, 120, 0xFF, 200);
  for (int32_t k = 0; k < 4; ++k) block(*blocks, 10 + k * 24, 60, 20, 20);
  ASSERT_EQ(measure_text_mask(*blocks, s, o, 12, mask.get()), 0);
  EXPECT_EQ(black_count(*mask), 4 * 20 * 20);
  s.text_by_orientation = 0;
  ASSERT_EQ(measure_text_mask(*blocks, s, o, 12, mask.get()), 0);
  EXPECT_EQ(black_count(*mask), 4 * 20 * 20);
}

}  // namespace
