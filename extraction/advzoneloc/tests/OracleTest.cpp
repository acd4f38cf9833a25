// OpenCV as an independent oracle of the layout registration: phase
// correlation on a shifted copy, the ECC alignment (Euclidean motion) on a
// turned copy. Skipped when the build found no OpenCV.
#include <gtest/gtest.h>

#include <cmath>

#include "AdvZoneLocTestSupport.h"
#include "tarn/AutoRegistration.h"
#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/testing/Pages.h"

#ifdef ADVZONELOC_TEST_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>
#endif

namespace {

using namespace Tarn;

#ifdef ADVZONELOC_TEST_OPENCV
cv::Mat ToMat(const Image* image) {
  // Rows are the height and columns the width. Both OpenCV methods used here accept single-channel
  // float images; ink becomes 1 and paper 0.
  cv::Mat mat(int(image->GetImageHeight()), int(image->GetImageWidth()), CV_32F);
  for (int y = 0; y < mat.rows; ++y)
    for (int x = 0; x < mat.cols; ++x) mat.at<float>(y, x) = image->GetPixel(x, y) ? 1.0f : 0.0f;
  return mat;
}

// Shifts are in pixels and the angle is in degrees, the units the OpenCV results are brought to.
struct Registered {
  double shiftX, shiftY, angle;
};

Registered Ours(const Image* reference, const Image* page) {
  AutoRegistration* registration = AutoRegistration::Create();
  // Image registration alone, so the result rests on the same pixels OpenCV is given.
  registration->SetModes(RegImage);
  registration->AddTemplate(const_cast<Image*>(reference));
  MatchResult* match = registration->Match(const_cast<Image*>(page), nullptr, 0.7, 0.8, 0.5);
  // The match is an object of its own and is still read after the registration has been released.
  registration->Release();
  EXPECT_NE(match, nullptr);
  // The expectation above does not end the helper, so a missing match has to be caught before it
  // is used.
  if (match == nullptr) return {0, 0, 0};
  bool available;
  double kx, ky, s0, s1, s2, s3;
  int32_t sx, sy;
  match->GetGlobalCorrection(&available, &kx, &ky, &s0, &s1, &s2, &s3, &sx, &sy);
  match->Release();
  return {double(sx), double(sy), std::atan2(ky, s1) * 180.0 / 3.14159265358979323846};
}
#endif

TEST(Oracle, PhaseCorrelationAgreesOnTheShift) {
#ifndef ADVZONELOC_TEST_OPENCV
  GTEST_SKIP() << "OpenCV not found";
#else
  tarn::testing::ImageRef reference, page;
  advzoneloc_test::MakeFormPage(reference.get(), 150, 150, 150);
  // The shift is given in millimetres: 8 and -5 at 150 dpi are about 47 and -30 pixels.
  advzoneloc_test::TransformPage(reference.get(), page.get(), advzoneloc_test::PageTransform{8, -5, 0, 0});
  const cv::Point2d phase = cv::phaseCorrelate(ToMat(reference.get()), ToMat(page.get()));
  const Registered ours = Ours(reference.get(), page.get());
  // Our shift is in whole pixels while phase correlation answers in fractions, hence the tolerance
  // of one pixel.
  EXPECT_NEAR(ours.shiftX, phase.x, 1.0);
  EXPECT_NEAR(ours.shiftY, phase.y, 1.0);
#endif
}

TEST(Oracle, EccAgreesOnTheTurn) {
#ifndef ADVZONELOC_TEST_OPENCV
  GTEST_SKIP() << "OpenCV not found";
#else
  tarn::testing::ImageRef reference, page;
  advzoneloc_test::MakeFormPage(reference.get(), 150, 150, 150);
  advzoneloc_test::TransformPage(reference.get(), page.get(), advzoneloc_test::PageTransform{2, 1, 0.8, 0});
  cv::Mat a, b;
  // Blurring turns the hard black and white edges into slopes, which the gradient-based ECC search
  // needs to converge.
  cv::GaussianBlur(ToMat(reference.get()), a, cv::Size(5, 5), 1.5);
  cv::GaussianBlur(ToMat(page.get()), b, cv::Size(5, 5), 1.5);
  // The search starts from the identity, which works because the page is moved and turned only
  // slightly.
  cv::Mat warp = cv::Mat::eye(2, 3, CV_32F);
  // Stops after 100 iterations or once the correlation improves by less than 1e-6.
  cv::findTransformECC(a, b, warp, cv::MOTION_EUCLIDEAN,
                       cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 100, 1e-6), cv::noArray(), 5);
  // Both give the turn that carries the reference onto the page.
  const double eccAngle = std::atan2(warp.at<float>(1, 0), warp.at<float>(0, 0)) * 180.0 / 3.14159265358979323846;
  const Registered ours = Ours(reference.get(), page.get());
  // Over a page about 886 pixels wide, 0.05 degrees amount to roughly 0.8 pixels.
  EXPECT_NEAR(ours.angle, eccAngle, 0.05);
#endif
}

}  // namespace
