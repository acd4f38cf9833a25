// The registration on a real form: cups-filters' form_english.pdf rendered
// bitonal by pdftoppm at 200 and 300 dpi is the reference; copies shifted,
// turned and speckled by OpenCV (warpAffine, nearest neighbour) must put
// zones drawn on the form's fields onto those fields within 2 pixels.
// Skipped when the PDF, pdftoppm or OpenCV is missing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "AdvZoneLocTestSupport.h"
#include "tarn/AutoRegistration.h"
#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"

#ifdef ADVZONELOC_TEST_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Tarn;
namespace fs = std::filesystem;

constexpr const char* kForm = "/usr/share/cups/data/form_english.pdf";

#ifdef ADVZONELOC_TEST_OPENCV
cv::Mat ToMat(const Image* image) {
  cv::Mat mat(int(image->GetImageHeight()), int(image->GetImageWidth()), CV_8U);
  for (int y = 0; y < mat.rows; ++y)
    for (int x = 0; x < mat.cols; ++x) mat.at<uint8_t>(y, x) = image->GetPixel(x, y) ? 255 : 0;
  return mat;
}

void FromMat(const cv::Mat& mat, const Image* like, Image* out) {
  out->CreateBinaryImage(uint32_t(mat.cols), uint32_t(mat.rows), like->GetXResolution(), like->GetYResolution());
  for (int y = 0; y < mat.rows; ++y)
    for (int x = 0; x < mat.cols; ++x)
      if (mat.at<uint8_t>(y, x) > 127) out->SetPixel(x, y, 1);
}

struct Copy {
  double dxMM, dyMM, degrees;
  int speckles;
};

// The form's first page rendered bitonal at the resolution.
void RenderForm(int dpi, Image* out) {
  tarn::testing::TempFolder temp;
  const fs::path stem = temp.path() / "form";
  const std::string command = "pdftoppm -mono -png -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" +
                              std::string(kForm) + "' '" + stem.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  out->Load(advzoneloc_test::SystemPath(stem.string() + ".png"));
  if (!out->IsBinary()) out->BinarizeWithNivra();
  ASSERT_TRUE(out->IsBinary());
}

// The form rendered at the resolution of the parameter is the reference.
class RealForm : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!fs::exists(kForm) || std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "form_english.pdf or pdftoppm missing";
    ASSERT_NO_FATAL_FAILURE(RenderForm(GetParam(), reference.get()));
  }
  tarn::testing::ImageRef reference;
};

TEST_P(RealForm, ZonesLandOnTheFieldsOfShiftedTurnedSpeckledCopies) {
  const int dpi = GetParam();
  const cv::Mat source = ToMat(reference.get());
  const double px = dpi / 25.4;
  // Zones on the form's fields (mm): the name and address lines, the
  // signature box, the table at the bottom.
  const double zones[][4] = {{20, 60, 80, 8}, {110, 60, 80, 8}, {20, 120, 170, 10}, {25, 230, 60, 15},
                             {120, 250, 70, 20}};
  const Copy copies[] = {{3, -2, 0, 0}, {-6, 4, 0.5, 400}, {8, 5, -0.8, 800}, {-4, -7, 1.0, 200}};
  for (const Copy& c : copies) {
    const cv::Point2f centre(float(source.cols) / 2.0f, float(source.rows) / 2.0f);
    cv::Mat turn = cv::getRotationMatrix2D(centre, c.degrees, 1.0);
    turn.at<double>(0, 2) += c.dxMM * px;
    turn.at<double>(1, 2) += c.dyMM * px;
    cv::Mat moved;
    cv::warpAffine(source, moved, turn, source.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
    cv::RNG rng(uint64_t(c.speckles) + 7);
    for (int i = 0; i < c.speckles; ++i) moved.at<uint8_t>(rng.uniform(0, moved.rows), rng.uniform(0, moved.cols)) = 255;
    tarn::testing::ImageRef page;
    FromMat(moved, reference.get(), page.get());

    AutoRegistration* registration = AutoRegistration::Create();
    registration->SetModes(RegImage | RegLines);
    registration->AddTemplate(reference.get());
    MatchResult* match = registration->Match(page.get(), nullptr, 0.7, 0.8, 0.5);
    registration->Release();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->GetUsedRegMode(), RegImage) << "confidence " << match->GetMatchConfidence();
    double worst = 0;
    for (const auto& z : zones) {
      const int32_t corners[][2] = {{int32_t(std::lround(z[0] * px)), int32_t(std::lround(z[1] * px))},
                                    {int32_t(std::lround((z[0] + z[2]) * px)), int32_t(std::lround((z[1] + z[3]) * px))}};
      for (const auto& corner : corners) {
        int32_t x = corner[0], y = corner[1];
        match->ProjectCoordinates(&x, &y);
        const double ex = turn.at<double>(0, 0) * corner[0] + turn.at<double>(0, 1) * corner[1] + turn.at<double>(0, 2);
        const double ey = turn.at<double>(1, 0) * corner[0] + turn.at<double>(1, 1) * corner[1] + turn.at<double>(1, 2);
        worst = std::max(worst, std::hypot(x - ex, y - ey));
        EXPECT_NEAR(x, ex, 2.0) << dpi << " dpi, copy " << c.dxMM << "," << c.dyMM << "," << c.degrees;
        EXPECT_NEAR(y, ey, 2.0) << dpi << " dpi, copy " << c.dxMM << "," << c.dyMM << "," << c.degrees;
      }
    }
    std::printf("%d dpi, copy (%g, %g) mm %g deg: mode %d confidence %.3f, worst corner %.2f px\n", dpi, c.dxMM,
                c.dyMM, c.degrees, int(match->GetUsedRegMode()), match->GetMatchConfidence(), worst);
    match->Release();
  }
}

