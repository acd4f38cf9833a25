// The region grid: grouping with its minimums and its record bounds, the
// picture test, the hole closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/RegionGrid.h"

using namespace pageprep::pictures;

namespace {

// A grid from rows of text: '#' candidate, '.' free.
std::vector<int32_t> grid_of(const std::vector<std::string>& rows) {
  std::vector<int32_t> g;
  for (const std::string& r : rows)
    for (char c : r) g.push_back(c == '#' ? 1 : kNotCandidate);
  return g;
}

TEST(Grouping, ThreeByTenStripIsKeptThenDroppedAsTooNarrow) {
  std::vector<std::string> rows(12, std::string(8, '.'));
  for (int32_t y = 1; y <= 10; ++y) rows[y].replace(2, 3, "###");
  std::vector<int32_t> grid = grid_of(rows);
  std::vector<region_record> records(8 * 12 + 3);
  int32_t last = 0, count = 0;
  ASSERT_EQ(label_block_regions(grid.data(), 8, 12, 8, records.data(), int32_t(records.size()), 2, &last, 2, 2, 4, 4,
                                8, 24, &count),
            0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(records[2].count, 30);
  EXPECT_EQ(records[2].left, 2);
  EXPECT_EQ(records[2].bottom, 10);
  drop_small_regions(records.data(), 2, &last);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(grid[1 * 8 + 2], 2);  // the blocks keep their number
}

TEST(Grouping, RejectedRegionsAreMarkedAndTheirNumberReused) {
  // A 2-block speck (too small) before a 3 x 3 region (kept with minimum 8).
  std::vector<int32_t> grid = grid_of({"##......", "........", "........", ".....###", ".....###", ".....###"});
  std::vector<region_record> records(8 * 6 + 3);
  int32_t last = 0, count = 0;
  ASSERT_EQ(label_block_regions(grid.data(), 8, 6, 8, records.data(), int32_t(records.size()), 2, &last, 1, 1, 3, 3,
                                8, 12, &count),
            0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(grid[0], kDroppedBlock);
  EXPECT_EQ(grid[3 * 8 + 5], 2);
  EXPECT_EQ(records[2].count, 9);
}

// Pages of few blocks full of regions: the grouping never writes past the
// records it is given (the last entry is a guard).
TEST(Grouping, RecordIndicesStayBelowTheCapacity) {
  for (int32_t capacity : {3, 4, 6, 12}) {
    std::vector<std::string> rows(9, std::string(9, '.'));
    for (int32_t y = 0; y < 9; y += 2)
      for (int32_t x = 0; x < 9; x += 2) rows[y][x] = '#';
    std::vector<int32_t> grid = grid_of(rows);
    std::vector<region_record> records(capacity + 1);
    records[capacity].number = -77;
    int32_t last = 0, count = 0;
    ASSERT_EQ(label_block_regions(grid.data(), 9, 9, 9, records.data(), capacity, 2, &last, 1, 1, 1, 1, 1, 81 / 4,
                                  &count),
              0);
    EXPECT_EQ(records[capacity].number, -77) << capacity;
    EXPECT_LT(last, capacity) << capacity;
    EXPECT_EQ(count, capacity - 2) << capacity;
  }
}

struct kind_case {
  const char* name;
  int32_t w, h, light, dark, grey, coloured, dominant, foreign;
  int32_t kind;
};

class PictureKind : public ::testing::TestWithParam<kind_case> {};

TEST_P(PictureKind, ShapeAndColourCounts) {
  const kind_case& c = GetParam();
  region_record r{};
  r.shape_left = 3, r.shape_top = 5, r.shape_right = 3 + c.w - 1, r.shape_bottom = 5 + c.h - 1;
  r.light = c.light, r.dark = c.dark, r.grey = c.grey, r.coloured = c.coloured;
  r.holds_dominant = c.dominant, r.foreign_colour = c.foreign;
  EXPECT_EQ(picture_kind(r), c.kind) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureKind,
    ::testing::Values(kind_case{"square, five clusters, two coloured", 10, 10, 1, 1, 1, 2, 1, 1, 1},
                      kind_case{"square, too few clusters", 10, 10, 0, 0, 0, 2, 1, 1, 0},
                      // One coloured cluster that is a dominant page colour: a grey picture at best.
                      kind_case{"one dominant coloured cluster, with grey", 10, 10, 1, 1, 2, 1, 1, 0, 2},
                      kind_case{"one foreign coloured cluster", 10, 10, 2, 1, 0, 1, 0, 1, 1},
                      kind_case{"grey picture", 12, 8, 1, 1, 3, 0, 0, 0, 2},
                      kind_case{"grey, one cluster short", 12, 8, 1, 1, 2, 0, 0, 0, 0},
                      // Ratio 6 and big: 9 clusters needed.
                      kind_case{"long thin, two grey", 24, 4, 0, 0, 2, 0, 0, 0, 0},
                      kind_case{"long thin, nine grey", 24, 4, 0, 0, 9, 0, 0, 0, 2},
                      kind_case{"three wide", 3, 20, 5, 5, 5, 5, 0, 1, 0}));

// An 8 x 8 region with a one-block hole (the closing fills it), a 3 x 3
// inner hole (filled below a_large blocks) and a 3 x 3 notch on the box's
// right side (never filled).
TEST(HoleClosing, InnerHolesFilledNotchAtTheBoxEdgeKept) {
  for (const auto& [a_large, big_hole_filled] : {std::pair{20, true}, std::pair{9, false}}) {
    const std::vector<std::string> rows = {"..........", ".########.", ".#.######.", ".########.",
                                           ".#####....", ".#####....", ".#####....", ".#...####.",
                                           ".#...####.", ".#...####.", ".########.", ".........."};
    std::vector<int32_t> grid = grid_of(rows);
    for (int32_t& v : grid) v = v == 1 ? 5 : v;
    std::vector<region_record> records(10);
    region_record& r = records[2];
    r.number = 5, r.left = 1, r.top = 1, r.right = 8, r.bottom = 10;
    int32_t last = 2;
    ASSERT_EQ(close_region_holes(grid.data(), 10, 12, a_large, records.data(), 2, &last), 0);
    auto at = [&](int32_t x, int32_t y) { return grid[y * 10 + x]; };
    EXPECT_EQ(at(2, 2), 5);
    EXPECT_EQ(at(3, 8) == 5, big_hole_filled) << a_large;
    EXPECT_EQ(at(8, 5), kNotCandidate);
    EXPECT_EQ(at(7, 4), kNotCandidate);
  }
}

}  // namespace
