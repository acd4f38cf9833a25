// The forms preprocessing on synthetic filled-in forms with a known truth
// (made by make_forms.py and kept in fixtures/): after cleaning with what
// the blank form prints, nearly all of the form's ink is gone and nearly
// all of the filling is still there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FormCleaning.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/Pages.h"

namespace tarn::autoforms {
namespace {

constexpr double kFormInkRemovedAtLeast = 0.95;
constexpr double kFillInkKeptAtLeast = 0.97;

std::string Fixture(const std::string& name) {
  const char* source = std::getenv("TARN_SOURCE_DIR");
  return std::string(source ? source : ".") + "/preprocessing/autoforms/quality/fixtures/" + name;
}

Tarn::Image* Load(const std::string& path) {
  Tarn::Image* image = Tarn::Image::Create();
  image->Load(tarn::platform::FromUtf8(path));
  return image;
}

TEST(FormCleaning, FormInkGoesAndTheFillingStays) {
  for (const char* name : {"form00", "form01", "form02", "form03"}) {
    tarn::testing::ImageRef blank(Load(Fixture(std::string(name) + "_blank.tif")));
    tarn::testing::ImageRef filled(Load(Fixture(std::string(name) + "_filled.tif")));
    tarn::testing::ImageRef fill(Load(Fixture(std::string(name) + "_fill.tif")));
    tarn::testing::ImageRef cleaned(
        CleanForm(blank.get(), filled.get(), ReadLabelBoxes(Fixture(std::string(name) + "_labels.txt"))));
    const CleaningFigures figures = Measure(blank.get(), fill.get(), cleaned.get());
    std::printf("%s: form ink removed %.2f %%, filling kept %.2f %%\n", name, 100.0 * figures.formInkRemoved,
                100.0 * figures.fillInkKept);
    EXPECT_GE(figures.formInkRemoved, kFormInkRemovedAtLeast) << name;
    EXPECT_GE(figures.fillInkKept, kFillInkKeptAtLeast) << name;
  }
}

}  // namespace
}  // namespace tarn::autoforms
