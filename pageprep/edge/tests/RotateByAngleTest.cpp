// Rotation by any angle: the weight table, the single-pixel rules, the
// inside region and its fill, short spans, the tone table, the exact span
// search, and the vector kernels against the plain ones.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <random>
#include <vector>

#include "TestImages.h"
#include "internal/PlaneExtract.h"
#include "internal/RotateKernels.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/RotateByAngle.h"

namespace {

using pageprep::testing::sample_at;
using pageprep::testing::set_sample;
using pageprep::testing::TestImage;

// Some weights look odd but are pinned on purpose: the rows for t and 256 - t are not mirror
// images (1 gives -1, 66, 0, -1 while 255 gives -1, 3, 63, -1), so a table rebuilt by symmetry
// would fail here.
TEST(BicubicWeights, TellingRowsAndRanges) {
  int16_t storage[256][4];
  const int16_t(*w)[4] = build_bicubic_weights(storage);
  const struct {
    int t;
    int16_t row[4];
  } rows[] = {{0, {0, 64, 0, 0}}, {1, {-1, 66, 0, -1}}, {64, {-9, 57, 19, -3}}, {128, {-8, 40, 40, -8}},
              {255, {-1, 3, 63, -1}}};
  for (const auto& r : rows) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(w[r.t][k], r.row[k]) << "t " << r.t << " tap " << k;
  }
  for (int t = 0; t < 256; ++t) {
    // A flat neighbourhood of value c weighs up to exactly 64 * c only while each row sums to 64.
    // That is why a tap can exceed 64, as in -1 + 66 + 0 - 1.
    EXPECT_EQ(w[t][0] + w[t][1] + w[t][2] + w[t][3], 64);
    EXPECT_TRUE(w[t][0] >= -10 && w[t][0] <= 0 && w[t][3] >= -10 && w[t][3] <= 0) << t;
    EXPECT_TRUE(w[t][1] >= 3 && w[t][1] <= 66 && w[t][2] >= 0 && w[t][2] <= 63) << t;
  }
}

TEST(BilinearValue, WorkedCases) {
  const struct {
    int tl, tr, bl, br, fx, fy, expected;
  } cases[] = {
      {0, 255, 0, 255, 128, 0, 128}, {0, 255, 0, 255, 64, 0, 64},   {0, 0, 255, 255, 0, 128, 128},
      {0, 0, 255, 255, 0, 255, 253}, {77, 77, 77, 77, 200, 99, 77}, {255, 255, 255, 255, 255, 255, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bilinear_value(c.tl, c.tr, c.bl, c.br, c.fx, c.fy), c.expected)
        << c.tl << " " << c.tr << " " << c.bl << " " << c.br << " fx " << c.fx << " fy " << c.fy;
  }
}

// A job over one 4 x 4 neighbourhood whose rows are given.
uint8_t bicubic_at(const uint8_t (&rows)[4][4], int fx, int fy) {
  int16_t storage[256][4];
  const uint8_t* table[5] = {rows[0], rows[1], rows[2], rows[3], rows[3]};
  kernel_row_job job{};
  uint8_t out = 0;
  job.count = 1;
  job.rows = table;
  // Positions count 1/16384 of a pixel, so a fraction in 1/256 is shifted by 6. Starting one whole
  // pixel in puts the four taps on columns 0 to 3: fx 128 gives 16384 + 8192, which is column 1.5.
  job.x = (1 << 14) + (fx << 6);
  job.y = (1 << 14) + (fy << 6);
  job.destination = &out;
  job.weights = build_bicubic_weights(storage);
  bicubic_row_kernel(job);
  return out;
}

