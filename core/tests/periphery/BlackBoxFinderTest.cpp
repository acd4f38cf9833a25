// The solid black box finder on random pages of awkward widths: blots,
// frames, diagonal chains (8-connected only through corners) and U shapes
// whose arms meet rows below where they start. Its answer is held to the
// rule worked out here by a flood fill over the pixels: among the regions
// within the size limits whose fill reaches the threshold, the one whose
// centre is nearest the anchor's centre, the first in reading order of
// equals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tarn/Finders.h"
#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/testing/Pages.h"

namespace {

using tarn::testing::FillRect;
using tarn::testing::ImageRef;

struct Expected {
  bool found = false;
  double x = 0, y = 0, fill = 0;
};

Expected FloodFillRule(Tarn::Image* page, int32_t minW, int32_t maxW, int32_t minH, int32_t maxH, double threshold,
                       double expectX, double expectY) {
  const int32_t w = int32_t(page->GetImageWidth()), h = int32_t(page->GetImageHeight());
  std::vector<uint8_t> seen(size_t(w) * h, 0);
  Expected best;
  double bestDistance = 0;
  for (int32_t y0 = 0; y0 < h; ++y0)
    for (int32_t x0 = 0; x0 < w; ++x0) {
      if (seen[size_t(y0) * w + x0] || !page->GetPixel(x0, y0)) continue;
      int32_t l = x0, r = x0, t = y0, b = y0;
      int64_t count = 0;
      std::vector<int32_t> stack = {x0, y0};
      seen[size_t(y0) * w + x0] = 1;
      while (!stack.empty()) {
        const int32_t y = stack.back();
        stack.pop_back();
        const int32_t x = stack.back();
        stack.pop_back();
        ++count;
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        for (int32_t ny = y - 1; ny <= y + 1; ++ny)
          for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[size_t(ny) * w + nx] || !page->GetPixel(nx, ny))
              continue;
            seen[size_t(ny) * w + nx] = 1;
            stack.insert(stack.end(), {nx, ny});
          }
      }
      const int32_t bw = r - l + 1, bh = b - t + 1;
      const double fill = double(count) / (double(bw) * bh);
      if (bw < minW || bw > maxW || bh < minH || bh > maxH || !(fill >= threshold)) continue;
      const double cx = l + bw / 2.0, cy = t + bh / 2.0, d = std::hypot(cx - expectX, cy - expectY);
      if (!best.found || d < bestDistance) best = {true, cx, cy, fill}, bestDistance = d;
    }
  return best;
}

TEST(BlackBoxFinder, FindsTheRegionTheFloodFillRuleFinds) {
  for (const int32_t width : {61, 96, 203})
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      ImageRef page;
      tarn::testing::MakeBlankPage(page.get(), tarn::testing::PageKind::kBitonal, uint32_t(width), 90, 200, 200);
      uint32_t s = seed * 7919u + uint32_t(width);
      auto next = [&s](uint32_t n) {
        s = s * 1103515245u + 12345u;
        return int32_t((s >> 12) % n);
      };
      for (int i = 0; i < 14; ++i) FillRect(page.get(), next(uint32_t(width)), next(90), 2 + next(14), 2 + next(12), 1);
      for (int i = 0; i < 3; ++i) {  // frames: low fill
        const int32_t x = next(uint32_t(width)), y = next(90);
        FillRect(page.get(), x, y, 12, 10, 1);
        FillRect(page.get(), x + 2, y + 2, 8, 6, 0);
      }
      for (int k = 0; k < 8; ++k) page->SetPixel(std::min(5 + k, width - 1), 70 + k, 1);  // a diagonal chain
      FillRect(page.get(), 20, 40, 2, 6, 1);  // a U: two arms joined below
      FillRect(page.get(), 26, 40, 2, 6, 1);
      FillRect(page.get(), 20, 46, 8, 2, 1);
      // Anchors of 8 x 6 pixels (regions of 4 to 12 by 3 to 9 pixels are
      // taken): mid-page, at the chain and at the U.
      const int32_t anchors[][2] = {{width / 2, 30}, {5, 71}, {20, 41}};
      for (const auto& anchor : anchors) {
        for (const double threshold : {0.0, 0.6, 0.95}) {
          Tarn::SolidBlackBoxFinder* finder = Tarn::SolidBlackBoxFinder::Create();
          finder->SetThreshold(threshold);
          Tarn::MatchResult* found = finder->Match(page.get(), 0, 0, 0, 0, anchor[0], anchor[1], 8, 6, 0, 0, 0, 0);
          const Expected expected =
              FloodFillRule(page.get(), 4, 12, 3, 9, threshold, anchor[0] + 4.0, anchor[1] + 3.0);
          ASSERT_EQ(found != nullptr, expected.found) << width << " " << seed << " " << threshold;
          if (found != nullptr) {
            int32_t x = 0, y = 0, shiftX = 0, shiftY = 0;
            double score = 0, wx = 0, wy = 0;
            found->GetMatchRegion(0, &x, &y, &shiftX, &shiftY, &score, &wx, &wy);
            EXPECT_EQ(x + shiftX, std::lround(expected.x)) << width << " " << seed << " " << threshold;
            EXPECT_EQ(y + shiftY, std::lround(expected.y)) << width << " " << seed << " " << threshold;
            EXPECT_DOUBLE_EQ(score, expected.fill);
            found->Release();
          }
          finder->Release();
        }
      }
    }
}

}  // namespace
