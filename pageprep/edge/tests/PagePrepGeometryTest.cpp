// The geometry modules through the library's entry point: the operations
// text and settings items that switch them, on whole sheets.
#include <gtest/gtest.h>

#include <string>

#include "TestImages.h"
#include "pageprep/PagePrepKit.h"

namespace {

using pageprep::testing::sample_at;
using pageprep::testing::TestImage;

// Runs whole images through the library's single entry point and checks the size and chosen
// samples of what comes back. Operations and settings travel in one string, where item() writes a
// setting in the form the kit reads. Results land in the fixture's two output records, which are
// released between runs and once more at teardown, before the kit is shut down.
std::string item(const std::string& key, int32_t value) {
  return "_LoadSettingsFile_<PropertyName=\"" + key + "\" Value=\"" + std::to_string(value) + "\">";
}

class PagePrepGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override { init_page_prep_kit(nullptr); }
  void TearDown() override {
    release_page_prep_kit_image(&front_out);
    release_page_prep_kit_image(&back_out);
    shutdown_page_prep_kit();
  }
  // The back output is passed only together with a back image, so one-sided runs give the kit null
  // for both.
  int32_t run(const std::string& ops, const image_record& front, const image_record* back = nullptr) {
    return page_prep_kit(ops.c_str(), messages, sizeof messages, &front, &front_out, nullptr, back,
                         back != nullptr ? &back_out : nullptr, nullptr);
  }
  image_record front_out{};
  image_record back_out{};
  char messages[256] = "";
};

TEST_F(PagePrepGeometryTest, TurnsSquaresClipsAndMerges) {
  TestImage page(8, 1, 300, 400, 0, 0, 200, 200);
  page.fill_random(8);
  {
    ASSERT_EQ(run("_Do90DegreeRotation_3", page.record()), 0);
    ASSERT_EQ(front_out.width, 400);
    // The bottom-left sample moves to the top left, which fixes the direction as a clockwise
    // quarter turn; the width alone would not tell it from the opposite one.
    EXPECT_EQ(sample_at(front_out, 0, 0), sample_at(page.record(), 0, 399));
    release_page_prep_kit_image(&front_out);
  }
  {
    const std::string clip = item("Nivra.ManualClip.Enable", 1) + item("Nivra.ManualClip.Left", 10) +
                             item("Nivra.ManualClip.Top", 20) + item("Nivra.ManualClip.Width", 50) +
                             item("Nivra.ManualClip.Height", 60);
    ASSERT_EQ(run(clip, page.record()), 0);
    ASSERT_EQ(front_out.width, 50);
    ASSERT_EQ(front_out.height, 60);
    EXPECT_EQ(sample_at(front_out, 3, 4), sample_at(page.record(), 13, 24));
    release_page_prep_kit_image(&front_out);
  }
  {
    TestImage back(8, 1, 300, 400, 0, 0, 200, 200);
    ASSERT_EQ(run("_DoMergeFrontBack_", page.record(), &back.record()), 0);
    EXPECT_EQ(front_out.width, 760);
    EXPECT_EQ(front_out.height, 500);
    EXPECT_EQ(back_out.width, 300);
    release_page_prep_kit_image(&front_out);
    release_page_prep_kit_image(&back_out);
  }
  // At 200 x 100 dpi the pixels are not square. Even with no operations asked for, the 100 rows
  // become 200 to match the horizontal resolution.
  TestImage fax(24, 3, 200, 100, 0, 0, 200, 100);
  ASSERT_EQ(run("", fax.record()), 0);
  EXPECT_EQ(front_out.height, 200);
  EXPECT_EQ(front_out.y_dpi, 200);
}

TEST_F(PagePrepGeometryTest, ClipOutsideThePageFailsTheCall) {
  TestImage page(1, 1, 64, 64, 0, 0, 200, 200);
  // Left 10 plus width 60 reaches 70, past the 64-pixel page, while the height fits, so the width
  // alone causes the failure.
  const std::string clip = item("Nivra.ManualClip.Enable", 1) + item("Nivra.ManualClip.Left", 10) +
                           item("Nivra.ManualClip.Top", 0) + item("Nivra.ManualClip.Width", 60) +
                           item("Nivra.ManualClip.Height", 10);
  EXPECT_LT(run(clip, page.record()), 0);
  EXPECT_EQ(front_out.rows, nullptr);
}

}  // namespace
