// Pages processed on two threads at once, each with settings of its own,
// come out exactly as when they are processed one after the other: the
// attribute store is per thread and the bitonal run tables of each pair of
// run lengths are built once and shared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pageprep/PageImages.h"
#include "pageprep/PagePrepKit.h"

namespace {

using pageprep_tool::free_record;
using pageprep_tool::new_record;

constexpr int32_t kWidth = 850;
constexpr int32_t kHeight = 1100;
constexpr int32_t kDpi = 100;

// A 1-bit scan (set bit white): a white sheet turned by `degrees` on a black
// backing, with a few black text bars.
image_record turned_sheet(double degrees) {
  image_record page;
  EXPECT_TRUE(new_record(kWidth, kHeight, 1, 1, &page));
  page.x_dpi = page.y_dpi = kDpi;
  const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      // Sheet coordinates of the pixel, turned back about the centre.
      const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
      const double u = c * dx + s * dy, v = -s * dx + c * dy;
      const bool sheet = std::fabs(u) < 340 && std::fabs(v) < 460;
      const bool text = sheet && std::fabs(u) < 250 && std::fmod(v + 460, 40) < 8;
      if (sheet && !text) page.rows[y][x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }
  return page;
}

std::vector<uint8_t> bytes_of(const image_record& r) {
  std::vector<uint8_t> out = {static_cast<uint8_t>(r.width), static_cast<uint8_t>(r.height)};
  const size_t row = (static_cast<size_t>(r.width) + 7) / 8;
  for (int32_t y = 0; y < r.height; ++y) out.insert(out.end(), r.rows[y], r.rows[y] + row);
  return out;
}

// The result of one call, its bytes (empty on failure).
std::vector<uint8_t> process(const std::string& operations, const image_record& page) {
  char messages[1024] = "";
  image_record out{};
  const int32_t result =
      page_prep_kit(operations.c_str(), messages, sizeof messages, &page, &out, nullptr, nullptr, nullptr, nullptr);
  std::vector<uint8_t> bytes = result == 0 ? bytes_of(out) : std::vector<uint8_t>{};
  release_page_prep_kit_image(&out);
  return bytes;
}

TEST(ConcurrentPages, EachPageGetsItsOwnResult) {
  ASSERT_EQ(init_page_prep_kit(nullptr), 0);
  const std::string road = "_DoSkewCorrectionPage_ _DoCropCorrection_ ";
  const std::string first_ops = road + "_LoadSettingsFile_<PropertyName=\"CSkewDetect.bw_black_skip\" Value=\"4\">";
  const std::string second_ops = road + "_LoadSettingsFile_<PropertyName=\"CSkewDetect.bw_black_skip\" Value=\"9\"> "
                                        "_LoadSettingsFile_<PropertyName=\"CSkewDetect.bw_white_skip\" Value=\"3\">";
  image_record first = turned_sheet(2.0);
  image_record second = turned_sheet(-3.0);
  const std::vector<uint8_t> first_alone = process(first_ops, first);
  const std::vector<uint8_t> second_alone = process(second_ops, second);
  ASSERT_FALSE(first_alone.empty());
  ASSERT_FALSE(second_alone.empty());
  ASSERT_NE(first_alone, second_alone);

  constexpr int kRounds = 5;
  std::vector<std::vector<uint8_t>> first_results(kRounds), second_results(kRounds);
  std::thread one([&] {
    for (int i = 0; i < kRounds; ++i) first_results[i] = process(first_ops, first);
  });
  std::thread two([&] {
    for (int i = 0; i < kRounds; ++i) second_results[i] = process(second_ops, second);
  });
  one.join();
  two.join();
  for (int i = 0; i < kRounds; ++i) {
    EXPECT_EQ(first_results[i], first_alone) << "round " << i;
    EXPECT_EQ(second_results[i], second_alone) << "round " << i;
  }
  free_record(&first);
  free_record(&second);
  shutdown_page_prep_kit();
}

}  // namespace
