// Region reshaping on the block grid: cuts, cross splits and merges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/RegionEdges.h"

using namespace pageprep::pictures;

namespace {

// A grid with regions drawn by digits ('2' .. '9' are region numbers).
struct drawn_grid {
  // Grid size in blocks; the cells are stored row by row, so block (x, y) is grid[y * nbx + x].
  int32_t nbx = 0, nby = 0;
  std::vector<int32_t> grid;
  std::vector<region_record> records;
  region_table table{};
  // Backing memory of both sets of cut arrays. The arrays and the table point into this object's
  // vectors, so a copied drawn_grid would still work on the source's data.
  std::vector<int32_t> store;
  cut_arrays rows{}, columns{};

  // The drawing needs at least one row, and all rows must be as long as the first, which sets nbx.
  explicit drawn_grid(const std::vector<std::string>& text, int32_t limit = 64) {
    nby = int32_t(text.size());
    nbx = int32_t(text[0].size());
    for (const std::string& r : text)
      for (char c : r) grid.push_back(c >= '2' && c <= '9' ? c - '0' : kNotCandidate);
    records.resize(size_t(nbx) * nby + 3);
    // The table starts empty with last one below first, so regions() gives 0 and the first region
    // drawn lands in records[2], the index the tests use.
    table = region_table{records.data(), int32_t(records.size()), limit, 2, 1, 1};
    // Going through the numbers in ascending order keeps the records sorted by number and leaves
    // the highest one in table.numbers. Digits that are not drawn take up no record.
    for (int32_t number = 2; number <= 9; ++number) {
      region_record r{};
      r.number = number;
      // The box starts as the whole grid, so that the count finds the region's blocks wherever
      // they were drawn.
      r.left = 0, r.top = 0, r.right = nbx - 1, r.bottom = nby - 1;
      count_region_blocks(grid.data(), nbx, &r);
      if (r.count == 0) continue;
      records[++table.last] = r;
      table.numbers = number;
    }
    // Six arrays for each axis, with one entry per column or row; the 22 x 12 grid of the L shape
    // needs 6 * 34 = 204 entries. The vector must not be resized once take() has handed out
    // pointers.
    store.assign(6 * size_t(nbx + nby), 0);
    int32_t* p = store.data();
    auto take = [&](int32_t n) {
      int32_t* q = p;
      p += n;
      return q;
    };
    columns = cut_arrays{take(nbx), take(nbx), take(nbx), take(nbx), take(nbx), take(nbx)};
    rows = cut_arrays{take(nby), take(nby), take(nby), take(nby), take(nby), take(nby)};
  }
  int32_t regions() const { return table.last - table.first + 1; }
};

// A 10 x 10-block picture with a 10-block-long, 2-block-high strip at its
// top right, one block in from the grid's left edge.
std::vector<std::string> l_shape() {
  std::vector<std::string> g(12, std::string(22, '.'));
  // Each replacement is as long as what it replaces, so the rows keep their width. The square has
  // 100 blocks and the strip 20.
  for (int32_t y = 1; y <= 10; ++y) g[y].replace(1, 10, std::string(10, '2'));
  for (int32_t y = 1; y <= 2; ++y) g[y].replace(11, 10, std::string(10, '2'));
  return g;
}

TEST(Cuts, LShapeColumnCutSavesEightyBlocks) {
  drawn_grid d(l_shape());
  region_record left, right;
  int32_t found = 0;
  // The result is the box area saved: the whole box is 20 x 10 = 200 blocks, the parts are 10 x 10
  // and 10 x 2, and 200 - 120 = 80.
  EXPECT_EQ(find_column_cut(d.grid.data(), d.nbx, d.records[2], d.columns, 0, &found, &left, &right), 80);
  EXPECT_EQ(found, 1);
  // Box corners are inclusive: the left part covers columns 1 to 10, the right part starts at 11.
  EXPECT_EQ((std::vector<int32_t>{left.left, left.top, left.right, left.bottom}), (std::vector<int32_t>{1, 1, 10, 10}));
  EXPECT_EQ((std::vector<int32_t>{right.left, right.top, right.right, right.bottom}),
            (std::vector<int32_t>{11, 1, 20, 2}));
}

TEST(Cuts, SplitRegionSeparatesTheLShapeBelowItsSaving) {
  // The saving must exceed a_small: 80 splits at a limit of 79 but not at 80.
  for (const auto& [a_small, regions] : {std::pair{79, 2}, std::pair{80, 1}}) {
    drawn_grid d(l_shape());
    int64_t saved = 0;
    EXPECT_EQ(split_region(d.grid.data(), d.nbx, &d.table, 2, a_small, d.rows, d.columns, &saved), regions - 1);
    EXPECT_EQ(d.regions(), regions) << a_small;
    EXPECT_EQ(saved, regions == 2 ? 80 : 0);
    int64_t blocks = 0, box_area = 0;
    for (int32_t i = 2; i <= d.table.last; ++i) {
      const region_record& r = d.records[i];
      blocks += r.count;
      box_area += int64_t{r.right - r.left + 1} * (r.bottom - r.top + 1);
    }
    // A split only divides the blocks between records, so their total stays 120 either way, while
    // the box area falls from 200 to 120.
    EXPECT_EQ(blocks, 120);
    EXPECT_EQ(box_area, regions == 2 ? 120 : 200);
  }
}

TEST(Cuts, NoColumnCutForNarrowRegionsOrALeftPartInColumnZero) {
  // One and two blocks wide.
  for (const std::vector<std::string>& g : {std::vector<std::string>{".2.", ".2.", ".2."},
                                            std::vector<std::string>{".22.", ".2..", ".2.."}}) {
    drawn_grid d(g);
    region_record a, b;
    // Starts at a nonzero value so that the check below proves the call resets it.
    int32_t found = 5;
    EXPECT_EQ(find_column_cut(d.grid.data(), d.nbx, d.records[2], d.columns, 0, &found, &a, &b), -1);
    EXPECT_EQ(found, 0);
  }
  // The best cut would leave column 0 alone.
  drawn_grid d({"2222222222", "2.........", "2.........", "2.........", "2.........", "2........."});
  // Cutting after column 0 would save most: the 10 x 6 box has 60 blocks, the parts 6 + 9 = 15.
  // The answer is still -1, not the next best cut.
  region_record a, b;
  int32_t found = 0;
  EXPECT_EQ(find_column_cut(d.grid.data(), d.nbx, d.records[2], d.columns, 0, &found, &a, &b), -1);
}

// Four 5 x 5 pictures in the corners of a 20 x 20 box: the cross split saves
// 75 blocks per quadrant (300 for 3 new regions).
std::vector<std::string> four_corners() {
  std::vector<std::string> g(22, std::string(22, '.'));
  for (int32_t y : {1, 16})
    for (int32_t x : {1, 16})
      for (int32_t k = 0; k < 5; ++k) g[y + k].replace(x, 5, std::string(5, '2'));
  return g;
}

TEST(CrossSplit, KeptWhenThePiecesSaveEnoughUndoneOtherwise) {
  // The 300 blocks saved are shared among 3 new regions, 100 for each. Here a saving equal to the
  // limit is enough, whereas split_region needs more than its limit.
  for (const auto& [a_small, kept] : {std::pair{100, true}, std::pair{101, false}}) {
    drawn_grid d(four_corners());
    // Copies from before the call, since an undone split must restore the grid as well as the
    // record.
    const std::vector<int32_t> grid_before = d.grid;
    const region_record record_before = d.records[2];
    int64_t saved = 0;
    EXPECT_EQ(cross_split_region(d.grid.data(), d.nbx, d.nby, &d.table, 2, a_small, 1, d.rows, d.columns, &saved),
              kept ? 1 : 0);
    if (kept) {
      EXPECT_EQ(d.regions(), 4);
      EXPECT_EQ(saved, 300);
      for (int32_t i = 2; i <= d.table.last; ++i) EXPECT_EQ(d.records[i].count, 25);
    } else {
      EXPECT_EQ(d.regions(), 1);
      EXPECT_EQ(saved, 0);
      EXPECT_EQ(d.grid, grid_before);
      EXPECT_EQ(d.records[2].count, record_before.count);
      EXPECT_EQ(d.records[2].right, record_before.right);
      // The region numbers given out during the attempt must be released too.
      EXPECT_EQ(d.table.numbers, 2);
    }
  }
}

struct merge_case {
  const char* name;
  std::vector<std::string> grid;
  int32_t area_limit;
  int32_t regions;  // after merging
};

class Merges : public ::testing::TestWithParam<merge_case> {};

TEST_P(Merges, CloseRegionsMergeIntoTheLowerIndex) {
  const merge_case& c = GetParam();
  drawn_grid d(c.grid);
  int32_t blocks = 0;
  // Merging relabels blocks but does not fill the gap between regions, so this total must come out
  // the same afterwards.
  for (int32_t i = 2; i <= d.table.last; ++i) blocks += d.records[i].count;
  merge_close_regions(d.grid.data(), d.nbx, &d.table, c.area_limit);
  EXPECT_EQ(d.regions(), c.regions) << c.name;
  int32_t after = 0;
  for (int32_t i = 2; i <= d.table.last; ++i) after += d.records[i].count;
  EXPECT_EQ(after, blocks) << c.name;
  if (c.regions == 1) {
    EXPECT_EQ(d.records[2].number, 2) << c.name;
    for (int32_t v : d.grid) EXPECT_TRUE(v == 2 || v == kNotCandidate) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Merges,
    ::testing::Values(
        // Union 11 x 3 = 33 blocks, boxes 15 + 15: waste 3.
        merge_case{"near pair", {"222.3333", "222.3333", "222.3333"}, 4, 1},
        merge_case{"near pair, limit at the waste", {"2222.333", "2222.333", "2222.333"}, 3, 2},
        merge_case{"far pair", {"22......33", "22......33"}, 8, 2},
        // A small region inside the pair's union joins too.
        merge_case{"region inside the union", {"22...33", "22.4.33", "22...33"}, 8, 1}));

}  // namespace
