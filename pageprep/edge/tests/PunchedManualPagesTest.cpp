// Real-world pages: a page of a PDF manual that a Debian package ships
// (libtasn1-doc, rendered at 300 dpi by pdftoppm), put on an A4 sheet with
// two 6 mm filing holes 12 mm from its left edge, turned by known angles on
// a dark, noisy scanner background. Each scan goes through the detection
// (its angle against the truth, Leptonica's pixFindSkew on the same 1-bit
// scan printed beside) and through page_prep_kit's deskew and crop, 1-bit
// and 8-bit (searched through its binarized form). The result must be
// straight within 0.10 degree by a projection-profile search over its text
// that knows nothing of ours, within 6 pixels of the sheet's size, and
// without a band of scanner background along any side. A duplex sheet
// carries a second page on its back, which the scanner sees mirrored (holes
// on the right, turned the other way). Skipped when poppler-utils or
// libtasn1-doc is not installed.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/PageDetection.h"
#include "pageprep/PagePrepKit.h"

namespace {

constexpr const char* kManual = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";
constexpr int kSheetW = 2480, kSheetH = 3508;  // A4 at 300 dpi
constexpr int kMargin = 150;                   // scanner window beyond the sheet
constexpr double kMm = 300.0 / 25.4;
constexpr uint8_t kBackground = 24;

// Page `number` of the manual at 300 dpi, gray, in a fresh folder of its
// own (test processes render at the same time), centred on an A4 sheet.
cv::Mat manual_sheet(int number) {
  char folder[] = "/tmp/tarn_manual_XXXXXX";
  if (mkdtemp(folder) == nullptr) return {};
  const std::string base = std::string(folder) + "/page";
  const std::string command = "pdftoppm -r 300 -f " + std::to_string(number) + " -l " + std::to_string(number) +
                              " -gray -png -singlefile " + kManual + " " + base;
  cv::Mat page;
  if (std::system(command.c_str()) == 0) page = cv::imread(base + ".png", cv::IMREAD_GRAYSCALE);
  std::remove((base + ".png").c_str());
  rmdir(folder);
  if (page.empty()) return page;
  cv::Mat sheet(kSheetH, kSheetW, CV_8UC1, cv::Scalar(255));
  const int w = std::min(page.cols, kSheetW), h = std::min(page.rows, kSheetH);
  page(cv::Rect((page.cols - w) / 2, (page.rows - h) / 2, w, h))
      .copyTo(sheet(cv::Rect((kSheetW - w) / 2, (kSheetH - h) / 2, w, h)));
  // Paper a little below full white, ink a little above black.
  sheet.convertTo(sheet, -1, 236.0 / 255.0, 8.0);
  return sheet;
}

// Two holes of 6 mm, 12 mm from the left (or right) edge, 80 mm apart.
void punch(cv::Mat& sheet, bool right) {
  const double x = right ? kSheetW - 12.0 * kMm : 12.0 * kMm;
  for (const double y : {kSheetH / 2.0 - 40.0 * kMm, kSheetH / 2.0 + 40.0 * kMm}) {
    cv::circle(sheet, cv::Point(cvRound(x), cvRound(y)), cvRound(3.0 * kMm), cv::Scalar(kBackground), cv::FILLED,
               cv::LINE_AA);
  }
}

// The sheet turned by `degrees` about the window's centre on the scanner
// background, with noise; the same turn as the sample page's.
cv::Mat scan(const cv::Mat& sheet, double degrees, uint64_t seed) {
  const int W = kSheetW + 2 * kMargin, H = kSheetH + 2 * kMargin;
  const double t = degrees * CV_PI / 180.0, c = std::cos(t), s = std::sin(t), cx = W / 2.0, cy = H / 2.0;
  const cv::Mat map = (cv::Mat_<double>(2, 3) << c, s, -c * cx - s * cy + kSheetW / 2.0, -s, c,
                       s * cx - c * cy + kSheetH / 2.0);
  cv::Mat out(H, W, CV_8UC1, cv::Scalar(kBackground));
  cv::warpAffine(sheet, out, map, out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_TRANSPARENT);
  cv::Mat noise(H, W, CV_16SC1);
  cv::RNG rng(seed);
  rng.fill(noise, cv::RNG::UNIFORM, -8, 9);
  cv::Mat noisy;
  out.convertTo(noisy, CV_16SC1);
  noisy += noise;
  noisy.convertTo(out, CV_8UC1);
  return out;
}

// An image record of ours holding the gray scan, or its 1-bit form (set
// bits white) thresholded at 128.
struct Record {
  image_record r{};
  explicit Record(const cv::Mat& gray, bool bitonal) {
    init_image_record(&r);
    EXPECT_EQ(alloc_image(&r, bitonal ? 1 : 8, 1, gray.cols, gray.rows, 300, 300, 0, 1), 0);
    for (int y = 0; y < gray.rows; ++y) {
      const uint8_t* g = gray.ptr(y);
      for (int x = 0; x < gray.cols; ++x) {
        if (!bitonal) {
          r.rows[y][x] = g[x];
        } else if (g[x] >= 128) {
          r.rows[y][x >> 3] = static_cast<uint8_t>(r.rows[y][x >> 3] | (0x80u >> (x & 7)));
        }
      }
    }
  }
  ~Record() { free_image_record(&r); }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
};

// Dark pixels of a result (gray below 100, or black bits) as a Mat, 255 dark.
cv::Mat dark_mask(const image_record& r) {
  cv::Mat m(r.height, r.width, CV_8UC1, cv::Scalar(0));
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      const bool dark = r.bits_per_pixel == 1 ? ((r.rows[y][x >> 3] >> (7 - (x & 7))) & 1) == 0
                                              : r.rows[y][static_cast<int64_t>(x) * r.samples_per_pixel] < 100;
      if (dark) m.at<uint8_t>(y, x) = 255;
    }
  }
  return m;
}

