// The despeckle module: the size rule's table of cases, sizes 1 and 2
// against a small reference of the speck rule, and the module's switches.
#include "pageprep/SmallDotRemoval.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"

namespace {

// Draws specks on small white pages, runs the despeckle code and compares the ink that is left
// with what is expected. Bitonal owns the image record it allocates and frees it on destruction.
// The size table, the random comparison and the grey and colour test call despeckle_image
// directly, while the fixture places a page in the attribute store and goes through
// Rql_ProcessProc, so that the switches and settings count too. That store outlives a single test,
// so the fixture clears it before and after.
struct Bitonal {
  image_record r;
  Bitonal(int32_t w, int32_t h, int32_t bits = 1) {
    init_image_record(&r);
    alloc_image(&r, bits, bits == 24 ? 3 : 1, w, h, 300, 300, 0, 0);
    fill_image(&r, 0xFF);
  }
  ~Bitonal() { free_image_record(&r); }
  // Pixels outside the page count as white, which lets the flood fill below probe neighbours at
  // the border without a bounds check of its own. A set bit is white, and the leftmost pixel is
  // the high bit.
  bool white(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= r.width || y >= r.height) return true;
    return (r.rows[y][x / 8] >> (7 - x % 8)) & 1;
  }
  // Clears one bit: x = 10 lies in byte 1 with mask 0x80 >> 2 = 0x20. Unlike white, this does no
  // bounds check, so the point must lie on the page.
  void black(int32_t x, int32_t y) { r.rows[y][x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8))); }
  int32_t black_count() const {
    int32_t n = 0;
    for (int32_t y = 0; y < r.height; ++y)
      for (int32_t x = 0; x < r.width; ++x) n += !white(x, y);
    return n;
  }
};

using Points = std::vector<std::pair<int32_t, int32_t>>;

TEST(Despeckle, SizeRuleCases) {
  struct Case {
    const char* what;
    int32_t size;
    Points speck;
    bool removed;
  };
  // The box decides, not the pixel count: the diagonal chain has only four pixels but spans 4 x 4,
  // so size 3 leaves it, while the ring's sixteen pixels fit 5 x 5 and go.
  const Case cases[] = {
      {"horizontal line of three at size 3", 3, {{10, 10}, {11, 10}, {12, 10}}, true},
      {"diagonal chain of four at size 3", 3, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}, false},
      {"3 x 3 block at size 3", 3, {{5, 5}, {6, 5}, {7, 5}, {5, 6}, {6, 6}, {7, 6}, {5, 7}, {6, 7}, {7, 7}}, true},
      {"4 wide at size 3", 3, {{5, 5}, {6, 5}, {7, 5}, {8, 5}}, false},
      {"4 high at size 3", 3, {{5, 5}, {5, 6}, {5, 7}, {5, 8}}, false},
      {"two diagonal pixels at size 1", 1, {{10, 10}, {11, 11}}, false},
      {"single pixel at size 1", 1, {{10, 10}}, true},
      {"diagonal pair at size 2", 2, {{10, 10}, {11, 11}}, true},
      {"5 x 5 ring at size 5", 5, {{3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7},
                                   {3, 4}, {3, 5}, {3, 6}, {7, 4}, {7, 5}, {7, 6}}, true},
      {"size 0 does nothing", 0, {{10, 10}}, false},
      {"negative size does nothing", -4, {{10, 10}}, false},
  };
  for (const Case& c : cases) {
    Bitonal page(40, 30);
    for (auto [x, y] : c.speck) page.black(x, y);
    ASSERT_EQ(0, despeckle_image(c.size, &page.r)) << c.what;
    // A speck goes whole or stays whole, so a partial removal fails as well.
    EXPECT_EQ(page.black_count(), c.removed ? 0 : static_cast<int32_t>(c.speck.size())) << c.what;
  }
}

// Reference of sizes 1 and 2: the eight-connected components that fit in
// size x size pixels go.
void reference_specks(Bitonal& page, int32_t size) {
  const int32_t w = page.r.width, h = page.r.height;
  // -1 means not visited yet and 1 visited; components get no numbers of their own.
  std::vector<int32_t> label(static_cast<size_t>(w) * h, -1);
  std::vector<std::pair<int32_t, int32_t>> stack, members;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (page.white(x, y) || label[y * w + x] >= 0) continue;
      members.clear();
      stack = {{x, y}};
      // Marked when pushed rather than when popped, so no pixel enters the stack twice.
      label[y * w + x] = 1;
      int32_t x0 = x, x1 = x, y0 = y, y1 = y;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        members.push_back({px, py});
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = px + dx, ny = py + dy;
            if (page.white(nx, ny) || label[ny * w + nx] >= 0) continue;
            label[ny * w + nx] = 1;
            stack.push_back({nx, ny});
          }
      }
      // The difference is one less than the width, so < size means at most size pixels: columns 10
      // and 11 give 1, which fits size 2. Whitening during the scan is harmless, as these pixels
      // are already labelled.
      if (x1 - x0 < size && y1 - y0 < size)
        for (auto [mx, my] : members) page.r.rows[my][mx / 8] |= static_cast<uint8_t>(0x80 >> (mx % 8));
    }
}

