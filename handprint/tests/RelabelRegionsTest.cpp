/*
 * Builds small pages of boxes with known classes and checks the two stages that follow
 * classification: relabelling blocks from their neighbours, and merging hand blocks into regions.
 * Scene turns the boxes into blocks, components and a label map; the relabelling tests run it
 * through Relabel, while the region tests hand its blocks straight to build_hand_print_regions.
 * Both stages change the blocks in place, so tests read the outcome from the Scene as well as from
 * returned values.
 */
#include <gtest/gtest.h>

#include "TestPage.h"

namespace tarn::handprint {
namespace {

// Blocks given by box and class, with a label map drawn from their boxes and
// one solid component each (for the region stage).
struct Scene {
  int width, height;
  std::vector<block_record> blocks;
  // Blocks point into this vector, so it must not reallocate once they are made; the blocks of a
  // copied Scene would still point at the source's components.
  std::vector<component_record> comps;
  std::vector<int32_t> map;
  Scene(int w, int h, const std::vector<std::array<int, 5>>& boxes) : width(w), height(h) {
    comps.reserve(boxes.size());
    // A box is left, top, right, bottom and class, with both ends included: 100 to 119 is 20 wide,
    // hence the + 1 in sizes and pixel counts.
    for (const auto& b : boxes) {
      component_record c{};
      c.left = b[0], c.top = b[1], c.right = b[2], c.bottom = b[3];
      for (int y = b[1]; y <= b[3]; ++y)
        c.runs.push_back({static_cast<int16_t>(y), static_cast<int16_t>(b[0]), static_cast<int16_t>(b[2])});
      c.pixels = (b[2] - b[0] + 1) * (b[3] - b[1] + 1);
      comps.push_back(c);
      block_record r{};
      r.left = b[0], r.top = b[1], r.right = b[2], r.bottom = b[3];
      r.width = b[2] - b[0] + 1, r.height = b[3] - b[1] + 1;
      r.pixels = c.pixels;
      r.cls = b[4];
      r.component = &comps.back();
      // Every block starts with no neighbour (-1) and a huge gap, so links seen after Relabel were
      // found by it.
      for (int k = 0; k < 8; ++k) r.neighbours[k] = -1, r.gaps[k] = 999999, r.overlaps[k] = 0;
      blocks.push_back(r);
    }
    // Pixels outside every box must read kNoBlock, so the map is filled before the boxes are drawn
    // in.
    map.assign(static_cast<size_t>(w) * h, kNoBlock);
    build_block_label_map(blocks, w, map);
  }
  std::vector<int> Relabel(int dpi = 300) {
    relabel_blocks_by_context(blocks, width, height, map, dpi);
    std::vector<int> out;
    for (auto& b : blocks) out.push_back(b.cls);
    return out;
  }
};

std::vector<std::array<int, 5>> Line(const std::vector<int>& classes, int height = 30, int gap = 10) {
  std::vector<std::array<int, 5>> boxes;
  int x = 10;
  for (int c : classes) {
    // With the defaults the boxes cover columns 10 to 29, 40 to 59 and so on, all on rows 20 to
    // 49.
    boxes.push_back({x, 20, x + 19, 20 + height - 1, c});
    x += 20 + gap;
  }
  return boxes;
}

TEST(Relabel, ScenariosOnOneLine) {
  struct Case {
    const char* what;
    std::vector<int> before, after;
  };
  // As the case names tell, 32 is machine print, 16 hand print, 10 uncertain and 2 rejected. A
  // lone 10 between hand pairs stays, but two side by side are turned.
  const Case cases[] = {
      {"hand block inside a machine line", {32, 32, 16, 32, 32}, {32, 32, 32, 32, 32}},
      {"two uncertain blocks between hand pairs", {16, 16, 10, 10, 16, 16}, {16, 16, 16, 16, 16, 16}},
      {"one uncertain block between hand blocks stays", {16, 16, 10, 16, 16}, {16, 16, 10, 16, 16}},
      {"rejected block between hand blocks", {16, 2, 16}, {16, 16, 16}},
      {"all machine stays", {32, 32, 32}, {32, 32, 32}},
  };
  for (const Case& c : cases) {
    Scene s(400, 100, Line(c.before));
    EXPECT_EQ(s.Relabel(), c.after) << c.what;
  }
}

TEST(Relabel, NeighboursFoundInFourDirections) {
  Scene s(300, 300, {{100, 100, 119, 129, 32}, {60, 100, 79, 129, 32}, {140, 100, 159, 129, 32},
                     {100, 40, 119, 69, 32}, {100, 160, 119, 189, 32}});
  s.Relabel();
  const block_record& b = s.blocks[0];
  EXPECT_EQ(b.neighbours[L1], 1);
  // The gap is the difference of the facing edges, 21, one more than the 20 blank columns between
  // them.
  EXPECT_EQ(b.gaps[L1], 100 - 79);
  // Equal heights still give 96, not 100: the shared rows count as 129 - 100 = 29, divided by the
  // full height of 30 and truncated.
  EXPECT_EQ(b.overlaps[L1], 29 * 100 / 30);
  EXPECT_EQ(b.neighbours[R1], 2);
  EXPECT_EQ(b.neighbours[U1], 3);
  EXPECT_EQ(b.neighbours[D1], 4);
  EXPECT_EQ(b.neighbours[L2], -1);
}

TEST(Relabel, IsolatedBlockKeepsItsClass) {
  for (int c : {1, 2, 10, 16, 32}) {
    Scene s(400, 400, {{150, 150, 179, 189, c}});
    EXPECT_EQ(s.Relabel()[0], c);
  }
}

TEST(Regions, WordsOnOneLineMergeWithinHalfAnInch) {
  struct Case { int gap; int regions; };
  // Half an inch is 150 pixels at 300 dpi. A gap of 149 blank columns puts the edges 349 - 199 =
  // 150 apart and still merges; 200 gives 201 and does not.
  for (const Case& c : {Case{100, 1}, Case{149, 1}, Case{200, 2}}) {
    Scene s(1200, 300, {{100, 100, 199, 159, BLOCK_HAND}, {200 + c.gap, 100, 299 + c.gap, 159, BLOCK_HAND}});
    hand_print_region regions[10];
    int32_t count = 10;
    std::vector<int16_t> rows(300), cols(1200);
    ASSERT_EQ(build_hand_print_regions(s.blocks, 0, regions, &count, 1200, 300, 300, false, detector_parameters{},
                                       rows, cols),
              0);
    EXPECT_EQ(count, c.regions) << c.gap;
    if (c.regions == 1) {
      EXPECT_EQ(regions[0].left, 100);
      EXPECT_EQ(regions[0].right, 299 + c.gap);
      EXPECT_EQ(regions[0].score, 0);
    }
  }
}

TEST(Regions, TinyRegionIsDroppedToMachineAndSpecksInsideAreAbsorbed) {
  // At 300 dpi: a 20-wide hand region far from others is dropped (tiny = 30);
  // a speck inside a large region becomes hand print.
  Scene s(1500, 600, {{100, 100, 119, 119, BLOCK_HAND},
                      {600, 100, 899, 199, BLOCK_HAND},
                      {700, 150, 705, 155, BLOCK_SMALL}});
  hand_print_region regions[10];
  int32_t count = 10;
  std::vector<int16_t> rows(600), cols(1500);
  ASSERT_EQ(build_hand_print_regions(s.blocks, 0, regions, &count, 1500, 600, 300, false, detector_parameters{},
                                     rows, cols),
            0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(regions[0].left, 600);
  // Dropping a region also rewrites the class of its block.
  EXPECT_EQ(s.blocks[0].cls, BLOCK_MACHINE);
  EXPECT_EQ(s.blocks[2].cls, BLOCK_HAND);
  EXPECT_EQ(s.blocks[2].group, 0);
}

TEST(Regions, CapacityLimitsTheRecordsWritten) {
  std::vector<std::array<int, 5>> boxes;
  // Squares of 100 pixels stand in four columns 400 apart and three rows 300 apart, too far to
  // merge, so 12 regions compete for five records.
  for (int k = 0; k < 12; ++k) boxes.push_back({50 + (k % 4) * 400, 50 + (k / 4) * 300, 149 + (k % 4) * 400,
                                                149 + (k / 4) * 300, BLOCK_HAND});
  Scene s(1700, 1000, boxes);
  hand_print_region regions[5];
  // On entry count is the capacity of the array; on return it is the number of records written.
  int32_t count = 5;
  std::vector<int16_t> rows(1000), cols(1700);
  ASSERT_EQ(build_hand_print_regions(s.blocks, 1, regions, &count, 1700, 1000, 300, false, detector_parameters{},
                                     rows, cols),
            0);
  EXPECT_EQ(count, 5);
}

TEST(Regions, OverlapPercentCases) {
  struct Case { hand_print_region a, b; int percent; };
  // Areas include both edges: columns 5 to 9 over 10 rows are 50 of 100 pixels, and the last pair
  // shares 10 x 10 of the smaller 400, giving 25.
  const Case cases[] = {
      {{0, 0, 9, 9, 0}, {9, 0, 19, 9, 0}, 0},     // touching edges do not overlap
      {{0, 0, 9, 9, 0}, {5, 0, 14, 9, 0}, 50},
      {{0, 0, 9, 9, 0}, {2, 2, 5, 5, 0}, 100},    // by the smaller area
      {{0, 0, 99, 99, 0}, {90, 90, 109, 109, 0}, 25},
  };
  for (const Case& c : cases) EXPECT_EQ(region_overlap_percent(c.a, c.b), c.percent);
}

}  // namespace
}  // namespace tarn::handprint