TEST(BicubicValue, WorkedCases) {
  const uint8_t ramp[4][4] = {{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}};
  // The half-way weights are -8, 40, 40, -8, so the two right columns give (40 - 8) * 255 = 8160,
  // and 8160 / 64 = 127.5 rounds up to 128.
  EXPECT_EQ(bicubic_at(ramp, 128, 0), 128);
  const uint8_t dip[4][4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
  // Here only the outer taps see 255: -16 * 255 / 64 is about -64, which would wrap to a light
  // grey if it were stored in a byte without the clamp.
  EXPECT_EQ(bicubic_at(dip, 128, 128), 0);  // negative before clamping
}

// Owns an 8-bit, one-channel destination for the length of a test, so the pixels are released even
// when an ASSERT leaves the test early.
struct Rotated {
  image_record record{};
  explicit Rotated(int32_t width, int32_t height) {
    init_image_record(&record);
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and gtest
    // does not allow that in a constructor.
    EXPECT_EQ(alloc_image(&record, 8, 1, width, height, 300, 300, 0, 1), 0);
  }
  ~Rotated() { free_image_record(&record); }
  uint8_t at(int32_t x, int32_t y) const { return record.rows[y][x]; }
};

void fill_pattern(TestImage& image) {
  for (int32_t y = 0; y < image.height(); ++y) {
    // Values run from 1 to 250, so a fill of 0 can never be mistaken for a source pixel. Direct
    // neighbours always differ, which makes a shift by one column or row visible.
    for (int32_t x = 0; x < image.width(); ++x) set_sample(image.record(), x, y, 0, static_cast<uint8_t>(1 + (x * 7 + y * 13) % 250));
  }
}

TEST(RotateByAngle, AngleZeroCopiesInsideAndFillsWhereTapsAreMissing) {
  TestImage source(8, 1, 40, 30);
  fill_pattern(source);
  for (int32_t method : {kBilinearInterpolation, kBicubicInterpolation}) {
    SCOPED_TRACE(method);
    const bool bicubic = method == kBicubicInterpolation;
    {
      // Integer origin, destination inside the source minus the origin.
      Rotated out(30, 20);
      // Starts at a value that success must overwrite, so the check for 0 below proves that the
      // call wrote it.
      int32_t status = -5;
      ASSERT_EQ(rotate_image_by_angle(source.record(), &out.record, 0.0f, 1.0f, 1.0f, 3.0f, 4.0f, 0.0f, 0.0f, 0,
                                      nullptr, method, &status),
                0);
      EXPECT_EQ(status, 0);
      for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 30; ++x) EXPECT_EQ(out.at(x, y), sample_at(source.record(), x + 3, y + 4)) << x << "," << y;
      }
    }
    // Full size from (0, 0): the edge columns and rows the taps cannot reach.
    Rotated out(40, 30);
    int32_t status = 0;
    ASSERT_EQ(rotate_image_by_angle(source.record(), &out.record, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0,
                                    nullptr, method, &status),
              0);
    for (int32_t y = 0; y < 30; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        // Bicubic reads from one pixel before to two after, so column 38 would need column 40 of a
        // 40-wide source; bilinear reads one after and loses only column 39. The pixel is fill
        // even though at angle 0 the missing tap would weigh nothing.
        const bool outside = bicubic ? (x == 0 || x >= 38 || y == 0 || y >= 28) : (x == 39 || y == 29);
        EXPECT_EQ(out.at(x, y), outside ? 0 : sample_at(source.record(), x, y)) << x << "," << y;
      }
    }
  }
}