TEST(Despeckle, SizesOneAndTwoMatchTheReference) {
  for (int32_t size : {1, 2}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      // Sparse random ink, kept 3 pixels clear of the border, where the
      // fixed rules look past the image.
      Bitonal page(61, 47), reference(61, 47);
      // A fixed seed makes a failure repeatable. Ink density grows with it, from 9 percent at seed
      // 1 to 24 percent at seed 6, so both lone pixels and larger clumps turn up.
      std::mt19937 random(seed);
      for (int32_t y = 3; y < 44; ++y)
        for (int32_t x = 3; x < 58; ++x)
          if (random() % 100 < 6 + 3 * seed) page.black(x, y), reference.black(x, y);
      ASSERT_EQ(0, despeckle_image(size, &page.r));
      reference_specks(reference, size);
      for (int32_t y = 0; y < 47; ++y)
        for (int32_t x = 0; x < 61; ++x)
          ASSERT_EQ(page.white(x, y), reference.white(x, y)) << "size " << size << " seed " << seed << " at " << x
                                                             << "," << y;
    }
  }
}

TEST(Despeckle, GreyAndColourPagesStayAsTheyAre) {
  for (int32_t bits : {8, 24}) {
    Bitonal page(20, 10, bits);
    // One dark sample on a light page, small enough for size 5 to take if the bit depth were
    // ignored.
    page.r.rows[4][3] = 0;
    ASSERT_EQ(0, despeckle_image(5, &page.r));
    EXPECT_EQ(page.r.rows[4][3], 0);
  }
}

class DespeckleModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
    Bitonal page(64, 32);
    page.black(10, 10);                               // a single speck
    for (int32_t x = 20; x < 23; ++x) page.black(x, 20);  // three in a row
    image_record copy;
    init_image_record(&copy);
    // The page frees its rows when SetUp returns, so the store is given a clone.
    clone_image(page.r, &copy);
    put_image_attribute(kFrontImageBag, kImageKey, &copy);
    put_attribute_int(kFrontImageBag, kInvertedBitonalKey, kAttributeValue, 1);
  }
  void TearDown() override { clear_attribute_store(); }
  // Reads the page from the store again, so the count shows what the module left there.
  static int32_t black_left() {
    image_record image;
    init_image_record(&image);
    get_image_attribute(kFrontImageBag, kImageKey, &image);
    int32_t n = 0;
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) n += !((image.rows[y][x / 8] >> (7 - x % 8)) & 1);
    return n;
  }
};

TEST_F(DespeckleModuleTest, Switches) {
  struct Case {
    int32_t module_switch, despeckle, width, height;  // -1: not set
    int32_t black_left;
  };
  // The page starts with four black pixels. In the fourth case the larger of 1 and 3 gives size 3,
  // which takes both the single speck and the 3 x 1 line, leaving 0.
  const Case cases[] = {
      {-1, -1, -1, -1, 4},  // off by default
      {-1, 1, -1, -1, 3},   // on: size 1 takes the single speck
      {0, 1, -1, -1, 4},    // the module switch off
      {1, 1, 1, 3, 0},      // width 1, height 3: size 3
      {1, 2, 3, 3, 4},      // only exactly 1 switches it on
  };
  for (const Case& c : cases) {
    // Clears the previous case's settings and restores the page, which an earlier run may have
    // despeckled.
    SetUp();
    const std::pair<const char*, int32_t> keys[] = {{"CDespeck.Enable", c.module_switch},
                                                    {"Despeckle_enable_despeckle", c.despeckle},
                                                    {"Despeckle.speckle_width", c.width},
                                                    {"Despeckle.speckle_height", c.height}};
    // Settings go into the job bag although the module asks the image's bag, so the expected
    // counts also depend on the lookup reaching the job's values.
    for (const auto& [key, v] : keys)
      if (v >= 0) put_attribute_int(kJobBag, key, kAttributeValue, v);
    ASSERT_EQ(0, CDespeck::Rql_ProcessProc(kJobBag));
    EXPECT_EQ(black_left(), c.black_left) << c.module_switch << " " << c.despeckle << " " << c.width;
  }
}

}  // namespace
