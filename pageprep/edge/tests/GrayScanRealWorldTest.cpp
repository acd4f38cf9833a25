// Page detection, deskew and crop of gray and colour scans made from real
// material: a page of a PDF manual that a Debian package ships (rendered at
// 300 dpi by pdftoppm) on an A4 sheet, for colour with scikit-image's
// coffee photo on it, with two 6 mm filing holes, turned by known angles
// onto a noisy dark scanner background; one with a shadow band along a
// side, one with a small tab, one on a white background for the content
// angle. The residual skew of the output is measured independently by a
// projection-profile search over its text; the cropped page must have the
// sheet's size within 6 pixels and paper on all four borders; the photo
// keeps its colours. The repository's gray sample page comes out at its own
// size. Inputs whose packages are absent are skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ModuleTestSupport.h"
#include "pageprep/Deskew.h"
#include "pageprep/PageDetection.h"

namespace {

using pageprep::testing::ModuleTest;

constexpr int kSheetW = 2480, kSheetH = 3508, kMargin = 150;  // A4 at 300 dpi
constexpr const char* kManual = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";
constexpr const char* kCoffee = "/usr/lib/python3/dist-packages/skimage/data/coffee.png";

// Page 3 of the manual at 300 dpi, gray, rendered once per test process
// into its own file.
cv::Mat manual_page() {
  static cv::Mat page;
  if (!page.empty()) return page;
  std::FILE* f = std::fopen(kManual, "rb");
  if (f == nullptr || std::system("command -v pdftoppm > /dev/null 2>&1") != 0) {
    if (f != nullptr) std::fclose(f);
    return page;
  }
  std::fclose(f);
  const std::string base = std::string(::testing::TempDir()) + "/tarn_gray_scan_" + std::to_string(getpid());
  const std::string command = std::string("pdftoppm -r 300 -f 3 -l 3 -gray -png -singlefile ") + kManual + " " + base;
  if (std::system(command.c_str()) == 0) page = cv::imread(base + ".png", cv::IMREAD_GRAYSCALE);
  std::remove((base + ".png").c_str());
  return page;
}

struct Scan {
  const char* name;
  double degrees;
  bool colour;
  enum Extra { kNone, kShadow, kTab, kWhiteBackground } extra;
};

// The sheet: paper at 238 with the manual's page on it (and the photo at
// (400, 2300) for colour), two filing holes along its left side.
cv::Mat make_sheet(const Scan& c, const cv::Mat& manual, const cv::Mat& photo) {
  cv::Mat sheet(kSheetH, kSheetW, CV_8UC1, cv::Scalar(238));
  cv::Mat text = manual(cv::Rect(0, 0, std::min(manual.cols, kSheetW), std::min(manual.rows, kSheetH)));
  cv::Mat area = sheet(cv::Rect(0, 0, text.cols, text.rows));
  cv::min(area, text, area);
  if (c.colour) {
    cv::cvtColor(sheet, sheet, cv::COLOR_GRAY2BGR);
    photo.copyTo(sheet(cv::Rect(400, 2300, photo.cols, photo.rows)));
  }
  return sheet;
}

// The sheet turned by `degrees` (positive: the top side falls to the right)
// about its centre onto the background, with the holes and the extra.
cv::Mat compose(const Scan& c, const cv::Mat& sheet) {
  constexpr int kTabRows = 40;  // room above the sheet for the tab
  const cv::Size size(kSheetW + 2 * kMargin, kSheetH + 2 * kMargin);
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(kSheetW / 2.0f, kSheetH / 2.0f), -c.degrees, 1.0);
  m.at<double>(0, 2) += kMargin - m.at<double>(0, 1) * kTabRows;
  m.at<double>(1, 2) += kMargin - m.at<double>(1, 1) * kTabRows;
  cv::Mat grown(kSheetH + kTabRows, kSheetW, sheet.type(), cv::Scalar::all(238));
  sheet.copyTo(grown(cv::Rect(0, kTabRows, kSheetW, kSheetH)));
  cv::Mat mask(kSheetH + kTabRows, kSheetW, CV_8UC1, cv::Scalar(0));
  mask(cv::Rect(0, kTabRows, kSheetW, kSheetH)).setTo(255);
  for (const int y : {kSheetH / 2 - 472, kSheetH / 2 + 472}) {
    cv::circle(mask, {142, y + kTabRows}, 35, cv::Scalar(0), cv::FILLED);  // 6 mm, 12 mm from the side
  }
  if (c.extra == Scan::kTab) mask(cv::Rect(1500, kTabRows - 24, 48, 24)).setTo(255);  // 4 x 2 mm
  cv::Mat warped, wmask;
  cv::warpAffine(grown, warped, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(238));
  cv::warpAffine(mask, wmask, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
  const bool white = c.extra == Scan::kWhiteBackground;
  const int n = sheet.channels();
  cv::Mat out(size, sheet.type());
  cv::RNG rng(7);
  const double t = c.degrees * M_PI / 180.0;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const int a = wmask.at<uint8_t>(y, x);
      // The distance beyond the sheet's right side, for the shadow band.
      const double dx = x - size.width / 2.0, dy = y - size.height / 2.0;
      const double u = dx * std::cos(t) + dy * std::sin(t) - kSheetW / 2.0;
      const bool beside = std::fabs(-dx * std::sin(t) + dy * std::cos(t)) < kSheetH / 2.0;
      for (int k = 0; k < n; ++k) {
        int bg = (white ? 248 : 40) + rng.uniform(-5, 6);
        if (c.extra == Scan::kShadow && beside && u > 0 && u < 40) bg = 110 - static_cast<int>(1.75 * u) + rng.uniform(-3, 4);
        const int v = warped.ptr(y)[x * n + k];
        out.ptr(y)[x * n + k] = static_cast<uint8_t>(std::clamp((v * a + bg * (255 - a) + 127) / 255, 0, 255));
      }
    }
  }
  return out;
}

