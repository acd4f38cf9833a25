// The rotation against OpenCV's warpAffine (INTER_LINEAR, inverse map) as an
// independent oracle: on synthetic pages, on a page of a PDF manual that a
// Debian package ships (rendered at 300 dpi by pdftoppm) and on a colour
// photo of scikit-image's data, each deskewed through the module from
// stored detection results. Interior pixels agree within 2 grey levels (on
// sharp content 99.5 % of them, see expect_agreement); the
// fill covers the same area but for a thin seam where the two position
// grids (1/256 and 1/32 of a pixel) put a boundary pixel on different
// sides. Both sides sample at the positions our set-up gives. The
// real-world inputs are skipped when their packages are absent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ModuleTestSupport.h"
#include "pageprep/Deskew.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/RotateByAngle.h"

namespace {

using pageprep::testing::ModuleTest;

constexpr uint8_t kFill = 0;  // a value the test images avoid
constexpr double kRadiansPerDegree = 0.017453292519943295;

// A record that refers to the Mat's rows.
struct Wrapped {
  std::vector<uint8_t*> rows;
  image_record record{};
  explicit Wrapped(cv::Mat& m) {
    rows.resize(static_cast<size_t>(m.rows));
    for (int y = 0; y < m.rows; ++y) rows[static_cast<size_t>(y)] = m.ptr(y);
    record = {m.data, rows.data(), m.cols, m.rows, static_cast<int32_t>(m.step[0]), m.channels(),
              8 * m.channels(), 300, 300, 0};
  }
};

// warpAffine over the positions that our set-up gives (its single-precision
// rounding and 1/16384-pixel steps fix where every destination pixel
// samples), leaving pixels whose taps leave the source at the fill.
cv::Mat opencv_rotation(const cv::Mat& src, double angle, double ox, double oy, cv::Size size) {
  const rotation_steps s = rotation_fixed_point_steps(static_cast<float>(angle), 1.0f, 1.0f, static_cast<float>(ox),
                                                      static_cast<float>(oy), 0.0f, 0.0f);
  const double one = 16384.0;
  const cv::Mat map = (cv::Mat_<double>(2, 3) << s.step_x / one, s.row_x / one, s.x0 / one, s.step_y / one,
                       s.row_y / one, s.y0 / one);
  cv::Mat out(size, src.type(), cv::Scalar::all(kFill));
  cv::warpAffine(src, out, map, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_TRANSPARENT);
  return out;
}

struct Agreement {
  int64_t compared = 0;
  int64_t beyond_two = 0;
  int64_t fill_mismatch = 0;
  int max_difference = 0;
};

// Channel k of two images of one size.
Agreement compare(const cv::Mat& ours, const cv::Mat& theirs, int k) {
  Agreement a;
  const int n = ours.channels();
  for (int y = 0; y < ours.rows; ++y) {
    for (int x = 0; x < ours.cols; ++x) {
      const int p = ours.ptr(y)[x * n + k], q = theirs.ptr(y)[x * n + k];
      if ((p == kFill) != (q == kFill)) {
        ++a.fill_mismatch;
        continue;
      }
      if (p == kFill) continue;
      ++a.compared;
      const int d = std::abs(p - q);
      a.max_difference = std::max(a.max_difference, d);
      if (d > 2) ++a.beyond_two;
    }
  }
  return a;
}

// Light values only (1..255), so that the fill 0 marks the outside.
cv::Mat lifted(cv::Mat m) {
  cv::Mat out;
  m.convertTo(out, -1, 254.0 / 255.0, 1.0);
  return out;
}

// Smooth images agree within 2 grey levels everywhere. On sharp content
// OpenCV's positions, rounded to 1/32 pixel where ours keep 1/256, may sit up
// to 1/64 pixel apart on each axis; across a full-contrast edge that is up to
// 255 / 64 levels per axis, so a few edge pixels differ by up to 8, and the
// 2-level agreement is asked of 99.5 % of the pixels.
void expect_agreement(const Agreement& a, const cv::Size& size, const std::string& what, bool smooth) {
  SCOPED_TRACE(what);
  std::printf("%s: %lld compared, max difference %d, %lld beyond 2, %lld fill mismatches\n", what.c_str(),
              static_cast<long long>(a.compared), a.max_difference, static_cast<long long>(a.beyond_two),
              static_cast<long long>(a.fill_mismatch));
  ASSERT_GT(a.compared, int64_t{size.area()} / 2);
  EXPECT_LE(a.max_difference, smooth ? 2 : 8);
  EXPECT_LE(a.beyond_two, smooth ? 0 : a.compared / 200);
  // A seam at most a pixel wide along the four sides of the turned page.
  EXPECT_LE(a.fill_mismatch, 2 * (size.width + size.height));
}

TEST(RotationOracle, BilinearAgreesWithWarpAffine) {
  cv::setNumThreads(1);
  cv::Mat src(300, 400, CV_8UC1);
  cv::RNG rng(7);
  rng.fill(src, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(src, src, cv::Size(0, 0), 3.0);
  cv::normalize(src, src, 1, 255, cv::NORM_MINMAX);
  for (double angle : {-7.5, -2.0, 0.3, 1.25, 4.0, 11.0}) {
    const float ox = 12.5f, oy = 20.25f;
    cv::Mat ours(280, 360, CV_8UC1);
    Wrapped in(src), out(ours);
    int32_t status = 0;
    ASSERT_EQ(rotate_image_by_angle(in.record, &out.record, static_cast<float>(angle), 1.0f, 1.0f, ox, oy, 0.0f, 0.0f,
                                    kFill, nullptr, kBilinearInterpolation, &status),
              0);
    const cv::Mat theirs = opencv_rotation(src, angle, ox, oy, ours.size());
    expect_agreement(compare(ours, theirs, 0), ours.size(), "angle " + std::to_string(angle), true);
  }
}

class DeskewOracleTest : public ModuleTest {
 protected:
  // Deskews the page through the module at `angle` with the top-left corner
  // at (ox, oy) and compares every channel with warpAffine.
  void deskew_and_compare(const cv::Mat& page, double angle, double ox, double oy, const std::string& what) {
    cv::setNumThreads(1);
    for (int fast : {0, 1}) {
      clear_attribute_store();
      cv::Mat copy = page.clone();
      Wrapped in(copy);
      set_side(true);
      store(kFrontImageBag, in.record);
      put_job("output_image_color_format", page.channels() == 1 ? 2 : 1);
      put_job("CSkwCor.Do_Fast_Rotation.Bool", fast);
      page_detect_results results;
      ASSERT_EQ(load_page_detect_results(kFrontSideBag, 0, &results, in.record), 0);
      results.skew.angle = angle;
      results.skew.rot_width = page.cols - 40;
      results.skew.rot_height = page.rows - 40;
      results.use_page.tl = {ox, oy};
      ASSERT_EQ(save_page_detect_results(kFrontSideBag, results, 300, 300), 0);
      ASSERT_EQ(CSkwCorr::Rql_ProcessProc(kJobBag), 0);
      const image_record r = stored(kFrontImageBag);
      ASSERT_EQ(r.width, page.cols - 40);
      const cv::Mat ours(r.height, r.width, page.type(), r.pixels, static_cast<size_t>(r.bytes_per_row));
      const cv::Mat theirs = opencv_rotation(page, -angle, static_cast<float>(ox), static_cast<float>(oy), ours.size());
      for (int k = 0; k < page.channels(); ++k) {
        // The fast mode rotates bytes 0 and 2 at half resolution: only the
        // full-size byte 1 compares pixel for pixel.
        if (fast == 1 && page.channels() > 1 && k != 1) continue;
        expect_agreement(compare(ours, theirs, k), ours.size(), what + " fast " + std::to_string(fast) +
                                                                    " channel " + std::to_string(k),
                         false);
      }
      if (page.channels() == 1) break;
    }
  }
};

TEST_F(DeskewOracleTest, PageOfAPdfManual) {
  const char* pdf = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";
  std::FILE* f = std::fopen(pdf, "rb");
  if (f != nullptr) std::fclose(f);
  if (f == nullptr || std::system("command -v pdftoppm > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pdftoppm (poppler-utils) or libtasn1-doc is not installed";
  }
  // A folder of this process's own: runs of the suite elsewhere on the
  // machine render the same page at the same time.
  char folder[] = "/tmp/tarn_manual_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string base = std::string(folder) + "/page";
  const std::string command = std::string("pdftoppm -r 300 -f 3 -l 3 -gray -png -singlefile ") + pdf + " " + base;
  const int rendered = std::system(command.c_str());
  cv::Mat page = cv::imread(base + ".png", cv::IMREAD_GRAYSCALE);
  std::remove((base + ".png").c_str());
  rmdir(folder);
  ASSERT_EQ(rendered, 0);
  ASSERT_FALSE(page.empty());
  ASSERT_GT(page.cols, 2000);  // A4 or letter at 300 dpi
  deskew_and_compare(lifted(page), 1.7, 15.0, 22.0, "manual page");
}

TEST_F(DeskewOracleTest, ColourPhoto) {
  cv::Mat photo = cv::imread("/usr/lib/python3/dist-packages/skimage/data/astronaut.png", cv::IMREAD_COLOR);
  if (photo.empty()) GTEST_SKIP() << "python3-skimage's data is not installed";
  deskew_and_compare(lifted(photo), -2.3, 18.5, 9.0, "photo");
}

}  // namespace
