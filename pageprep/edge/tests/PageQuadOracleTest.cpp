// The page quadrilateral of the gray and colour side search against OpenCV
// as an independent oracle: on clean synthetic scans (a light page turned by
// a known angle on a dark background) the corners of the page found agree
// with those of OpenCV's minAreaRect of the page contour (Otsu threshold,
// largest outer contour), and both angles with the known one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/PageDetection.h"

namespace {

constexpr int32_t kW = 1500, kH = 1900, kPageW = 1240, kPageH = 1650;

cv::Mat synthetic_scan(double degrees, int channels) {
  cv::Mat m(kH, kW, channels == 1 ? CV_8UC1 : CV_8UC3);
  const double t = degrees * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double dx = x + 0.5 - kW / 2.0, dy = y + 0.5 - kH / 2.0;
      const bool page = std::fabs(dx * c + dy * s) <= kPageW / 2.0 && std::fabs(-dx * s + dy * c) <= kPageH / 2.0;
      const uint8_t v = page ? 228 : 42;
      for (int k = 0; k < channels; ++k) m.ptr(y)[x * channels + k] = static_cast<uint8_t>(v + (page && k == 2 ? 10 : 0));
    }
  }
  return m;
}

std::vector<cv::Point2f> sorted_corners(std::vector<cv::Point2f> p) {
  // TL, TR, BL, BR by the sums and differences of the coordinates.
  std::vector<cv::Point2f> out(4);
  auto by = [&](auto key, bool largest) {
    return *std::max_element(p.begin(), p.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
      return largest ? key(a) < key(b) : key(a) > key(b);
    });
  };
  out[0] = by([](const cv::Point2f& q) { return q.x + q.y; }, false);
  out[3] = by([](const cv::Point2f& q) { return q.x + q.y; }, true);
  out[1] = by([](const cv::Point2f& q) { return q.x - q.y; }, true);
  out[2] = by([](const cv::Point2f& q) { return q.x - q.y; }, false);
  return out;
}

TEST(PageQuadOracle, CornersAgreeWithMinAreaRectOfThePageContour) {
  for (const int channels : {1, 3}) {
    for (const double degrees : {-2.6, -0.7, 0.4, 1.8}) {
      cv::Mat scan = synthetic_scan(degrees, channels);
      cv::Mat gray;
      if (channels == 1) {
        gray = scan;
      } else {
        cv::cvtColor(scan, gray, cv::COLOR_BGR2GRAY);
      }
      cv::Mat mask;
      cv::threshold(gray, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
      std::vector<std::vector<cv::Point>> contours;
      cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
      ASSERT_FALSE(contours.empty());
      const auto& page = *std::max_element(contours.begin(), contours.end(), [](const auto& a, const auto& b) {
        return cv::contourArea(a) < cv::contourArea(b);
      });
      std::vector<cv::Point2f> box(4);
      cv::minAreaRect(page).points(box.data());
      const std::vector<cv::Point2f> theirs = sorted_corners(box);

      image_record image;
      init_image_record(&image);
      ASSERT_EQ(alloc_image(&image, 8 * channels, channels, kW, kH, 150, 150, 0, 1), 0);
      for (int y = 0; y < kH; ++y) std::copy(scan.ptr(y), scan.ptr(y) + kW * channels, image.rows[y]);
      clear_attribute_store();
      put_attribute_int(kJobBag, "auto_deskew", kAttributeValue, 1);
      put_attribute_int(kJobBag, "auto_crop", kAttributeValue, 1);
      page_detect_settings s{};
      ASSERT_EQ(load_page_detect_settings(kJobBag, 8 * channels, 1, &s), 0);
      page_detect_results results{};
      init_page_edge_lists(&results.edges);
      ASSERT_EQ(run_page_detection(0, s, &image, &results, s, nullptr, nullptr), 0);
      EXPECT_NEAR(results.skew.angle, degrees, 0.05) << channels << " " << degrees;
      const quad_point ours[4] = {results.use_page.tl, results.use_page.tr, results.use_page.bl, results.use_page.br};
      // The sheet's true corners (the outer border of its pixels), in the
      // coordinates of pixel indices that ours and OpenCV's corners use (a
      // pixel's centre at its index, its border half a pixel out).
      const double t = degrees * M_PI / 180.0;
      double to_oracle = 0, to_truth = 0;
      for (int k = 0; k < 4; ++k) {
        const double u = (k % 2 == 0 ? -1 : 1) * kPageW / 2.0, v = (k < 2 ? -1 : 1) * kPageH / 2.0;
        const double tx = kW / 2.0 - 0.5 + u * std::cos(t) - v * std::sin(t);
        const double ty = kH / 2.0 - 0.5 + u * std::sin(t) + v * std::cos(t);
        to_oracle = std::max({to_oracle, std::fabs(ours[k].x - theirs[k].x), std::fabs(ours[k].y - theirs[k].y)});
        to_truth = std::max({to_truth, std::fabs(ours[k].x - tx), std::fabs(ours[k].y - ty)});
      }
      std::printf("%d channel(s), %.1f degrees: corners within %.2f px of minAreaRect, %.2f px of the true corners\n",
                  channels, degrees, to_oracle, to_truth);
      EXPECT_LE(to_oracle, 2.0) << channels << " " << degrees;
      EXPECT_LE(to_truth, 2.0) << channels << " " << degrees;
      free_page_edge_lists(&results.edges);
      free_image_record(&image);
    }
  }
  clear_attribute_store();
}

}  // namespace
