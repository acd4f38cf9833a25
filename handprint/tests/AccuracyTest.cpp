// The built-in models on the committed held-out grids (handprint/models/
// heldout.bin, written by train.py from material the training never saw),
// through the engine's integer pass with the detector's four quarter-turn
// evaluations, 300 blocks of each class. The aim is 90 % of the blocks,
// weighted by ink pixels, in the right class; the present models reach 94.7 %
// on these grids (report.md).
#include <cstdio>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "BuiltinModels.h"
#include "Detector.h"

namespace tarn::handprint {
namespace {

TEST(Accuracy, HeldOutGridsAreClassifiedAsTheirMaterial) {
  std::ifstream in(TARN_HANDPRINT_HELDOUT, std::ios::binary);
  ASSERT_TRUE(in) << TARN_HANDPRINT_HELDOUT;
  netengine::network_model_slot slots[2]{};
  for (int k = 0; k < 2; ++k) {
    const builtin_blob b = builtin_model(k);
    ASSERT_EQ(netengine::load_network_model(slots, k, b.data, b.size), 0);
  }
  int16_t work[406], gather[145];
  long long right = 0, all = 0;
  int blocks = 0;
  for (;;) {
    uint8_t head[5], grid[576];
    if (!in.read(reinterpret_cast<char*>(head), 5) || !in.read(reinterpret_cast<char*>(grid), 576)) break;
    const int label = head[0];
    const long long pixels = head[1] | head[2] << 8 | head[3] << 16 | static_cast<long long>(head[4]) << 24;
    double outputs[2][netengine::kMaxOutputs] = {};
    ASSERT_EQ(netengine::classify_grid_with_network(grid, 4, 1, 0, slots, 2, {work, gather}, true, outputs), 0);
    int winner = 0;
    netengine::best_output_margin(outputs[1], 2, &winner);
    right += winner == label ? pixels : 0;
    all += pixels;
    ++blocks;
  }
  for (auto& s : slots) netengine::free_network_model(s);
  ASSERT_GT(blocks, 100);
  std::printf("ink-weighted accuracy %.2f %% on %d held-out blocks\n", 100.0 * right / all, blocks);
  EXPECT_GE(right * 100, all * 90) << "ink-weighted accuracy " << 100.0 * right / all << " % on " << blocks
                                   << " blocks";
}

}  // namespace
}  // namespace tarn::handprint
