// Accuracy of the bitonal conversion on a page with known truth, beside
// OpenCV's Otsu threshold and Leptonica's Sauvola binarization (window 15,
// factor 0.34) of the same page's grey.
//
//   PagePrepBitonalAccuracy PAGE.png TRUTH.png OUT_PREFIX [SETTINGS ...]
//
// PAGE is grey or colour; TRUTH a grey image whose dark pixels (below 128)
// are the ink. The page goes through page_prep_kit with "_DoBinarization_"
// and the settings items given (each a "key=value" pair made into a
// "_LoadSettingsFile_" item). Prints one line:
//   ours E1 otsu E2 sauvola E3
// with the percentage of pixels that differ from the truth, and writes
// OUT_PREFIX.ours.png and OUT_PREFIX.sauvola.png (black ink on white) for
// the OCR comparison. A TRUTH of "-" skips the error figures.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <leptonica/allheaders.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "pageprep/ImageRecord.h"
#include "pageprep/PagePrepKit.h"

namespace {

double error_percent(const cv::Mat& binary, const cv::Mat& truth) {
  int64_t differ = 0;
  for (int y = 0; y < truth.rows; ++y)
    for (int x = 0; x < truth.cols; ++x)
      differ += (binary.at<uint8_t>(y, x) < 128) != (truth.at<uint8_t>(y, x) < 128);
  return 100.0 * differ / (double(truth.rows) * truth.cols);
}

cv::Mat ours(const cv::Mat& page, const std::string& operations) {
  image_record in;
  init_image_record(&in);
  const bool colour = page.channels() == 3;
  alloc_image(&in, colour ? 24 : 8, colour ? 3 : 1, page.cols, page.rows, 300, 300, 0, 0);
  for (int y = 0; y < page.rows; ++y) std::memcpy(in.rows[y], page.ptr(y), page.cols * page.channels());
  image_record out;
  init_image_record(&out);
  char messages[512] = "";
  init_page_prep_kit(nullptr);
  const int32_t r = page_prep_kit(operations.c_str(), messages, sizeof messages, &in, &out, nullptr, nullptr, nullptr,
                                  nullptr);
  cv::Mat result(page.rows, page.cols, CV_8UC1, cv::Scalar(255));
  if (r != 0 || out.bits_per_pixel != 1) {
    std::fprintf(stderr, "page_prep_kit: %d %s\n", r, messages);
  } else {
    // The caller receives the library's convention: a set bit is white.
    for (int y = 0; y < page.rows; ++y)
      for (int x = 0; x < page.cols; ++x)
        result.at<uint8_t>(y, x) = ((out.rows[y][x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
  }
  release_page_prep_kit_image(&out);
  shutdown_page_prep_kit();
  free_image_record(&in);
  return result;
}

cv::Mat sauvola(const cv::Mat& grey) {
  PIX* pix = pixCreate(grey.cols, grey.rows, 8);
  for (int y = 0; y < grey.rows; ++y)
    for (int x = 0; x < grey.cols; ++x) pixSetPixel(pix, x, y, grey.at<uint8_t>(y, x));
  PIX* out = nullptr;
  pixSauvolaBinarizeTiled(pix, 15, 0.34f, 1, 1, nullptr, &out);
  cv::Mat result(grey.rows, grey.cols, CV_8UC1, cv::Scalar(255));
  for (int y = 0; y < grey.rows; ++y)
    for (int x = 0; x < grey.cols; ++x) {
      l_uint32 v = 0;
      pixGetPixel(out, x, y, &v);
      result.at<uint8_t>(y, x) = v ? 0 : 255;
    }
  pixDestroy(&out);
  pixDestroy(&pix);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PAGE.png TRUTH.png|- OUT_PREFIX [key=value ...]\n", argv[0]);
    return 2;
  }
  cv::setNumThreads(1);
  const cv::Mat page = cv::imread(argv[1], cv::IMREAD_UNCHANGED);
  if (page.empty()) return 2;
  std::string operations = "_DoBinarization_";
  for (int i = 4; i < argc; ++i) {
    const std::string item = argv[i];
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    operations += " _LoadSettingsFile_<PropertyName=\"" + item.substr(0, eq) + "\" Value=\"" + item.substr(eq + 1) + "\">";
  }
  cv::Mat grey;
  if (page.channels() == 3) cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  else grey = page;
  const cv::Mat mine = ours(page, operations);
  cv::Mat otsu;
  cv::threshold(grey, otsu, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  const cv::Mat sv = sauvola(grey);
  const std::string prefix = argv[3];
  cv::imwrite(prefix + ".ours.png", mine);
  cv::imwrite(prefix + ".sauvola.png", sv);
  if (std::string(argv[2]) != "-") {
    const cv::Mat truth = cv::imread(argv[2], cv::IMREAD_GRAYSCALE);
    if (truth.size() != grey.size()) return 2;
    std::printf("ours %.3f otsu %.3f sauvola %.3f\n", error_percent(mine, truth), error_percent(otsu, truth),
                error_percent(sv, truth));
  }
  return 0;
}