// Copies shifted beyond the block search (+-14 mm) must not be placed off
// at a good confidence: the form's rows repeat every 12 mm or so, so a
// search that cannot reach the true place finds the neighbouring row. The
// placement is either right (within 2 pixels) or its confidence stays below
// the default minimum 0.7.
TEST_P(RealForm, ShiftsBeyondTheSearchAreRightOrBelowTheMinimum) {
  const int dpi = GetParam();
  const cv::Mat source = ToMat(reference.get());
  const double px = dpi / 25.4;
  // The shifts that were placed a row (or 15 pixels) off at each resolution.
  const std::vector<std::array<double, 2>> shifts =
      dpi == 200 ? std::vector<std::array<double, 2>>{{15, 0}, {0, 25}} : std::vector<std::array<double, 2>>{{0, -20}};
  for (const auto& shift : shifts) {
    cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, shift[0] * px, 0, 1, shift[1] * px);
    cv::Mat moved;
    cv::warpAffine(source, moved, move, source.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
    tarn::testing::ImageRef page;
    FromMat(moved, reference.get(), page.get());
    AutoRegistration* registration = AutoRegistration::Create();
    registration->SetModes(RegImage);
    registration->AddTemplate(reference.get());
    MatchResult* match = registration->Match(page.get(), nullptr, 0.7, 0.8, 0.5);
    registration->Release();
    if (match == nullptr) continue;
    const int32_t corners[][2] = {{int32_t(std::lround(20 * px)), int32_t(std::lround(60 * px))},
                                  {int32_t(std::lround(190 * px)), int32_t(std::lround(250 * px))}};
    double worst = 0;
    for (const auto& corner : corners) {
      int32_t x = corner[0], y = corner[1];
      match->ProjectCoordinates(&x, &y);
      worst = std::max(worst, std::hypot(x - (corner[0] + shift[0] * px), y - (corner[1] + shift[1] * px)));
    }
    std::printf("%d dpi, shift (%g, %g) mm: confidence %.3f, worst corner %.1f px\n", dpi, shift[0], shift[1],
                match->GetMatchConfidence(), worst);
    EXPECT_TRUE(worst <= 2.0 || match->GetMatchConfidence() < 0.7)
        << dpi << " dpi, shift " << shift[0] << "," << shift[1] << " mm: " << worst << " px off at confidence "
        << match->GetMatchConfidence();
    match->Release();
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, RealForm, ::testing::Values(200, 300));
#endif

}  // namespace