// The angle (degrees) whose shear makes the rows of ink darkest and
// lightest: the sum of squared row counts of ink pixels over a search of
// +-1 degree in steps of 0.01.
double text_skew(const cv::Mat& page) {
  cv::Mat gray;
  if (page.channels() == 3) cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  else gray = page;
  std::vector<cv::Point> ink;
  for (int y = 60; y < gray.rows - 60; y += 1) {
    for (int x = 60; x < gray.cols - 60; x += 2) {
      if (gray.at<uint8_t>(y, x) < 110) ink.emplace_back(x, y);
    }
  }
  double best = 0.0, best_score = -1.0;
  std::vector<double> rows(static_cast<size_t>(gray.rows + 2 * gray.cols));
  for (int k = -100; k <= 100; ++k) {
    const double slope = std::tan(k * 0.01 * M_PI / 180.0);
    std::fill(rows.begin(), rows.end(), 0.0);
    for (const cv::Point& p : ink) {
      const long r = std::lround(p.y - p.x * slope) + gray.cols;
      if (r >= 0 && r < static_cast<long>(rows.size())) rows[static_cast<size_t>(r)] += 1;
    }
    double score = 0;
    for (double v : rows) score += v * v;
    if (score > best_score) best_score = score, best = k * 0.01;
  }
  return best;
}

// Raw view of a stored record.
cv::Mat view(const image_record& r) {
  return cv::Mat(r.height, r.width, r.bits_per_pixel == 8 ? CV_8UC1 : CV_8UC3, r.pixels,
                 static_cast<size_t>(r.bytes_per_row));
}

class GrayScanRealWorld : public ModuleTest, public ::testing::WithParamInterface<Scan> {
 protected:
  // Detection, deskew and crop through the two modules, as the operations
  // _DoSkewCorrectionPage_ _DoCropCorrection_ (or _DoSkewCorrectionAlt_
  // alone, content true) ask for them.
  static cv::Mat process(cv::Mat& scan, bool content, const Scan& c) {
    std::vector<uint8_t*> rows(static_cast<size_t>(scan.rows));
    for (int y = 0; y < scan.rows; ++y) rows[static_cast<size_t>(y)] = scan.ptr(y);
    const image_record in{scan.data, rows.data(), scan.cols, scan.rows, static_cast<int32_t>(scan.step[0]),
                          scan.channels(), 8 * scan.channels(), 300, 300, 0};
    set_side(true);
    put_attribute_int(kFrontSideBag, "front_side.Bool", kAttributeValue, 1);
    put_job("CSkwDet.PageDetection.Bool", 1);
    put_job("auto_deskew", 1);
    put_job("auto_crop", content ? 0 : 1);
    put_job(content ? "auto_deskew_content" : "auto_deskew_edges", 1);
    put_job("output_image_color_format", scan.channels() == 1 ? 2 : 1);
    // The shadow brightens from the background towards the sheet: the
    // right side is searched over its whole reach (mode 3).
    if (c.extra == Scan::kShadow) put_job("CSkewDetect.Remove_Shadows_Right.Int", 3);
    if (c.extra == Scan::kTab) put_job("CSkewDetect.Remove_Small_Tabs", 1);
    store(kFrontImageBag, in);
    EXPECT_EQ(CSkwDet::Rql_ProcessProc(kJobBag), 0);
    EXPECT_EQ(CSkwCorr::Rql_ProcessProc(kJobBag), 0);
    return view(stored(kFrontImageBag)).clone();
  }
};

