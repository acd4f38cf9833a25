/*
 * Checks the path from pixels to components: measuring a run within a row, extracting a page's
 * runs, and joining them into labelled components, then two helpers that compare and draw a
 * component's runs. Label chains extraction and labelling for the component tests. Hand-made
 * shapes pin the edge cases, and random pages are compared with an independent flood fill.
 */
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "TestPage.h"

namespace tarn::handprint {
namespace {

using test::Page;

TEST(RunLength, ByteTableCases) {
  struct Case { uint8_t byte; int x; int length; bool ink; };
  // Clear bits are ink. 0x0F has four clear bits from column 0, and from column 5 three set bits
  // remain in the byte.
  const Case cases[] = {{0x0F, 0, 4, true}, {0x0F, 5, 3, false}, {0x00, 3, 5, true}, {0xFF, 7, 1, false}};
  for (const Case& c : cases) {
    uint8_t row[4] = {c.byte, 0x55, 0x55, 0x55};  // a break right after the byte
    uint8_t* rows[1] = {row};
    bool ink = false;
    // 0x55 starts with a background bit, so ink runs stop at the byte end.
    const int n = run_length_at(rows, 0, c.x, 32, 4, 8, &ink);
    EXPECT_EQ(n, c.length) << int(c.byte) << "@" << c.x;
    EXPECT_EQ(ink, c.ink);
  }
}

TEST(ExtractRuns, AllInkRowsOfOddWidthsAreOneRunToTheLastColumn) {
  // The widths fall on and beside byte edges: 13 ends five bits into its second byte, so the run
  // must stop at column 12.
  for (int w : {1, 7, 8, 9, 13, 31, 33, 100}) {
    Page p(w, 2);
    p.Fill(0, 1, w - 1, 1);
    run_list runs;
    ASSERT_EQ(extract_runs(p.rec(), runs), 0);
    ASSERT_EQ(runs.runs.size(), 1u) << w;
    EXPECT_EQ(runs.runs[0].row, 1);
    EXPECT_EQ(runs.runs[0].first, 0);
    EXPECT_EQ(runs.runs[0].last, w - 1) << w;
    EXPECT_EQ(runs.row_count[1], 1);
  }
}

std::vector<component_record> Label(Page& p) {
  run_list runs;
  std::vector<component_record> comps;
  // EXPECT is used because gtest's ASSERT macros return without a value and so need a void
  // function.
  EXPECT_EQ(extract_runs(p.rec(), runs), 0);
  EXPECT_EQ(label_components(runs, p.rec().width, p.rec().height, comps), 0);
  return comps;
}

TEST(LabelComponents, ShapeCases) {
  struct Case {
    const char* what;
    std::vector<std::array<int, 4>> boxes;  // filled rectangles
    size_t components;
  };
  // Runs join across corners: columns 0 to 3 and 4 to 6 on adjacent rows are one component. The
  // arms of the U look separate until row 9, so labels already given must be merged.
  const Case cases[] = {
      {"corner touch", {{0, 0, 3, 0}, {4, 1, 6, 1}}, 1},
      {"empty row between", {{0, 0, 3, 0}, {0, 2, 3, 2}}, 2},
      {"U shape meets at the bottom", {{0, 0, 1, 8}, {8, 0, 9, 8}, {0, 9, 9, 9}}, 1},
      {"single pixel", {{5, 5, 5, 5}}, 1},
      {"no ink", {}, 0},
  };
  for (const Case& c : cases) {
    Page p(16, 12);
    for (auto& b : c.boxes) p.Fill(b[0], b[1], b[2], b[3]);
    const auto comps = Label(p);
    ASSERT_EQ(comps.size(), c.components) << c.what;
    if (c.components == 1 && !c.boxes.empty()) {
      // The start values lie outside the 16 x 12 page, so the first box replaces them all.
      int l = 99, t = 99, r = -1, b = -1, pixels = 0;
      for (auto& x : c.boxes) {
        l = std::min(l, x[0]), t = std::min(t, x[1]), r = std::max(r, x[2]), b = std::max(b, x[3]);
        // Adding areas is right only while the boxes of a case do not overlap; the U gives 18 + 18
        // + 10 = 46.
        pixels += (x[2] - x[0] + 1) * (x[3] - x[1] + 1);
      }
      EXPECT_EQ(comps[0].left, l) << c.what;
      EXPECT_EQ(comps[0].top, t);
      EXPECT_EQ(comps[0].right, r);
      EXPECT_EQ(comps[0].bottom, b);
      EXPECT_EQ(comps[0].pixels, pixels) << c.what;
    }
  }
}

TEST(LabelComponents, NumberedFromTheLastRunBackwards) {
  Page p(16, 12);
  p.Ink(1, 1);
  p.Ink(10, 8);
  const auto comps = Label(p);
  ASSERT_EQ(comps.size(), 2u);
  // The lower pixel comes first, and each label equals the component's index in the vector.
  EXPECT_EQ(comps[0].left, 10);
  EXPECT_EQ(comps[0].label, 0);
  EXPECT_EQ(comps[1].left, 1);
  EXPECT_EQ(comps[1].label, 1);
}

// Reference: flood fill over pixels with 8-connectivity.
std::set<std::set<int>> Reference(const Page& p) {
  const int w = p.image.record.width, h = p.image.record.height;
  std::vector<int> seen(static_cast<size_t>(w) * h, 0);
  // Sets of pixel indices compare equal whatever order the components were found in.
  std::set<std::set<int>> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!p.IsInk(x, y) || seen[y * w + x]) continue;
      std::set<int> comp;
      std::vector<int> stack{y * w + x};
      seen[y * w + x] = 1;
      while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        comp.insert(v);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = v % w + dx, ny = v / w + dy;
            // The column and row are tested separately, since an index alone would let column -1
            // wrap to the end of the row above. Pixels are marked when pushed, so none enters the
            // stack twice.
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx] || !p.IsInk(nx, ny)) continue;
            seen[ny * w + nx] = 1;
            stack.push_back(ny * w + nx);
          }
      }
      out.insert(comp);
    }
  return out;
}