// The skew of the text lines, in degrees: the shear of the dark pixels'
// rows that makes their row profile sharpest (largest sum of squares),
// searched over -4 .. 4 degrees in 0.05 steps, then in 0.005 steps around
// the best. Only the inner part of the page counts (no edges, no holes).
double profile_skew(const cv::Mat& dark) {
  std::vector<cv::Point> points;
  const int inset = 400;
  for (int y = inset; y < dark.rows - inset; ++y) {
    for (int x = inset; x < dark.cols - inset; x += 2) {
      if (dark.at<uint8_t>(y, x) != 0) points.emplace_back(x, y);
    }
  }
  if (points.empty()) return 99.0;
  std::vector<int64_t> bins(static_cast<size_t>(dark.rows + 2 * dark.cols + 16));
  auto score = [&](double degrees) {
    std::fill(bins.begin(), bins.end(), 0);
    const double slope = std::tan(degrees * CV_PI / 180.0);
    const double offset = dark.cols;  // keeps every sheared row index positive
    for (const cv::Point& p : points) ++bins[static_cast<size_t>(p.y - slope * p.x + offset)];
    double sum = 0.0;
    for (const int64_t b : bins) sum += static_cast<double>(b) * static_cast<double>(b);
    return sum;
  };
  double best = 0.0, best_score = -1.0;
  for (double a = -4.0; a <= 4.0 + 1e-9; a += 0.05) {
    const double s = score(a);
    if (s > best_score) best_score = s, best = a;
  }
  const double coarse = best;
  for (double a = coarse - 0.06; a <= coarse + 0.06 + 1e-9; a += 0.005) {
    const double s = score(a);
    if (s > best_score) best_score = s, best = a;
  }
  return best;
}

// Share of scanner-background pixels (dark) in the line `depth` pixels in
// from each side; the most of the four.
double worst_side_background(const cv::Mat& dark, int depth) {
  const int w = dark.cols, h = dark.rows;
  const double rows[2] = {cv::countNonZero(dark.row(depth)) / double(w),
                          cv::countNonZero(dark.row(h - 1 - depth)) / double(w)};
  const double cols[2] = {cv::countNonZero(dark.col(depth)) / double(h),
                          cv::countNonZero(dark.col(w - 1 - depth)) / double(h)};
  return std::max({rows[0], rows[1], cols[0], cols[1]});
}

// Leptonica's skew of a 1-bit scan (its 1 bits are black), degrees.
double leptonica_skew(const image_record& r) {
  PIX* pix = pixCreate(r.width, r.height, 1);
  for (int y = 0; y < r.height; ++y) {
    l_uint32* line = pixGetData(pix) + static_cast<int64_t>(y) * pixGetWpl(pix);
    for (int x = 0; x < r.width; ++x) {
      if (((r.rows[y][x >> 3] >> (7 - (x & 7))) & 1) == 0) SET_DATA_BIT(line, x);
    }
  }
  l_float32 angle = 0.0f, confidence = 0.0f;
  const l_int32 failed = pixFindSkew(pix, &angle, &confidence);
  pixDestroy(&pix);
  return failed != 0 ? 99.0 : angle;
}

bool manual_available() {
  std::FILE* f = std::fopen(kManual, "rb");
  if (f != nullptr) std::fclose(f);
  return f != nullptr && std::system("command -v pdftoppm > /dev/null 2>&1") == 0;
}

