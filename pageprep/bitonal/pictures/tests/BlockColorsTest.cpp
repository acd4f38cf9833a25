// Block measures and background colours, on grey blocks whose values are
// given labels directly (value v's cell is (v >> 3) x 1057).
#include <gtest/gtest.h>

#include <vector>

#include "PictureTestPages.h"
#include "pictures/BlockColors.h"

using namespace picture_test;
using namespace pageprep::pictures;

namespace {

// Grey values 8 k + 4 carry label k (k = 0 .. 9); other cells are free.
std::vector<int32_t> value_labels() {
  std::vector<int32_t> labels(kCells, kFreeCell);
  for (int32_t k = 0; k < 10; ++k) labels[k * 1057] = k;
  return labels;
}
uint8_t value_of(int32_t label) { return uint8_t(8 * label + 4); }

struct block_case {
  const char* name;
  std::vector<int32_t> percent_of_label;  // share of the 10 x 10 block per label 0, 1, ...
  int32_t ns, ne;                          // dominant slots and first label of the remaining clusters
  int32_t candidate, first, second;        // expected (n = 10 is none)
};

class BlockLabels : public ::testing::TestWithParam<block_case> {};

TEST_P(BlockLabels, CandidacyAndLabels) {
  const block_case& c = GetParam();
  std::vector<uint8_t> values;
  for (size_t l = 0; l < c.percent_of_label.size(); ++l)
    values.insert(values.end(), size_t(c.percent_of_label[l]), value_of(int32_t(l)));
  ASSERT_EQ(values.size(), 100u);
  owned_image page = make_page(10, 10, 1, 150, [&](int32_t x, int32_t y, uint8_t* p) { p[0] = values[y * 10 + x]; });
  const std::vector<int32_t> labels = value_labels();
  int32_t candidate = 0, mean = 0, first = 0, second = 0;
  ASSERT_EQ(measure_block_colors(*page, 10, 10, 0, c.ns, c.ne, 1, 1, &candidate, &mean, &first, &second,
                                 labels.data()),
            0);
  EXPECT_EQ(candidate, c.candidate) << c.name;
  EXPECT_EQ(first, c.first) << c.name;
  EXPECT_EQ(second, c.second) << c.name;
}

constexpr int32_t kNone = 10;
INSTANTIATE_TEST_SUITE_P(
    Table, BlockLabels,
    ::testing::Values(
        block_case{"paper only", {100}, 1, 10, kNotCandidate, 0, kNone},
        block_case{"60 % not paper", {40, 60}, 1, 10, kNotCandidate, 1, 0},
        block_case{"61 % not paper", {39, 61}, 1, 10, 1, 1, 0},
        block_case{"runner-up at 20 %", {0, 60, 20, 20}, 1, 10, 1, 1, 2},
        block_case{"runner-up below 20 %", {0, 60, 15, 15, 10}, 1, 10, 1, 1, kNone},
        // No label above 25 % and the top one not dominant: only a second label.
        block_case{"spread thin", {0, 20, 20, 20, 20, 20}, 1, 10, 1, kNone, 1},
        // The top label is dominant: first label although it holds 20 %.
        block_case{"spread thin, dominant top", {20, 20, 20, 20, 20}, 1, 10, 1, 0, 1},
        // Remaining clusters (labels from ne on) count for the candidacy only.
        block_case{"remaining clusters only", {0, 0, 0, 50, 50}, 1, 3, 1, kNone, kNone}));

TEST(BlockMeasures, NarrowLastBlockAveragesItsOwnPixels) {
  // 25 x 10 at B = 10: the third block is 5 pixels wide, half dark.
  owned_image page = make_page(25, 10, 3, 150, [](int32_t x, int32_t, uint8_t* p) {
    p[0] = x < 23 ? 200 : 100, p[1] = 50, p[2] = 10;
  });
  std::vector<int32_t> labels(kCells, 0);
  std::vector<int32_t> candidate(3), mean(3), first(3), second(3);
  ASSERT_EQ(measure_block_colors(*page, 10, 1, 0, 1, 1, 3, 1, candidate.data(), mean.data(), first.data(),
                                 second.data(), labels.data()),
            0);
  EXPECT_EQ(mean[0], pack_block_color(200, 50, 10));
  EXPECT_EQ(mean[2], pack_block_color((3 * 200 + 2 * 100) / 5, 50, 10));
}

TEST(BackgroundLabels, LinesOfOneFirstLabelAndTheDominantSlots) {
  // 10 x 6 blocks: row 2 is 80 % label 4, column 7 all label 6, the rest
  // label 8 in a 50 % pattern that fills no line; slot 1 is dominant.
  const int32_t nbx = 10, nby = 6, n = 10;
  std::vector<int32_t> first(nbx * nby);
  for (int32_t y = 0; y < nby; ++y)
    for (int32_t x = 0; x < nbx; ++x) first[y * nbx + x] = ((x + y) % 2) ? 8 : 9 + (x % 2) - (x % 2);
  for (int32_t x = 0; x < 8; ++x) first[2 * nbx + x] = 4;
  for (int32_t y = 0; y < nby; ++y) first[y * nbx + 7] = 6;
  int32_t flags[kDominantSlots] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  int32_t list[100], length = 0;
  ASSERT_EQ(select_background_labels(first.data(), nbx, nby, n, flags, list, &length, 100), 0);
  EXPECT_EQ(std::vector<int32_t>(list, list + length), (std::vector<int32_t>{4, 6, 1}));
}

}  // namespace