TEST(LabelComponents, MatchesAReferenceLabellingOnRandomPages) {
  // The fixed seed gives the same 40 pages on each run, so a reported trial number can be
  // reproduced.
  std::mt19937 rng(11);
  for (int trial = 0; trial < 40; ++trial) {
    const int w = 8 + static_cast<int>(rng() % 90), h = 4 + static_cast<int>(rng() % 60);
    const int percent = 10 + static_cast<int>(rng() % 50);
    Page p(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (static_cast<int>(rng() % 100) < percent) p.Ink(x, y);
    const auto comps = Label(p);
    std::set<std::set<int>> ours;
    for (const auto& c : comps) {
      std::set<int> s;
      for (const auto& r : c.runs)
        for (int x = r.first; x <= r.last; ++x) s.insert(r.row * w + x);
      // The set drops repeated pixels, so overlapping runs or a wrong pixel count show up here.
      EXPECT_EQ(static_cast<int>(s.size()), c.pixels);
      ours.insert(s);
    }
    EXPECT_EQ(ours, Reference(p)) << "trial " << trial;
  }
}

TEST(RunsTouch, SameRowOverlapOnlyNotDiagonal) {
  component_record a{}, b{}, c{};
  a.runs = {{3, 0, 4}};
  b.runs = {{4, 5, 7}};   // diagonal below-right
  c.runs = {{3, 4, 9}};   // shares column 4 in row 3
  // Unlike labelling, which joins diagonal runs, this test needs a shared column in the same row.
  EXPECT_EQ(runs_touch(a, b), 0);
  EXPECT_EQ(runs_touch(a, c), 1);
}

TEST(DrawRuns, ClearsExactlyTheRunBitsAndRefusesOtherDepths) {
  Page p(40, 3);
  component_record c{};
  // Columns 3 to 5 stay inside one byte; 6 to 30 cover a partial byte, two whole ones and another
  // partial one, so both edge masks are tried.
  c.runs = {{1, 3, 5}, {2, 6, 30}};
  ASSERT_EQ(draw_runs_bitonal(p.rec(), c), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 40; ++x)
      EXPECT_EQ(p.IsInk(x, y), (y == 1 && x >= 3 && x <= 5) || (y == 2 && x >= 6 && x <= 30)) << x << "," << y;
  image_record grey = p.rec();
  // Only the depth field of the copied record changes, which must be enough for the refusal.
  grey.bits_per_pixel = 8;
  EXPECT_EQ(draw_runs_bitonal(grey, c), -9);
}

}  // namespace
}  // namespace tarn::handprint