struct SheetCase {
  const char* name;
  double degrees;
  bool bitonal;  // else 8-bit searched through its binarized form
  bool duplex;
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class PunchedManualPages : public ::testing::TestWithParam<SheetCase> {
 protected:
  void SetUp() override {
    if (!manual_available()) GTEST_SKIP() << "pdftoppm (poppler-utils) or libtasn1-doc is not installed";
    init_page_prep_kit(nullptr);
  }
  void TearDown() override {
    release_page_prep_kit_image(&front_out_);
    release_page_prep_kit_image(&back_out_);
    shutdown_page_prep_kit();
  }

  // The result of one side against the sheet. Only the outermost line of
  // a side may hold the seam of the turned edge: from the next line in, no
  // scanner background.
  static void expect_straight_and_cropped(const image_record& out, const char* side) {
    SCOPED_TRACE(side);
    ASSERT_NE(out.rows, nullptr);
    const cv::Mat dark = dark_mask(out);
    const double residual = profile_skew(dark), band = worst_side_background(dark, 1);
    std::printf("%s: %d x %d (sheet %d x %d), residual skew %.3f deg, background %.3f at depth 1, %.3f at 0\n",
                side, out.width, out.height, kSheetW, kSheetH, residual, band, worst_side_background(dark, 0));
    EXPECT_LE(std::fabs(residual), 0.10);
    EXPECT_LE(std::abs(out.width - kSheetW), 6);
    EXPECT_LE(std::abs(out.height - kSheetH), 6);
    EXPECT_LE(band, 0.02);
  }

  image_record front_out_{};
  image_record back_out_{};
};

TEST_P(PunchedManualPages, ComeOutStraightAndCroppedToTheSheet) {
  const SheetCase& c = GetParam();
  cv::Mat front = manual_sheet(5);
  ASSERT_FALSE(front.empty());
  punch(front, false);
  const cv::Mat front_scan = scan(front, c.degrees, 5);
  // The oracle itself first: on the turned input it finds the turn.
  if (!c.duplex) {
    const double input_skew = profile_skew(front_scan <= 100);
    EXPECT_NEAR(std::fabs(input_skew), std::fabs(c.degrees), 0.05) << "profile search on the input";
  }
  const Record front_record(front_scan, c.bitonal);

  // The detection's angle beside Leptonica's on the 1-bit scan.
  if (c.bitonal && !c.duplex) {
    clear_attribute_store();
    page_detect_settings s{};
    ASSERT_EQ(load_page_detect_settings(kJobBag, 1, 1, &s), 0);
    s.auto_deskew = s.auto_crop = 1;
    image_record copy;
    init_image_record(&copy);
    ASSERT_EQ(clone_image(front_record.r, &copy), 0);
    page_detect_results results{};
    ASSERT_EQ(run_page_detection(0, s, &copy, &results, s, nullptr, nullptr), 0);
    const double ours = results.skew.angle, theirs = leptonica_skew(front_record.r);
    // pixFindSkew gives the angle that turns the text back: the other sign.
    std::printf("angle %.2f: ours %.4f (error %.4f), pixFindSkew %.4f (error %.4f)\n", c.degrees, ours,
                std::fabs(ours - c.degrees), theirs, std::fabs(-theirs - c.degrees));
    EXPECT_LE(std::fabs(ours - c.degrees), 0.10);
    free_page_edge_lists(&results.edges);
    free_image_record(&copy);
    clear_attribute_store();
  }

  std::string ops = "_DoSkewCorrectionPage_ _DoCropCorrection_";
  // The binarized form thresholds by the local range wherever the 5 x 5
  // sum of gradients exceeds twice "CSkewDetect.page_detect_contrast_thr";
  // this backing's noise of +-8 sums to about 340 there, so the threshold
  // is set above its reach (the default 100 suits a backing of +-2).
  if (!c.bitonal) {
    ops = "_LoadSettingsFile_<PropertyName=\"CSkewDetect.use_image\" Value=\"2\"> "
          "_LoadSettingsFile_<PropertyName=\"CSkewDetect.page_detect_contrast_thr\" Value=\"400\"> " +
          ops;
  }
  char messages[256] = "";
  if (!c.duplex) {
    ASSERT_EQ(page_prep_kit(ops.c_str(), messages, sizeof messages, &front_record.r, &front_out_, nullptr, nullptr,
                            nullptr, nullptr),
              0)
        << messages;
    expect_straight_and_cropped(front_out_, "front");
    return;
  }
  // The back: another page; the scanner sees the sheet mirrored, so its
  // holes lie on the right and it is turned the other way.
  cv::Mat back = manual_sheet(6);
  ASSERT_FALSE(back.empty());
  punch(back, true);
  const cv::Mat back_scan = scan(back, -c.degrees, 6);
  const Record back_record(back_scan, c.bitonal);
  ASSERT_EQ(page_prep_kit(ops.c_str(), messages, sizeof messages, &front_record.r, &front_out_, nullptr,
                          &back_record.r, &back_out_, nullptr),
            0)
      << messages;
  expect_straight_and_cropped(front_out_, "front");
  expect_straight_and_cropped(back_out_, "back");
}

INSTANTIATE_TEST_SUITE_P(Sheets, PunchedManualPages,
                         ::testing::Values(SheetCase{"Bitonal0_3", 0.3, true, false},
                                           SheetCase{"BitonalMinus0_7", -0.7, true, false},
                                           SheetCase{"Bitonal1_5", 1.5, true, false},
                                           SheetCase{"BitonalMinus3", -3.0, true, false},
                                           SheetCase{"Gray0_3", 0.3, false, false},
                                           SheetCase{"GrayMinus1_5", -1.5, false, false},
                                           SheetCase{"Gray3", 3.0, false, false},
                                           SheetCase{"DuplexBitonal1", 1.0, true, true},
                                           SheetCase{"DuplexGrayMinus2", -2.0, false, true}),
                         [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

}  // namespace
