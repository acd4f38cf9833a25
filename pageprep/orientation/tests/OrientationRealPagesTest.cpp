// Real documentation pages through the orientation stage: pages of Debian
// documentation PDFs the model training never read, rendered grey by
// pdftoppm, skewed slightly and made bitonal by our own conversion with its
// defaults (training/real_pages.py --keep), kept as G4 TIFF in pages/. Each
// comes back upright from "_Do90DegreeRotation_4" in all four quarter
// turns. On each, earlier models turned the text sideways or upside down in
// one of the turns: the Arabic model, which should stay silent on Latin
// text, cast a few unanimous votes and won the model choice.
//
// Given grey (each page's pixels as grey paper and ink, no "_DoBinarization_"
// asked for, as `pageprep --orient` runs), the stage sees our own bitonal
// conversion of it and turns every page upright as through the bitonal road.
//
// The same holds for a rendered Arabic page of the held-out evaluation
// (training/evaluate.py --keep, A4 at 200 dpi in a held-out face): turned
// three quarters, earlier models had the Korean model cast ten unanimous
// votes on its joined letters for a wrong quarter and win the choice.
//
// And for two manual pages of real translated text (message catalogues the
// training held out) in faces the training never read (training/real_pages.py
// --script, seeds 4305 and 4308): Korean in Baekmuk at 300 dpi and Chinese in
// AR PL UKai at 200 dpi, which models trained on our own sentences alone
// turned wrong in three quarters and in one.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "pageprep/PageImages.h"
#include "SamePixels.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PagePrepKit.h"
#include "pageprep/QuarterTurn.h"

namespace {

const std::string kPages = ORIENTATION_REAL_PAGES;
using orientation_test::same_pixels;

// The page as grey paper (kPaper) and ink (kInk) levels, as a scan is.
constexpr uint8_t kPaper = 225, kInk = 40;

void grey_page(const image_record& bitonal, image_record* grey) {
  init_image_record(grey);
  ASSERT_EQ(alloc_image(grey, 8, 1, bitonal.width, bitonal.height, bitonal.x_dpi, bitonal.y_dpi, bitonal.reserved, 1),
            0);
  ASSERT_EQ(expand_bitonal_to_gray(bitonal, grey), 0);
  for (int32_t y = 0; y < grey->height; ++y)
    for (int32_t x = 0; x < grey->width; ++x) grey->rows[y][x] = grey->rows[y][x] != 0 ? kPaper : kInk;
}

bool same_grey(const image_record& a, const image_record& b) {
  if (a.width != b.width || a.height != b.height || a.bits_per_pixel != 8 || b.bits_per_pixel != 8) return false;
  for (int32_t y = 0; y < a.height; ++y)
    if (std::memcmp(a.rows[y], b.rows[y], static_cast<size_t>(a.width)) != 0) return false;
  return true;
}

class OrientationRealPages : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    init_page_prep_kit(nullptr);
    std::string error;
    ASSERT_TRUE(pageprep_tool::read_pages(kPages + "/" + GetParam(), &pages, &error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].bits_per_pixel, 1);
  }
  void TearDown() override {
    release_page_prep_kit_image(&out);
    shutdown_page_prep_kit();
  }

  // The upright page fed in each quarter turn comes back as it is.
  void expect_upright_in_every_turn(const image_record& upright,
                                    bool (*same)(const image_record&, const image_record&)) {
    for (int32_t turns = 0; turns < 4; ++turns) {
      // Turned so that `turns` quarter turns of the rotation module make it upright.
      image_record in;
      init_image_record(&in);
      ASSERT_EQ(rotate_image_quarter_turns(upright, &in, (4 - turns) % 4), 0);
      release_page_prep_kit_image(&out);
      const int32_t r = page_prep_kit("_Do90DegreeRotation_4", messages, sizeof messages, &in, &out, nullptr,
                                      nullptr, nullptr, nullptr);
      free_image_record(&in);
      ASSERT_EQ(r, 0) << messages;
      EXPECT_TRUE(same(out, upright)) << GetParam() << " turns " << turns;
    }
  }

  pageprep_tool::PageList pages;
  image_record out{};
  char messages[512] = "";
};

TEST_P(OrientationRealPages, ComeOutUprightInEveryQuarterTurn) { expect_upright_in_every_turn(pages[0], same_pixels); }

TEST_P(OrientationRealPages, GreyPagesComeOutUprightInEveryQuarterTurn) {
  image_record upright;
  grey_page(pages[0], &upright);
  expect_upright_in_every_turn(upright, same_grey);
  free_image_record(&upright);
}

// The file name as a test name.
std::string page_name(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Pages, OrientationRealPages, ::testing::Values("gnucobol_p4_300.tif", "nettle_p5_300.tif",
                                                                   "fontconfig_user_p11_300.tif"),
                         page_name);

INSTANTIATE_TEST_SUITE_P(RenderedPages, OrientationRealPages,
                         ::testing::Values("arabic_200_73.tif", "korean_5_300.tif", "chinese_japanese_8_200.tif"),
                         page_name);


}  // namespace
