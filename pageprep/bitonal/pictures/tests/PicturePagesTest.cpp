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
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "tarn/testing/TempFolder.h"

using namespace picture_test;

namespace {

struct box {
  int32_t x0, y0, x1, y1;
};

bool pages_can_be_made() {
  return std::system("/usr/bin/python3 -c 'import PIL' > /dev/null 2>&1") == 0 &&
         !std::ifstream("/usr/lib/python3/dist-packages/skimage/data/astronaut.png").fail();
}

// The pages into the folder; each line of boxes.txt: name, dpi, boxes.
struct page_entry {
  std::string name;
  int32_t dpi;
  std::vector<box> boxes;
};
std::vector<page_entry> make_pages(const tarn::testing::TempFolder& folder) {
  const std::string command =
      std::string("/usr/bin/python3 ") + PICTURE_PAGES_SCRIPT + " '" + folder.path().string() + "'";
  std::vector<page_entry> pages;
  if (std::system(command.c_str()) != 0) return pages;
  std::ifstream list(folder.File("boxes.txt"));
  for (std::string line; std::getline(list, line);) {
    std::istringstream in(line);
    page_entry e;
    in >> e.name >> e.dpi;
    for (box b; in >> b.x0 >> b.y0 >> b.x1 >> b.y1;) e.boxes.push_back(b);
    pages.push_back(e);
  }
  return pages;
}

TEST(PicturePages, MaskCoversThePhotographsAndLittleElse) {
  if (!pages_can_be_made()) GTEST_SKIP() << "python3-pil or python3-skimage's data is not installed";
  tarn::testing::TempFolder folder;
  const std::vector<page_entry> entries = make_pages(folder);
  int32_t pages = 0;
  for (const page_entry& e : entries) {
    const std::string& name = e.name;
    const int32_t dpi = e.dpi;
    const std::vector<box>& boxes = e.boxes;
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

// The bitonal conversion module as `pageprep --ops _DoBinarization_` runs
// it, with automatic contrast and brightness: with
// "Nivra.Ignore.Pictures.Enable" the photographs no longer pull the text's
// automatic cut and contrast, which come out as on the same page without
// the photographs when the mask covers them all but 1 pixel in 5000;
// without the switch they pull them. (Pixels of a photograph's edge in a background colour are left
// out of the mask by design, and the text's cut may then move; such pages
// need only differ from the plain conversion.)
TEST(PicturePages, IgnoredPicturesLeaveTheTextCutAsWithoutThem) {
  if (!pages_can_be_made()) GTEST_SKIP() << "python3-pil or python3-skimage's data is not installed";
  tarn::testing::TempFolder folder;
  const std::vector<page_entry> entries = make_pages(folder);
  ASSERT_EQ(entries.size(), 8u);
  // The written-back threshold (255 - the cut) of one module call.
  auto threshold_of = [](const image_record& page, int32_t ignore) {
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
    put_attribute_int(kJobBag, "intelligent_contrast_enabled", kAttributeValue, 1);
    put_attribute_int(kJobBag, "intelligent_brightness_enabled", kAttributeValue, 1);
    put_attribute_int(kJobBag, "Nivra.Ignore.Pictures.Enable", kAttributeValue, ignore);
    image_record copy;
    init_image_record(&copy);
    EXPECT_EQ(clone_image(page, &copy), 0);
    EXPECT_EQ(put_image_attribute(kFrontImageBag, kImageKey, &copy), 0);
    EXPECT_EQ(CBinarize::Rql_ProcessProc(kJobBag), 0);
    int32_t threshold = -1;
    get_attribute_int(kFrontImageBag, "global_threshold", kAttributeValue, &threshold);
    clear_attribute_store();
    return threshold;
  };
  for (const page_entry& e : entries) {
    owned_image page = read_pnm(folder.File(e.name).string(), e.dpi);
    owned_image text_only = empty_image();
    ASSERT_EQ(clone_image(*page, text_only.get()), 0);
    for (const box& b : e.boxes)
      for (int32_t y = b.y0; y < b.y1; ++y)
        std::fill(text_only->rows[y] + int64_t{b.x0} * page->samples_per_pixel,
                  text_only->rows[y] + int64_t{b.x1} * page->samples_per_pixel, uint8_t{255});
    const int32_t reference = threshold_of(*text_only, 1);
    const int32_t ignored = threshold_of(*page, 1);
    const int32_t plain = threshold_of(*page, 0);
    owned_image mask = empty_image();
    ASSERT_EQ(detect_picture_regions(*page, mask.get()), 0);
    int64_t uncovered = 0;
    for (const box& b : e.boxes)
      uncovered += int64_t{b.x1 - b.x0} * (b.y1 - b.y0) - count_black(*mask, b.x0, b.y0, b.x1, b.y1);
    std::printf("%s: threshold %d without photographs, %d with them ignored, %d plain (%lld photo pixels unmasked)\n",
                e.name.c_str(), reference, ignored, plain, (long long)uncovered);
    int64_t photo_area = 0;
    for (const box& b : e.boxes) photo_area += int64_t{b.x1 - b.x0} * (b.y1 - b.y0);
    if (uncovered * 5000 <= photo_area) {
      EXPECT_EQ(ignored, reference) << e.name;
    }
    EXPECT_NE(ignored, plain) << e.name;
    EXPECT_NE(plain, reference) << e.name;
  }
}

}  // namespace
