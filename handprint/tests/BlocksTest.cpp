/*
 * Draws small pages and checks the class each block gets, along with the axis measurement and the
 * hand-print percentage. Pixels pass through run extraction and component labelling; the Blocks
 * fixture then gives the components, a blank work image, zeroed count buffers and both built-in
 * models to build_and_classify_blocks. The axis test stops after labelling and the percentage test
 * fills its records directly, so neither loads models.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "BuiltinModels.h"
#include "TestPage.h"

namespace tarn::handprint {
namespace {

using test::Page;

// EXPECT_EQ does not end the function, so a page without components yields a default record
// instead of a read of comps[0].
component_record Single(Page& p) {
  run_list runs;
  std::vector<component_record> comps;
  extract_runs(p.rec(), runs);
  label_components(runs, p.rec().width, p.rec().height, comps);
  EXPECT_EQ(comps.size(), 1u);
  return comps.empty() ? component_record{} : comps[0];
}

TEST(PrincipalAxis, LinesAndEllipsesAgainstClosedForms) {
  {
    Page p(100, 10);
    p.Fill(5, 4, 80, 4);
    double angle = -1, elong = -1;
    principal_axis(Single(p), &angle, &elong);
    EXPECT_NEAR(elong, 0.0, 1e-9);
    EXPECT_NEAR(angle, 0.0, 1e-9);
  }
  {
    Page p(60, 60);
    // These pixels touch only at their corners, so the count of 1 in Single also needs labelling
    // to join diagonal neighbours.
    for (int d = 0; d < 50; ++d) p.Ink(5 + d, 5 + d);
    double angle = -1, elong = -1;
    principal_axis(Single(p), &angle, &elong);
    EXPECT_NEAR(elong, 0.0, 1e-6);
    EXPECT_NEAR(angle, 45.0, 1e-6);
  }
  // Filled ellipses: the moment ratio tends to (b / a)^2, the long axis
  // gives the angle (0 for a wide ellipse, 90 for a tall one).
  for (auto [a, b, wide] : {std::tuple{60, 30, true}, std::tuple{40, 10, true}, std::tuple{20, 50, false}}) {
    Page p(2 * std::max(a, b) + 10, 2 * std::max(a, b) + 10);
    const int c = std::max(a, b) + 5;
    for (int y = -b; y <= b; ++y)
      for (int x = -a; x <= a; ++x)
        if (double(x) * x / (double(a) * a) + double(y) * y / (double(b) * b) <= 1.0) p.Ink(c + x, c + y);
    double angle = -1, elong = -1;
    principal_axis(Single(p), &angle, &elong);
    // The squared axis ratio: 60 x 30 gives 0.25, 40 x 10 gives 0.0625, 20 x 50 gives 0.16.
    const double ratio = std::pow(double(std::min(a, b)) / std::max(a, b), 2);
    EXPECT_NEAR(elong, ratio, 0.02) << a << "x" << b;
    // An axis has no direction, so angles 180 apart count as equal: -90 becomes 270, then 90.
    EXPECT_NEAR(std::fmod(angle + 360.0, 180.0), wide ? 0.0 : 90.0, 1e-6) << a << "x" << b;
  }
}

class Blocks : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < 2; ++k) {
      const builtin_blob b = builtin_model(k);
      ASSERT_EQ(netengine::load_network_model(slots_, k, b.data, b.size), 0);
    }
  }
  void TearDown() override {
    for (auto& s : slots_) netengine::free_network_model(s);
  }
  // Runs every stage up to classification on one page. The buffers are members that the next call
  // reuses, and block_record carries a component pointer, so read the returned blocks before
  // classifying another page.
  std::vector<block_record> Classify(Page& p) {
    run_list runs;
    extract_runs(p.rec(), runs);
    label_components(runs, p.rec().width, p.rec().height, comps_);
    make_blank_work_image(p.rec(), work_);
    rows_.assign(p.rec().height, 0);
    cols_.assign(p.rec().width, 0);
    classifier_context ctx{&params_, &work_.record, &rows_, &cols_, slots_, {work_units_, gather_}, false};
    std::vector<block_record> blocks;
    EXPECT_EQ(build_and_classify_blocks(p.rec(), comps_, ctx, blocks), 0);
    // The work image is background again after every block.
    for (uint8_t v : work_.pixels) EXPECT_EQ(v, 0xFF);
    return blocks;
  }
  // Zeroed at the start because gtest still runs TearDown after a fatal failure in SetUp, when a
  // slot may not have been loaded.
  netengine::network_model_slot slots_[2]{};
  detector_parameters params_;
  std::vector<component_record> comps_;
  owned_image work_;
  std::vector<int16_t> rows_, cols_;
  int16_t work_units_[406], gather_[145];
};

TEST_F(Blocks, ShapeTestsDecideTheClassBeforeTheNetwork) {
  struct Case {
    const char* what;
    int page_w, page_h;
    void (*draw)(Page&);
    int expected;
  };
  // The 31 x 21 and 100 x 21 rectangles are equally solid, but the second spans exactly half of
  // the 200 pixel page, so its size has to decide before its solidity.
  const Case cases[] = {
      {"19 pixels", 200, 200, [](Page& p) { p.Fill(10, 10, 28, 10); }, BLOCK_SMALL},
      {"9 x 9 ring", 200, 200, [](Page& p) { p.Fill(10, 10, 18, 18); }, BLOCK_SMALL},
      {"solid rectangle", 200, 200, [](Page& p) { p.Fill(10, 10, 40, 30); }, BLOCK_REJECTED},
      {"solid at half the page side", 200, 200, [](Page& p) { p.Fill(10, 10, 109, 30); }, BLOCK_TOO_LARGE},
      {"larger than half the page", 200, 200,
       [](Page& p) { p.Fill(10, 10, 120, 11); p.Fill(10, 10, 11, 60); }, BLOCK_TOO_LARGE},
      {"diagonal line", 200, 200, [](Page& p) { for (int d = 0; d < 50; ++d) p.Ink(20 + d, 20 + d); },
       BLOCK_STRAIGHT},
      {"200 x 20 at density 40, quiet", 500, 200,
       [](Page& p) {
         // y takes 0, 6, 12 and 18 with two rows each, so 8 of 20 rows are ink: 1600 of 4000
         // pixels, 40 %.
         for (int y = 0; y < 20; y += 6) p.Fill(10, 10 + y, 209, 11 + y);  // four bars
         p.Fill(10, 10, 10, 29);                                          // joined at the left
       },
       BLOCK_ELONGATED},
  };
  for (const Case& c : cases) {
    Page p(c.page_w, c.page_h);
    c.draw(p);
    const auto blocks = Classify(p);
    ASSERT_EQ(blocks.size(), 1u) << c.what;
    EXPECT_EQ(blocks[0].cls, c.expected) << c.what;
  }
}

TEST_F(Blocks, BusyAndSparseElongatedBlocksReachTheNetwork) {
  // 30 x 50 with 8 vertical strokes joined at the top: every row below has 8
  // runs, so it is busy and classified by windows.
  Page busy(200, 200);
  busy.Fill(20, 20, 49, 20);
  for (int k = 0; k < 8; ++k) busy.Fill(20 + 4 * k, 20, 21 + 4 * k, 69);
  // 200 x 20, density about 20 with a top bar.
  Page sparse(500, 200);
  sparse.Fill(10, 10, 209, 10);
  for (int x = 0; x < 200; x += 7) sparse.Fill(10 + x, 10, 10 + x, 29);
  for (Page* p : {&busy, &sparse}) {
    const auto blocks = Classify(*p);
    ASSERT_EQ(blocks.size(), 1u);
    // Either class passes, since the drawn strokes have no true one; what matters is that no shape
    // test settled them.
    EXPECT_TRUE(blocks[0].cls == BLOCK_HAND || blocks[0].cls == BLOCK_MACHINE) << blocks[0].cls;
  }
  // 50 / 3 is 16 in integers, so at least 17 of the 50 rows must be busy.
  EXPECT_GT(Classify(busy)[0].busy_rows, 50 / 3);
}

TEST_F(Blocks, ManySmallComponentsGetNoBlocks) {
  Page p(400, 400);
  for (int y = 0; y < 400; y += 3)
    for (int x = 0; x < 400; x += 3) p.Ink(x, y);  // 134 x 134 specks
  // Reaching the limit is enough to suppress: 17956 specks all get blocks under a limit of 17957
  // and none under 17956.
  params_.max_small_components = 134 * 134 + 1;
  EXPECT_EQ(Classify(p).size(), 134u * 134u);
  params_.max_small_components = 134 * 134;
  EXPECT_EQ(Classify(p).size(), 0u);
}

}  // namespace
namespace {

TEST(Percentage, HandPixelsOverClassifiedPixelsIntegerDivision) {
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> blocks;  // class, pixels
    int32_t percent;
  };
  const Case cases[] = {
      {{}, 0},
      {{{BLOCK_MACHINE, 40}, {BLOCK_MACHINE, 2}}, 0},
      {{{BLOCK_HAND, 40}, {BLOCK_HAND, 9}}, 100},
      {{{BLOCK_HAND, 3}, {BLOCK_MACHINE, 1}}, 75},
      {{{BLOCK_HAND, 2}, {BLOCK_MACHINE, 1}}, 66},
      // Unclassified, uncertain and shape classes count on neither side.
      {{{BLOCK_SMALL, 500}, {BLOCK_UNCERTAIN, 500}, {BLOCK_TOO_LARGE, 500}, {BLOCK_HAND, 1}, {BLOCK_MACHINE, 3}},
       25},
      {{{BLOCK_STRAIGHT, 10}, {BLOCK_REJECTED, 10}}, 0},
  };
  for (const Case& c : cases) {
    std::vector<component_record> components(c.blocks.size());
    std::vector<block_record> blocks(c.blocks.size());
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      components[i].pixels = c.blocks[i].second;
      blocks[i].component = &components[i];
      blocks[i].cls = c.blocks[i].first;
    }
    EXPECT_EQ(hand_print_percent(blocks), c.percent) << c.blocks.size();
  }
}

}  // namespace

}  // namespace tarn::handprint