TEST_P(GrayScanRealWorld, StraightCroppedAndTrueToTheSource) {
  const Scan c = GetParam();
  cv::setNumThreads(1);
  const cv::Mat manual = manual_page();
  if (manual.empty()) GTEST_SKIP() << "pdftoppm (poppler-utils) or libtasn1-doc is not installed";
  cv::Mat photo;
  if (c.colour) {
    photo = cv::imread(kCoffee, cv::IMREAD_COLOR);
    if (photo.empty()) GTEST_SKIP() << "python3-skimage's data is not installed";
  }
  const cv::Mat sheet = make_sheet(c, manual, photo);
  cv::Mat scan = compose(c, sheet);
  const bool content = c.extra == Scan::kWhiteBackground;
  const cv::Mat out = process(scan, content, c);
  const double residual = text_skew(out);
  std::printf("%s: %d x %d, residual skew %.2f degrees\n", c.name, out.cols, out.rows, residual);
  EXPECT_LE(std::fabs(residual), content ? 0.15 : 0.10) << c.name;
  if (content) return;  // the whole scan is kept
  EXPECT_NEAR(out.cols, kSheetW, 6) << c.name;
  EXPECT_NEAR(out.rows, kSheetH, 6) << c.name;
  // No background band: from depth 1 inward every border line of the
  // output is paper (the outermost line may hold the sheet's partly covered
  // edge pixels).
  cv::Mat gray;
  if (out.channels() == 3) cv::cvtColor(out, gray, cv::COLOR_BGR2GRAY);
  else gray = out;
  for (int side = 0; side < 4; ++side) {
    const bool across = side < 2;  // left and right: depth along x
    const int n = across ? gray.rows : gray.cols, limit = across ? gray.cols : gray.rows;
    int deepest = 0;
    double sum = 0;
    for (int i = 40; i < n - 40; ++i) {  // the corners keep the turned scan's wedges
      int d = 0;
      while (d < limit / 2) {
        const int x = across ? (side == 0 ? d : gray.cols - 1 - d) : i, y = across ? i : (side == 2 ? d : gray.rows - 1 - d);
        if (gray.at<uint8_t>(y, x) > 150) break;
        ++d;
      }
      deepest = std::max(deepest, d);
      sum += d;
    }
    const double mean = sum / std::max(1, n - 80);
    std::printf("%s side %d: background up to %d pixels deep, %.2f on average\n", c.name, side, deepest, mean);
    EXPECT_LE(deepest, 1) << c.name << " side " << side;
  }
  if (c.colour) {
    // The photo, found where the sheet put it (the crop starts within a few
    // pixels of the sheet's corner), keeps its colours.
    const cv::Rect inner(400 + 20, 2300 + 20, photo.cols - 40, photo.rows - 40);
    const cv::Scalar ours = cv::mean(out(inner)), source = cv::mean(photo(cv::Rect(20, 20, photo.cols - 40, photo.rows - 40)));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[k], source[k], 12.0) << c.name << " channel " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scans, GrayScanRealWorld,
    ::testing::Values(Scan{"gray_plus_0_3", 0.3, false, Scan::kNone}, Scan{"gray_minus_1_2", -1.2, false, Scan::kNone},
                      Scan{"gray_plus_2_1", 2.1, false, Scan::kNone}, Scan{"gray_minus_3", -3.0, false, Scan::kNone},
                      Scan{"colour_plus_0_8", 0.8, true, Scan::kNone}, Scan{"colour_minus_2_4", -2.4, true, Scan::kNone},
                      Scan{"shadow", 1.0, false, Scan::kShadow}, Scan{"tab", -0.6, false, Scan::kTab},
                      Scan{"content_white_background", 1.5, false, Scan::kWhiteBackground}),
    [](const auto& info) { return std::string(info.param.name); });

// The repository's gray sample page (150 dpi, a 1275 x 1650 sheet) comes
// out at its own size.
class GraySamplePage : public ModuleTest {};

TEST_F(GraySamplePage, ComesOutAtItsOwnSize) {
  const char* source = std::getenv("TARN_SOURCE_DIR");
  const std::string root =
      source != nullptr ? source : (std::filesystem::path(__FILE__).parent_path() / "../../..").string();
  cv::Mat scan = cv::imread(root + "/samples/sample_page.png", cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(scan.empty());
  std::vector<uint8_t*> rows(static_cast<size_t>(scan.rows));
  for (int y = 0; y < scan.rows; ++y) rows[static_cast<size_t>(y)] = scan.ptr(y);
  const image_record in{scan.data, rows.data(), scan.cols, scan.rows, static_cast<int32_t>(scan.step[0]), 1, 8, 150, 150, 0};
  set_side(true);
  put_attribute_int(kFrontSideBag, "front_side.Bool", kAttributeValue, 1);
  put_job("CSkwDet.PageDetection.Bool", 1);
  put_job("auto_deskew", 1);
  put_job("auto_crop", 1);
  put_job("auto_deskew_edges", 1);
  put_job("output_image_color_format", 2);
  store(kFrontImageBag, in);
  ASSERT_EQ(CSkwDet::Rql_ProcessProc(kJobBag), 0);
  ASSERT_EQ(CSkwCorr::Rql_ProcessProc(kJobBag), 0);
  const image_record out = stored(kFrontImageBag);
  std::printf("sample page: %d x %d\n", out.width, out.height);
  EXPECT_NEAR(out.width, 1275, 3);
  EXPECT_NEAR(out.height, 1650, 3);
}

}  // namespace
