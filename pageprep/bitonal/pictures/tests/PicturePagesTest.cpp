// Real-world pages: text in DejaVu fonts with the photographs of
// python3-skimage pasted at known boxes, colour and grey, 200 and 300 dpi
// (made by tools/picture_pages.py into this test's own folder). The mask
// must cover at least 95 % of each photograph and at most 2 % of the rest
// of the page, and its extent around each photograph must lie within one
// block size of the photograph's box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PictureTestPages.h"
#include "pageprep/MixedPageStages.h"
#include "tarn/testing/TempFolder.h"

using namespace picture_test;

namespace {

struct box {
  int32_t x0, y0, x1, y1;
};

TEST(PicturePages, MaskCoversThePhotographsAndLittleElse) {
  if (std::system("/usr/bin/python3 -c 'import PIL' > /dev/null 2>&1") != 0 ||
      std::ifstream("/usr/lib/python3/dist-packages/skimage/data/astronaut.png").fail())
    GTEST_SKIP() << "python3-pil or python3-skimage's data is not installed";
  tarn::testing::TempFolder folder;
  const std::string command =
      std::string("/usr/bin/python3 ") + PICTURE_PAGES_SCRIPT + " '" + folder.path().string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream list(folder.File("boxes.txt"));
  std::string line;
  int32_t pages = 0;
  while (std::getline(list, line)) {
    std::istringstream in(line);
    std::string name;
    int32_t dpi = 0;
    in >> name >> dpi;
    std::vector<box> boxes;
    for (box b; in >> b.x0 >> b.y0 >> b.x1 >> b.y1;) boxes.push_back(b);
    owned_image page = read_pnm(folder.File(name).string(), dpi);
    ASSERT_NE(page->rows, nullptr) << name;
    owned_image mask = empty_image();
    ASSERT_EQ(detect_picture_regions(*page, mask.get()), 0) << name;
    ASSERT_NE(mask->rows, nullptr) << name;
    const int32_t block = dpi / 15;
    int64_t inside_total = 0, photo_area = 0;
    for (const box& b : boxes) {
      const int64_t area = int64_t{b.x1 - b.x0} * (b.y1 - b.y0);
      const int64_t inside = count_black(*mask, b.x0, b.y0, b.x1, b.y1);
      inside_total += inside;
      photo_area += area;
      EXPECT_GE(inside * 100, area * 95) << name << " photo at " << b.x0 << "," << b.y0;
      // The mask's extent near the photograph.
      const int32_t nx0 = std::max(b.x0 - 3 * block, 0), ny0 = std::max(b.y0 - 3 * block, 0);
      const int32_t nx1 = std::min(b.x1 + 3 * block, page->width), ny1 = std::min(b.y1 + 3 * block, page->height);
      int32_t ex0 = nx1, ey0 = ny1, ex1 = nx0, ey1 = ny0;
      for (int32_t y = ny0; y < ny1; ++y)
        for (int32_t x = nx0; x < nx1; ++x)
          if (black(*mask, x, y)) ex0 = std::min(ex0, x), ey0 = std::min(ey0, y), ex1 = std::max(ex1, x + 1),
                                  ey1 = std::max(ey1, y + 1);
      EXPECT_LE(std::abs(ex0 - b.x0), block) << name;
      EXPECT_LE(std::abs(ey0 - b.y0), block) << name;
      EXPECT_LE(std::abs(ex1 - b.x1), block) << name;
      EXPECT_LE(std::abs(ey1 - b.y1), block) << name;
      std::printf("%s %d dpi photo %dx%d: covered %.2f %%, edges %+d %+d %+d %+d px\n", name.c_str(), dpi,
                  b.x1 - b.x0, b.y1 - b.y0, 100.0 * double(inside) / double(area), ex0 - b.x0, ey0 - b.y0,
                  ex1 - b.x1, ey1 - b.y1);
    }
    const int64_t rest = int64_t{page->width} * page->height - photo_area;
    const int64_t outside = count_black(*mask, 0, 0, page->width, page->height) - inside_total;
    EXPECT_LE(outside * 100, rest * 2) << name;
    std::printf("%s: rest of the page %.3f %% black\n", name.c_str(), 100.0 * double(outside) / double(rest));
    ++pages;
  }
  EXPECT_EQ(pages, 8);
}

}  // namespace