TEST(RotateByAngle, RowsThatMissTheSourceAreFillAndShortSpansTakeTheFloorPixel) {
  TestImage source(8, 1, 20, 20);
  fill_pattern(source);
  for (int32_t method : {kBilinearInterpolation, kBicubicInterpolation}) {
    // Origin 17.5 columns in: with bilinear the run inside is u = 0, 1 (x 17.5,
    // 18.5); bicubic stops before column 18, leaving u = 0 only.
    Rotated out(10, 3);
    int32_t status = 0;
    ASSERT_EQ(rotate_image_by_angle(source.record(), &out.record, 0.0f, 1.0f, 1.0f, 17.5f, 5.25f, 0.0f, 0.0f, 9,
                                    nullptr, method, &status),
              0);
    const int32_t inside = method == kBilinearInterpolation ? 2 : 1;
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 10; ++x) {
        // The expected value is the plain source pixel at the rounded-down position, not a blend,
        // although the samples lie at fractions .5 and .25.
        EXPECT_EQ(out.at(x, y), x < inside ? sample_at(source.record(), 17 + x, 5 + y) : 9) << method << " " << x;
      }
    }
    // A sample line entirely above the source.
    Rotated above(10, 2);
    ASSERT_EQ(rotate_image_by_angle(source.record(), &above.record, 0.0f, 1.0f, 1.0f, 0.0f, -5.0f, 0.0f, 0.0f, 33,
                                    nullptr, method, &status),
              0);
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(above.at(x, y), 33);
    }
  }
}

// Arguments that give no rotation are refused before any pixel is written.
TEST(RotateByAngle, ArgumentsThatAreNoNumberPaintNothing) {
  TestImage source(8, 1, 40, 30);
  fill_pattern(source);
  const float nan = NAN, inf = INFINITY;
  const struct {
    float angle, scale_x, origin_x, origin_y;
  } cases[] = {{nan, 1, 0, 0}, {inf, 1, 0, 0}, {2, 0, 0, 0}, {2, 1, nan, 0}, {2, 1, 0, inf}, {2, 1, 1e30f * 1e10f, 0}};
  // The last case overflows float to infinity. Each case spoils one argument and leaves the others
  // usable, so every check is reached on its own.
  for (const auto& c : cases) {
    Rotated out(30, 20);
    // The destination starts at 77 while the call asks for fill 200, so both a painted fill and a
    // copied pixel would show up below.
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x) out.record.rows[y][x] = 77;
    int32_t status = -5;
    EXPECT_EQ(rotate_image_by_angle(source.record(), &out.record, c.angle, c.scale_x, 1.0f, c.origin_x, c.origin_y,
                                    0.0f, 0.0f, 200, nullptr, kBilinearInterpolation, &status),
              kRotationArgumentsUnusable)
        << c.angle << " " << c.scale_x << " " << c.origin_x << " " << c.origin_y;
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(out.at(x, y), 77) << c.angle << " " << x << "," << y;
  }
}

TEST(RotateByAngle, ToneTableMapsSourceAndFillOnce) {
  TestImage source(8, 1, 16, 16);
  fill_pattern(source);
  uint8_t table[256];
  // Applying the table twice must give another result than once: fill 0 maps to 255, and a second
  // pass would turn that into 128.
  for (int k = 0; k < 256; ++k) table[k] = static_cast<uint8_t>(255 - k / 2);
  Rotated out(16, 16);
  int32_t status = 0;
  ASSERT_EQ(rotate_image_by_angle(source.record(), &out.record, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, table,
                                  kBilinearInterpolation, &status),
            0);
  // Column 15 and row 15 have no right or lower neighbour for bilinear, so these two pixels are
  // fill that has gone through the table.
  EXPECT_EQ(out.at(15, 3), table[0]);
  EXPECT_EQ(out.at(4, 15), table[0]);
  EXPECT_EQ(out.at(5, 6), table[sample_at(source.record(), 5, 6)]);
}

