// The colour analysis's label map. The fill (whose vector steps take runs of
// one cluster) gives the labels, profiles, centres and colour spans of a
// pixel-by-pixel evaluation, on rows of every length around the vector step
// with long runs, short runs, edge marks and ragged extents. The rejection
// squares, found as a dilation of the centre marks, give the labels that
// writing every square around every centre gives, for small and large radii,
// centres at the borders and in clumps.
#include "pageprep/ColourLabelMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pageprep/ColourClusters.h"

namespace {

constexpr int32_t kFillLimit = 7;
// Clusters 2..6 and the limit; 3 is dark, 4 and 6 are colour.
const std::vector<uint8_t> kDark = {0, 0, 0, 1, 0, 0, 0, 0}, kColour = {0, 0, 0, 0, 1, 0, 1, 0};

// A half-size page of runs of one colour (long on odd rows, short on even
// ones), sparse edge marks and ragged extents, one row without pixels.
struct FillPage {
  int32_t w, h;
  image_record page;
  std::vector<int32_t> left, right;
  std::vector<uint8_t> edges;
  FillPage(int32_t width, int32_t height) : w(width), h(height), left(size_t(h)), right(size_t(h)), edges(size_t(w) * h) {
    init_image_record(&page);
    alloc_image(&page, 24, 3, w, h, 150, 150, 0, 1);
    uint32_t seed = uint32_t(w * 31 + h);
    auto next = [&seed](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    for (int32_t y = 0; y < h; ++y) {
      left[size_t(y)] = int32_t(next(4));
      right[size_t(y)] = y == 3 ? left[size_t(y)] : w - int32_t(next(4));
      uint8_t c[3] = {0, 0, 0};
      for (int32_t x = 0; x < w; ++x) {
        if (x == 0 || next(y % 2 ? 40 : 6) == 0)
          for (uint8_t& v : c) v = uint8_t(8 * next(32) + next(8));
        std::copy(c, c + 3, page.rows[y] + 3 * x);
        edges[size_t(y) * w + x] = next(13) == 0;
      }
    }
  }
  ~FillPage() { free_image_record(&page); }
  FillPage(const FillPage&) = delete;
  FillPage& operator=(const FillPage&) = delete;
  bool inside(int32_t x, int32_t y) const { return x >= left[size_t(y)] && x < right[size_t(y)]; }
};

struct FillCase {
  int32_t width, height, radius;
};

TEST(ColourLabelMap, FillMatchesAPixelByPixelEvaluation) {
  std::vector<int32_t> cells(kColorCells);
  for (int32_t cell = 0; cell < kColorCells; ++cell) cells[size_t(cell)] = cell % 11 == 0 ? kFillLimit : 2 + cell % 5;
  for (const FillCase& fc : {FillCase{9, 12, 2}, FillCase{10, 9, 1}, FillCase{17, 10, 2}, FillCase{40, 14, 0},
                             FillCase{83, 13, 3}}) {
    const FillPage p(fc.width, fc.height);
    const int32_t w = p.w, h = p.h, r = fc.radius;
    std::vector<uint8_t> mask = p.edges;
    std::vector<int32_t> labels(size_t(w) * h, -5), rows(size_t(kFillLimit + 1) * h, 0);
    std::vector<int32_t> columns(size_t(kFillLimit + 1) * w, 0), from(size_t(h), -5), to(size_t(h), -5);
    fill_colour_label_map(p.page, p.left.data(), p.right.data(), {cells.data(), kFillLimit, kDark.data(), kColour.data()},
                          r, mask.data(), {labels.data(), rows.data(), columns.data(), from.data(), to.data()});
    std::vector<int32_t> want_rows(rows.size(), 0), want_columns(columns.size(), 0);
    for (int32_t y = 0; y < h; ++y) {
      int32_t first = -1, last = -1;
      for (int32_t x = 0; x < w; ++x) {
        const size_t at = size_t(y) * w + x;
        const int32_t own = cells[size_t(color_cell(p.page.rows[y] + 3 * x))];
        const int32_t label = !p.inside(x, y) ? 0 : p.edges[at] ? kFillLimit : own;
        ASSERT_EQ(labels[at], label) << w << " " << y << " " << x;
        const bool centre = p.inside(x, y) && y >= r && y < h - r && p.inside(x - r, y) && p.inside(x + r, y) &&
                            r > 0 && kDark[size_t(own)];
        if (r > 0 || p.inside(x, y)) {
          ASSERT_EQ(mask[at], centre) << w << " " << y << " " << x;
        }
        if (!p.inside(x, y)) continue;
        ++want_rows[size_t(own) * h + y];
        ++want_columns[size_t(own) * w + x];
        if (kColour[size_t(label)]) last = x, first = first < 0 ? x : first;
      }
      if (first < 0)
        EXPECT_GE(from[size_t(y)], to[size_t(y)]) << w << " " << y;
      else
        EXPECT_TRUE(from[size_t(y)] == first && to[size_t(y)] == last + 1) << w << " " << y;
    }
    EXPECT_EQ(rows, want_rows) << w;
    EXPECT_EQ(columns, want_columns) << w;
  }
}

TEST(ColourLabelMap, RejectionSquaresMatchWritingEachSquare) {
  constexpr int32_t kLimit = 9;
  // Clusters 3 and 5 are dark or grey; label 0 stands for pixels outside the extents.
  const std::vector<uint8_t> dark = {0, 0, 0, 1, 0, 1, 0, 0, 0, 0};
  for (const int32_t radius : {1, 2, 4})
    for (const int32_t width : {5, 37, 70}) {
      const int32_t height = 23;
      std::vector<int32_t> labels(size_t(width) * height);
      std::vector<uint8_t> centres(labels.size(), 0);
      uint32_t seed = uint32_t(radius * 1000 + width);
      for (size_t i = 0; i < labels.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        labels[i] = int32_t((seed >> 16) % kLimit);
        // Centres on dark pixels only, denser in a band.
        const int32_t y = int32_t(i / size_t(width));
        centres[i] = dark[size_t(labels[i])] && ((seed >> 8) % (y > 8 && y < 12 ? 2 : 9)) == 0;
      }
      centres[0] = dark[size_t(labels[0])];  // a corner
      std::vector<int32_t> expected = labels;
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          if (!centres[size_t(y) * width + x]) continue;
          for (int32_t yy = y - radius; yy <= y + radius; ++yy)
            for (int32_t xx = x - radius; xx <= x + radius; ++xx) {
              if (yy < 0 || yy >= height || xx < 0 || xx >= width) continue;
              int32_t& l = expected[size_t(yy) * width + xx];
              if (!dark[size_t(l)]) l = kLimit;
            }
        }
      reject_around_dark_pixels(width, height, radius, dark.data(), kLimit, centres.data(), labels.data());
      EXPECT_EQ(labels, expected) << "radius " << radius << " width " << width;
    }
}

}  // namespace
