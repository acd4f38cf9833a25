// The detector on 20 generated A4 pages at 300 dpi that mix the held-out
// material only (Liberation Serif machine print, femkeklaver hand print and
// the held-out cells of the digits image): each page's percentage lies
// within 10 points of the truth, and every region found covers hand ink.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FormPages.h"
#include "handprint/HandPrintSense.h"

namespace {

using handprint_test::FormPage;

struct Outcome {
  int percent = -1, truth = 0, regions = 0, regionsOnHand = 0;
};

Outcome Detect(const FormPage& page) {
  const handprint_test::DetectorPage input(page);
  std::vector<hand_print_region> regions(100);
  int32_t count = 100;
  Outcome o;
  o.truth = page.HandPercent();
  EXPECT_EQ(Hand_Print_Sense(input.record, 1, &o.percent, regions.data(), &count, nullptr, nullptr, nullptr), 0);
  o.regions = count;
  for (int32_t r = 0; r < count; ++r) {
    const hand_print_region& g = regions[size_t(r)];
    bool onHand = false;
    for (int32_t y = g.top; y <= g.bottom && !onHand; ++y)
      for (int32_t x = g.left; x <= g.right && !onHand; ++x)
        onHand = page.kind[size_t(y) * size_t(page.width) + size_t(x)] == 2;
    o.regionsOnHand += onHand;
  }
  return o;
}

TEST(HeldOutPages, PercentagesAndRegionsOfTwentyMixedPages) {
  ASSERT_EQ(Hand_Print_Sense_Init(""), 0);
  int within = 0, regions = 0, onHand = 0, worst = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    handprint_test::FormStyle style;
    style.machineFont = handprint_test::DebianFont("LiberationSerif");
    style.handFont = handprint_test::DebianFont("femkeklaver");
    style.digitsImage = handprint_test::DigitsImage();
    style.heldOutDigits = true;
    style.seed = seed;
    style.fields = 4 + int(seed % 9);           // 4 to 12 fill-ins
    style.paragraphLines = int(seed * 7 % 10);  // 0 to 9 printed lines
    style.machinePoints = 9.0 + (seed % 5);     // 9 to 13 pt
    const FormPage page = handprint_test::MakeFormPage(style);
    const Outcome o = Detect(page);
    std::printf("page %2u: percent %3d, truth %3d, regions %2d (%d on hand ink)\n", seed, o.percent, o.truth,
                o.regions, o.regionsOnHand);
    const int error = std::abs(o.percent - o.truth);
    worst = std::max(worst, error);
    within += error <= 10;
    regions += o.regions;
    onHand += o.regionsOnHand;
    EXPECT_LE(error, 10) << "page " << seed;
    EXPECT_EQ(o.regionsOnHand, o.regions) << "page " << seed;
  }
  std::printf("pages within 10 points: %d of 20 (largest error %d); regions on hand ink: %d of %d\n", within, worst,
              onHand, regions);
  Hand_Print_Sense_Shutdown();
}

}  // namespace