TEST(FindInsideSpan, MatchesAPixelByPixelSearch) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int64_t> position(-200000, 400000), step(-30000, 30000);
  for (int trial = 0; trial < 3000; ++trial) {
    const int64_t x0 = position(random), y0 = position(random);
    // Zero steps are forced in because they leave nothing to divide by. When trial is a multiple
    // of 77 both are zero, and the span is then all 40 pixels or none.
    const int64_t sx = trial % 7 == 0 ? 0 : step(random), sy = trial % 11 == 0 ? 0 : step(random);
    // The limits are inclusive, hence the - 1: the largest x allowed is the last position before
    // column 15.
    const int64_t x_max = 16384 * 15 - 1, y_max = 16384 * 9 - 1;
    int32_t first = 0, last = 39;
    const int32_t found = find_inside_span(x0, y0, sx, sy, 0, x_max, 0, y_max, &first, &last);
    int32_t want_first = -1, want_last = -1;
    // Recording the first and last hit is enough: positions move in a straight line and the region
    // is a rectangle, so the pixels inside form one unbroken run.
    for (int32_t u = 0; u < 40; ++u) {
      const int64_t x = x0 + u * sx, y = y0 + u * sy;
      if (x >= 0 && x <= x_max && y >= 0 && y <= y_max) {
        if (want_first < 0) want_first = u;
        want_last = u;
      }
    }
    ASSERT_EQ(found, want_first >= 0 ? 1 : 0) << trial;
    if (found) {
      ASSERT_EQ(first, want_first) << trial;
      ASSERT_EQ(last, want_last) << trial;
    }
  }
}

TEST(RotateKernels, VectorFormsGiveThePlainPixels) {
  if (!pageprep::detail::rotate_vector_kernels_available()) GTEST_SKIP() << "no vector kernels on this processor";
  TestImage source(8, 1, 64, 64);
  source.fill_random(3);
  std::vector<const uint8_t*> rows(64);
  for (int j = 0; j < 64; ++j) rows[static_cast<size_t>(j)] = source.record().rows[j];
  int16_t storage[256][4];
  const int16_t(*weights)[4] = build_bicubic_weights(storage);
  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> start(2 * 16384, 20 * 16384), step(-2000, 2000), count(4, 37);
  for (int trial = 0; trial < 2000; ++trial) {
    kernel_row_job job{};
    job.count = count(random);
    job.rows = rows.data();
    job.x = start(random) + 16384 * 20;
    job.y = start(random) + 16384 * 20;
    job.step_x = 16384 + step(random);
    job.step_y = step(random);
    job.weights = weights;
    // With the row width known the bilinear kernel may take its pairs by
    // byte shuffles from whole-row loads.
    job.width = (trial / 2) % 2 ? 64 : 0;
    uint8_t plain[40], vector[40];
    // Both kernels get the same job and only the destination changes between the calls, so a
    // difference can come only from the arithmetic.
    job.destination = plain;
    // Odd trials run bicubic and even ones bilinear, while the width switches every second trial,
    // so four trials in a row cover both kernels with and without a known width.
    trial % 2 ? bicubic_row_kernel(job) : bilinear_row_kernel(job);
    job.destination = vector;
    trial % 2 ? pageprep::detail::bicubic_row_kernel_sse2(job) : pageprep::detail::bilinear_row_kernel_sse2(job);
    for (int32_t k = 0; k < job.count; ++k) ASSERT_EQ(vector[k], plain[k]) << trial << " " << k;
  }
}

}  // namespace

namespace {

TEST(PlaneExtract, VectorFormGivesThePlainBytes) {
  if (!pageprep::detail::plane_extract_vector_available()) GTEST_SKIP() << "no SSSE3 on this processor";
  std::vector<uint8_t> row(4 * 77);
  // The factor 37 is odd, so any 256 consecutive bytes are all different and a byte taken from the
  // wrong channel or pixel is noticed.
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 37 + 11);
  for (int32_t step : {3, 4}) {
    for (int32_t k = 0; k < step; ++k) {
      uint8_t plain[77], vector[77];
      pageprep::detail::extract_channel_row(row.data(), step, k, plain, 77);
      const int32_t done = pageprep::detail::extract_channel_row_ssse3(row.data(), step, k, vector, 77);
      // The vector form returns how many pixels it wrote: 64 of the 77 here, leaving 13 to the
      // caller. The comparison stops at that count because the rest of the buffer is never set.
      ASSERT_EQ(done, 64);
      for (int32_t x = 0; x < done; ++x) ASSERT_EQ(vector[x], plain[x]) << step << " " << k << " " << x;
    }
  }
}

}  // namespace
