// Colour clustering: the peak order and spread of the clustering routine,
// the dominant slots (one grey, dark pages, joining and freeing slots) and
// the colour-edge mask.
#include <gtest/gtest.h>

#include <vector>

#include "PictureTestPages.h"
#include "pictures/ColorClustering.h"

using namespace picture_test;
using namespace pageprep::pictures;

namespace {

int32_t cell_of(int32_t c2, int32_t c1, int32_t c0) { return c2 * 1024 + c1 * 32 + c0; }

struct tie_case {
  int32_t a, b;  // two cells of equal count, a first in cell order
};

class PeakTies : public ::testing::TestWithParam<tie_case> {};

TEST_P(PeakTies, FirstCellInScanOrderTakesTheLowerLabel) {
  std::vector<int32_t> histogram(kCells, 0), labels(kCells, kFreeCell);
  histogram[GetParam().a] = histogram[GetParam().b] = 50;
  int32_t count = 0;
  ASSERT_EQ(cluster_color_histogram(histogram.data(), labels.data(), 0, 10, 2, false, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(labels[GetParam().a], 0);
  EXPECT_EQ(labels[GetParam().b], 1);
}

INSTANTIATE_TEST_SUITE_P(Table, PeakTies,
                         ::testing::Values(tie_case{cell_of(3, 20, 20), cell_of(9, 0, 0)},   // channel 2 first
                                           tie_case{cell_of(5, 3, 30), cell_of(5, 9, 0)},    // then channel 1
                                           tie_case{cell_of(5, 9, 3), cell_of(5, 9, 9)}));  // then channel 0

// A cell just outside the peak's cube joins when it lies downhill of a cell
// the cube claimed, and starts a cluster of its own otherwise.
TEST(PeakSpread, CellsOutsideTheCubeJoinOnlyDownhill) {
  for (const auto& [outside, label] : {std::pair{5, 0}, std::pair{20, 1}}) {
    std::vector<int32_t> histogram(kCells, 0), labels(kCells, kFreeCell);
    histogram[cell_of(10, 10, 10)] = 100;
    histogram[cell_of(10, 10, 12)] = 10;  // inside the cube (radius 2)
    histogram[cell_of(10, 10, 13)] = outside;
    int32_t count = 0;
    ASSERT_EQ(cluster_color_histogram(histogram.data(), labels.data(), 0, 10, 2, false, &count), 0);
    EXPECT_EQ(labels[cell_of(10, 10, 12)], 0);
    EXPECT_EQ(labels[cell_of(10, 10, 13)], label) << outside;
    EXPECT_EQ(labels[cell_of(10, 10, 15)], label == 1 ? 1 : kFreeCell);  // in the second cluster's cube
  }
}

TEST(PeakSpread, KeptLabelsNeitherPeakNorAreClaimed) {
  std::vector<int32_t> histogram(kCells, 0), labels(kCells, kFreeCell);
  histogram[cell_of(4, 4, 4)] = 500;
  histogram[cell_of(4, 4, 5)] = 40;
  labels[cell_of(4, 4, 4)] = 0;
  int32_t count = 0;
  ASSERT_EQ(cluster_color_histogram(histogram.data(), labels.data(), 3, kOpenLabelLimit, 2, true, &count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(labels[cell_of(4, 4, 4)], 0);
  EXPECT_EQ(labels[cell_of(4, 4, 5)], 3);
}

struct dominant_result {
  int32_t ns, largest;
  std::vector<int32_t> slot_counts, flags;
  std::vector<int32_t> labels, histogram;
  std::vector<color_cluster> clusters;
};

dominant_result dominant_of(const image_record& page) {
  dominant_result d;
  d.slot_counts.assign(10, 0);
  d.flags.assign(10, 0);
  d.labels.assign(kCells, kFreeCell);
  d.histogram.assign(kCells, 0);
  d.clusters.assign(kCells, color_cluster{});
  EXPECT_EQ(find_dominant_color_clusters(page, d.slot_counts.data(), d.flags.data(), &d.largest, d.clusters.data(),
                                         &d.ns, d.histogram.data(), d.labels.data()),
            0);
  return d;
}

TEST(DominantClusters, OneGreyPageIsOneClusterThroughAllPasses) {
  owned_image page = make_page(40, 30, 1, 200, [](int32_t, int32_t, uint8_t* p) { p[0] = 137; });
  dominant_result d = dominant_of(*page);
  EXPECT_EQ(d.ns, 1);
  EXPECT_EQ(d.flags[0], 1);
  EXPECT_EQ(d.slot_counts[0], 1200);
  EXPECT_EQ(d.clusters[0].level0, 136);  // cell 17 x 8
  std::vector<int32_t> edge(kCells, 0);
  int32_t ne = 0, n = 0;
  ASSERT_EQ(cluster_edge_colors(*page, d.largest, d.clusters.data(), d.ns, &ne, d.labels.data(), edge.data()), 0);
  ASSERT_EQ(cluster_remaining_colors(d.clusters.data(), ne, &n, d.histogram.data(), d.labels.data()), 0);
  EXPECT_EQ(ne, 1);
  EXPECT_EQ(n, 1);
}

// Grey pages of two values, the second on the given share of the page.
struct slot_case {
  const char* name;
  uint8_t first, second;
  int32_t second_percent;
  int32_t ns;
  bool second_joins;  // the second value's cell ends in slot 0
};

class DominantSlots : public ::testing::TestWithParam<slot_case> {};

TEST_P(DominantSlots, FlagsJoinsAndFrees) {
  const slot_case& c = GetParam();
  owned_image page = make_page(100, 100, 1, 200, [&](int32_t x, int32_t, uint8_t* p) {
    p[0] = x < c.second_percent ? c.second : c.first;
  });
  dominant_result d = dominant_of(*page);
  EXPECT_EQ(d.ns, c.ns) << c.name;
  EXPECT_EQ(d.largest, 0) << c.name;
  const int32_t second_cell = (c.second >> 3) * 1057;
  if (c.second_joins) {
    EXPECT_EQ(d.labels[second_cell], 0) << c.name;
  } else if (c.ns == 1) {
    EXPECT_EQ(d.labels[second_cell], kFreeCell) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DominantSlots,
    ::testing::Values(
        // 3 cells brighter on every channel: joins the paper.
        slot_case{"close above", 200, 224, 10, 1, true},
        // 4 cells away: freed for the later passes.
        slot_case{"4 cells away", 200, 232, 10, 1, false},
        // Above 15 % of the page: a dominant slot of its own.
        slot_case{"large second colour", 200, 90, 30, 2, false},
        // Dark second slot (means below 60) loses its standing.
        slot_case{"dark second colour", 200, 20, 30, 1, false},
        // A dark page: the largest slot keeps its flag although it is dark.
        slot_case{"dark page", 30, 200, 10, 1, false}));

struct edge_case {
  const char* name;
  uint8_t left, right;
  int32_t split;  // first column of the right value
  bool marked;
};

class EdgeMask : public ::testing::TestWithParam<edge_case> {};

TEST_P(EdgeMask, MarksBothSidesOfAStepAboveThirtyTwo) {
  const edge_case& c = GetParam();
  owned_image page = make_page(20, 12, 1, 200, [&](int32_t x, int32_t, uint8_t* p) {
    p[0] = x < c.split ? c.left : c.right;
  });
  dominant_result d = dominant_of(*page);
  owned_image mask = make_page(20, 12, 1, 200, [](int32_t, int32_t, uint8_t* p) { p[0] = 0; });
  build_color_edge_mask(*page, mask.get(), d.labels.data(), d.largest, d.clusters.data());
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const bool inner = y > 0 && y < 11 && x > 0 && x < 19;
      const bool at_step = x == c.split - 1 || x == c.split;
      EXPECT_EQ(mask->rows[y][x], (c.marked && inner && at_step) ? 255 : 0) << c.name << " " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EdgeMask,
                         ::testing::Values(edge_case{"half and half", 100, 200, 10, true},
                                           edge_case{"step of 32", 100, 132, 10, false},
                                           // More than 60 % one colour: compared around the others only.
                                           edge_case{"mostly paper", 240, 90, 16, true}));

}  // namespace
