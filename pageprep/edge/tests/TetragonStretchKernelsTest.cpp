// The tetragon stretch with its AVX2 row kernels gives the same bytes and
// points as with the plain loops, and stretching a page in place gives
// what stretching it into a copy of itself gives: 8- and 24-bit pages over
// quadrilaterals that shift, scale, shear and mirror the picture (the
// vertical pass then reads from a narrow band of rows or the whole page).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TestImages.h"
#include "internal/StretchKernels.h"
#include "pageprep/TetragonStretch.h"

namespace {

using pageprep::testing::TestImage;

// Corners come in the order top left, top right, bottom left, bottom right. The picture is carried
// from A onto B, so the mirror case, which swaps left and right in B, flips it.
struct QuadCase {
  const char* name;
  quad_point A[4], B[4];
};

const QuadCase kCases[] = {
    {"subpixel", {{20.3, 10.1}, {180.7, 12.4}, {18.2, 150.9}, {178.6, 153.2}},
     {{20.3, 10.1}, {180.6, 12.2}, {18.25, 151.0}, {178.7, 153.1}}},
    {"shift", {{20, 10}, {180, 10}, {20, 150}, {180, 150}}, {{27.5, 13.25}, {187.5, 13.25}, {27.5, 153.25}, {187.5, 153.25}}},
    {"shear_and_scale", {{30, 20}, {170, 5}, {10, 140}, {190, 160}}, {{20, 10}, {180, 10}, {20, 150}, {180, 150}}},
    {"mirror", {{20, 10}, {180, 10}, {20, 150}, {180, 150}}, {{180, 10}, {20, 10}, {180, 150}, {20, 150}}},
    {"far_outside", {{-60, -40}, {260, 10}, {-30, 220}, {250, 190}}, {{20, 10}, {180, 10}, {20, 150}, {180, 150}}},
};

struct Result {
  std::vector<uint8_t> before, bytes;
  std::vector<fit_point> points;
};

// Runs one stretch from a fixed start: both pictures are filled with the same seed and the points
// with another, so two calls differ only in the target and the kernels. The odd width of 203 gives
// rows of 203 or 609 bytes, neither a multiple of 16, so a row does not come out in whole vectors.
Result stretch(const QuadCase& c, int32_t bits, bool in_place, bool vector) {
  const int32_t spp = bits / 8, W = 203, H = 167;
  TestImage source(bits, spp, W, H), output(bits, spp, W, H);
  source.fill_random(11);
  output.fill_random(11);
  std::vector<fit_point> points;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-5.0, 210.0);
  for (int32_t i = 0; i < 16; ++i) points.push_back({u(rng), u(rng), 11});
  page_edge_state edges{};
  // The sides point into the vector, so every push_back has to be done by now: a later one could
  // move the storage. The stretch changes the points through these pointers, which is why they are
  // copied into the result afterwards.
  edges.left = {4, points.data()};
  edges.right = {4, points.data() + 4};
  edges.top = {4, points.data() + 8};
  edges.bottom = {4, points.data() + 12};
  Result r;
  for (int32_t y = 0; y < H; ++y) r.before.insert(r.before.end(), source.record().rows[y], source.record().rows[y] + W * spp);
  pageprep::detail::set_stretch_vector_enabled(vector);
  image_record* target = in_place ? &source.record() : &output.record();
  EXPECT_EQ(stretch_tetragon(source.record(), c.A, c.B, target, &edges), 0);
  // The switch outlives the call, so it is turned back on for whatever runs next.
  pageprep::detail::set_stretch_vector_enabled(true);
  for (int32_t y = 0; y < H; ++y) r.bytes.insert(r.bytes.end(), target->rows[y], target->rows[y] + W * spp);
  r.points = points;
  return r;
}

class TetragonStretchKernels : public ::testing::TestWithParam<QuadCase> {};

TEST_P(TetragonStretchKernels, VectorAndPlainLoopsInPlaceAndIntoACopyAgree) {
  const QuadCase& c = GetParam();
  const bool vector = pageprep::detail::stretch_vector_available();
  for (const int32_t bits : {8, 24}) {
    const Result plain = stretch(c, bits, false, false);
    // Without a real change, the comparisons below would also pass for a stretch that does
    // nothing.
    ASSERT_NE(plain.bytes, plain.before) << "the quadrilateral moves the picture";
    for (const bool in_place : {false, true}) {
      for (const bool with_vector : {false, true}) {
        if (with_vector && !vector) continue;
        const Result r = stretch(c, bits, in_place, with_vector);
        ASSERT_EQ(plain.bytes, r.bytes) << bits << " in place " << in_place << " vector " << with_vector;
        // Compares the bits of the doubles, so even a coordinate that differs in its last place
        // fails.
        ASSERT_EQ(std::memcmp(plain.points.data(), r.points.data(), plain.points.size() * sizeof(fit_point)), 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Quads, TetragonStretchKernels, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
