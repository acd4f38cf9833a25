// The detector on pages set in one font each, from font families the models
// were never trained on (fonts-urw-base35 and Liberation Serif for machine
// print, femkeklaver for hand print), rendered with FreeType rather than the
// training's renderer. A page of machine print may be called hand print on
// at most 3 % of its ink, whatever the size from body text to headings; a
// page of hand print must be found as hand print for the most part. URW Gothic,
// the geometric sans with round letters of even stroke, is the face that
// models trained on fewer machine families took for hand print.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "FormPages.h"
#include "handprint/HandPrintSense.h"

namespace {

constexpr uint8_t kMachineInk = 1, kHandInk = 2;
// At most this share of a machine-print page may come out as hand print (the
// aim for every held-out machine family), and at least this share of a
// hand-print page. The aim for hand print is 99 %, which the trained hand
// fonts meet (handprint/models/evaluation.md) but the held-out femkeklaver
// does not: the present models find 95-96 % of its ink on average at 18-24 pt
// there and 91 % on the 18 pt page here, so the floor catches a collapse of
// the hand class, not a miss of the aim.
constexpr int kMachineAsHandLimit = 3, kHandFoundFloor = 90;

struct FontCase {
  const char* name;
  const char* file;
  double points;
  int dpi;
  uint8_t kind;
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

const std::string kUrw = "/usr/share/fonts/opentype/urw-base35/";

int HandPercent(const handprint_test::FormPage& page) {
  const handprint_test::DetectorPage input(page);
  int32_t percent = -1;
  EXPECT_EQ(Hand_Print_Sense(input.record, 1, &percent, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  return percent;
}

class HeldOutFonts : public testing::TestWithParam<FontCase> {};

TEST_P(HeldOutFonts, PageIsCalledWhatItIs) {
  const FontCase& c = GetParam();
  const std::string file = c.file[0] == '/' ? c.file : kUrw + c.file;
  const handprint_test::FormPage page = handprint_test::MakeTextPage(file, c.points, c.dpi, c.kind);
  ASSERT_GT(page.machineInk + page.handInk, 20000) << "too little text set from " << file;
  ASSERT_EQ(Hand_Print_Sense_Init(""), 0);
  const int percent = HandPercent(page);
  Hand_Print_Sense_Shutdown();
  if (c.kind == kMachineInk)
    EXPECT_LE(percent, kMachineAsHandLimit) << file << " at " << c.points << " pt, " << c.dpi << " dpi";
  else
    EXPECT_GE(percent, kHandFoundFloor) << file << " at " << c.points << " pt, " << c.dpi << " dpi";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HeldOutFonts,
    testing::Values(FontCase{"UrwGothicBook12pt300dpi", "URWGothic-Book.otf", 12, 300, kMachineInk},
                    FontCase{"UrwGothicDemi36pt200dpi", "URWGothic-Demi.otf", 36, 200, kMachineInk},
                    FontCase{"UrwGothicBookOblique24pt300dpi", "URWGothic-BookOblique.otf", 24, 300, kMachineInk},
                    FontCase{"UrwGothicDemiOblique18pt200dpi", "URWGothic-DemiOblique.otf", 18, 200, kMachineInk},
                    FontCase{"NimbusMonoPs24pt300dpi", "NimbusMonoPS-Regular.otf", 24, 300, kMachineInk},
                    FontCase{"C059Italic14pt300dpi", "C059-Italic.otf", 14, 300, kMachineInk},
                    FontCase{"LiberationSerif18pt200dpi",
                             "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 18, 200,
                             kMachineInk},
                    FontCase{"Femkeklaver18pt300dpi", "/usr/share/fonts/truetype/femkeklaver/femkeklaver.ttf", 18,
                             300, kHandInk},
                    FontCase{"Femkeklaver24pt200dpi", "/usr/share/fonts/truetype/femkeklaver/femkeklaver.ttf", 24,
                             200, kHandInk}),
    [](const testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

}  // namespace
