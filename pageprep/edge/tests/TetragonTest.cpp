// The tetragon of the gray and colour side search: its geometry routines,
// the stretch of the picture and the side points onto the regularised
// quadrilateral, the diagnostics picture and its switch, and what the
// search does with them on whole synthetic scans.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ModuleTestSupport.h"
#include "TestImages.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/BackgroundStats.h"
#include "pageprep/EdgeDiagnostics.h"
#include "pageprep/GraySideSearch.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/PageDetection.h"
#include "pageprep/StreakColumns.h"
#include "pageprep/TetragonGeometry.h"
#include "pageprep/TetragonStretch.h"

namespace {

using pageprep::testing::ModuleTest;
using pageprep::testing::sample_at;
using pageprep::testing::set_sample;
using pageprep::testing::TestImage;
using namespace tetragon;

// Packs a corner with y in the upper and x in the lower 16 bits. The step through uint16_t keeps a
// negative x from spilling ones into the y half: packed(-5, 20) is 0x0014FFFB.
int32_t packed(int32_t x, int32_t y) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

TEST(TetragonGeometry, CornerMaskPoints) {
  const int32_t corners[4] = {packed(50, 100), packed(-5, 20), packed(0, 0), packed(0, 0)};
  struct Case {
    int32_t radius, x, y, near;
  };
  // The near zone is a square with its border included: for radius 3 around (50, 100), (53, 97) is
  // 3 away on both axes and counts, while x = 54 does not. (100, 50) would count only with x and y
  // swapped, and (-7, 22) counts only if the packed -5 is read back with its sign.
  for (const Case c : {Case{0, 50, 100, 1}, Case{0, 51, 100, 0}, Case{0, 100, 50, 0}, Case{3, 53, 97, 1},
                       Case{3, 54, 100, 0}, Case{2, -7, 22, 1}, Case{2, -8, 20, 0}}) {
    EXPECT_EQ(near_corner_mask(corners, c.radius, c.x, c.y), c.near) << c.radius << " " << c.x << " " << c.y;
  }
}

TEST(TetragonGeometry, InnerPointsAreStrictlyInsideAndStraight) {
  const fit_point points[] = {{10.7, 20.2, 11}, {0.0, 20.0, 11}, {10.0, 30.0, 12}, {5.0, 5.0, 2},
                              {6.0, 6.0, 3},    {7.0, 7.0, -1},  {40.0, 20.0, 19}, {39.9, 29.9, 11}};
  // Points drop out for two separate reasons. (5, 5), (6, 6) and (7, 7) lie inside but have the
  // tags 2, 3 and -1; (0, 20) has the tag 11 but lies on the border. The two that remain are cut
  // to whole pixels, not rounded: (39.9, 29.9) becomes (39, 29).
  int32_t xs[8], ys[8];
  ASSERT_EQ(collect_inner_points(0, 40, 0, 30, 8, points, xs, ys), 2);
  EXPECT_EQ(xs[0], 10);
  EXPECT_EQ(ys[0], 20);
  EXPECT_EQ(xs[1], 39);
  EXPECT_EQ(ys[1], 29);
  EXPECT_EQ(collect_inner_points(0, 40, 0, 30, 0, points, xs, ys), 0);
}

TEST(TetragonGeometry, AnglesCrossingsAndTheRegularisedCorners) {
  EXPECT_NEAR(angle_at_vertex(0, 0, 1, 0, 0, 1), 90.0, 1e-7);
  EXPECT_DOUBLE_EQ(point_distance(1, 1, 4, 5), 5.0);
  quad_point out{-1, -1};
  // Parallel diagonals: nothing written.
  EXPECT_EQ(intersect_lines({0, 0}, {0, 1}, {1, 1}, {1, 0}, &out), -10);
  EXPECT_EQ(out.x, -1);
  // The lines are the diagonals, first to fourth and second to third point: (0, 0)-(10, 6) and
  // (10, 0)-(0, 6) meet at (5, 3).
  ASSERT_EQ(intersect_lines({0, 0}, {10, 0}, {0, 6}, {10, 6}, &out), 0);
  EXPECT_NEAR(out.x, 5.0, 1e-12);
  EXPECT_NEAR(out.y, 3.0, 1e-12);
  const quad_point p = intersect_side_lines(0.1, 5.0, -0.1, 7.0);  // x = 0.1 y + 5, y = -0.1 x + 7
  EXPECT_NEAR(p.x, 0.1 * p.y + 5.0, 1e-12);
  EXPECT_NEAR(p.y, -0.1 * p.x + 7.0, 1e-12);
  // Angle 0 with the corners on the circle: unchanged.
  const quad_point square[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  quad_point same[4];
  regularise_corners(square, {0, 0}, std::sqrt(2.0), 0.0, same);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(same[k].x, square[k].x, 1e-9);
    EXPECT_NEAR(same[k].y, square[k].y, 1e-9);
  }
}

// Four side lines of a page turned by `degrees` (an upright w x h page
// about (cx, cy)), with the top line tilted by `shear` more: a tetragon that
// is no rectangle when shear is not 0.
side_lines page_lines(double degrees, double shear, double w, double h, double cx, double cy) {
  const double a = std::tan(degrees * M_PI / 180.0), t = std::tan((degrees + shear) * M_PI / 180.0);
  // Left/right: x = -a y + b through the side centres; top/bottom: y = a x + b.
  const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
  // A side is nearly upright, so it is written as x over y, which stays finite at 0 degrees. The
  // intercept is x at y = 0: for 1.5 degrees, 800 x 1100 and centre (500, 700), the left side's
  // middle is (100.14, 689.53) and b = 100.14 + 0.0262 * 689.53, about 118.2.
  auto x_line = [&](double u) {  // the side at u along the page's x axis
    const double px = cx + u * c, py = cy + u * s;
    return std::pair{-a, px + a * py};
  };
  // The slope is passed in apart from the turn, so the top line can tilt about its own middle
  // while the bottom line keeps the page's angle.
  auto y_line = [&](double v, double slope) {
    const double px = cx - v * s, py = cy + v * c;
    return std::pair{slope, py - slope * px};
  };
  const auto [la, lb] = x_line(-w / 2);
  const auto [ra, rb] = x_line(w / 2);
  const auto [ta, tb] = y_line(-h / 2, t);
  const auto [ba, bb] = y_line(h / 2, a);
  return {la, lb, ra, rb, ta, tb, ba, bb};
}

TEST(TetragonGeometry, ARectangleStaysAndATetragonComesOutWithRightAngles) {
  quad_point tetra[4], centre{}, regular[4];
  ASSERT_EQ(regularise_tetragon(page_lines(1.5, 0.0, 800, 1100, 500, 700), tetra, &centre, regular), 0);
  EXPECT_NEAR(centre.x, 500, 1e-6);
  EXPECT_NEAR(centre.y, 700, 1e-6);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(regular[k].x, tetra[k].x, 1e-6);
    EXPECT_NEAR(regular[k].y, tetra[k].y, 1e-6);
  }
  // An extra 0.8 degrees on the top line takes the upper corners away from 90 degrees. The first
  // corner is the fixed one: it has to come out unchanged while the others may move.
  ASSERT_EQ(regularise_tetragon(page_lines(1.5, 0.8, 800, 1100, 500, 700), tetra, &centre, regular), 0);
  EXPECT_DOUBLE_EQ(regular[0].x, tetra[0].x);
  EXPECT_DOUBLE_EQ(regular[0].y, tetra[0].y);
  // The regularised corners lie on one circle and make a rectangle: equal
  // diagonals crossing at their middles.
  const double d1 = point_distance(regular[0].x, regular[0].y, regular[3].x, regular[3].y);
  const double d2 = point_distance(regular[1].x, regular[1].y, regular[2].x, regular[2].y);
  EXPECT_NEAR(d1, d2, 1e-6);
  EXPECT_NEAR(regular[0].x + regular[3].x, regular[1].x + regular[2].x, 1e-6);
  EXPECT_NEAR(angle_at_vertex(regular[0].x, regular[0].y, regular[1].x, regular[1].y, regular[2].x, regular[2].y),
              90.0, 1e-3);
}

// Stretch cases on small 8- and 24-bit pictures of distinct bytes.
struct StretchCase {
  const char* name;
  double dx;  // B is A moved right by dx
};

class TetragonStretch : public ::testing::TestWithParam<StretchCase> {};

// Steps of 3 across, 7 down and 50 between samples make a wrong column, row or sample show up.
// Values wrap at 256: pattern(59, 39, 2) is 550 - 512 = 38.
uint8_t pattern(int32_t x, int32_t y, int32_t k) { return static_cast<uint8_t>(x * 3 + y * 7 + k * 50); }

TEST_P(TetragonStretch, PixelsAndPointsFollowTheMap) {
  const StretchCase c = GetParam();
  for (const int32_t bits : {8, 24}) {
    const int32_t spp = bits / 8, W = 60, H = 40;
    TestImage source(bits, spp, W, H), output(bits, spp, W, H);
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        for (int32_t k = 0; k < spp; ++k) {
          set_sample(source.record(), x, y, k, pattern(x, y, k));
          set_sample(output.record(), x, y, k, 0xEE);
        }
      }
    }
    const quad_point A[4] = {{8, 4}, {50, 4}, {8, 35}, {50, 35}};
    const quad_point B[4] = {{8 + c.dx, 4}, {50 + c.dx, 4}, {8 + c.dx, 35}, {50 + c.dx, 35}};
    // The points carry the tags 11, -1 and 2, and all three have to move: the stretch maps these
    // points whatever their tag.
    fit_point left[2] = {{8.0, 10.0, 11}, {8.5, 20.0, -1}}, top[1] = {{30.0, 4.0, 2}};
    page_edge_state edges{};
    edges.left = {2, left};
    edges.top = {1, top};
    ASSERT_EQ(stretch_tetragon(source.record(), A, B, &output.record(), &edges), 0);
    EXPECT_NEAR(left[0].x, 8.0 + c.dx, 1e-9);
    EXPECT_NEAR(left[1].x, 8.5 + c.dx, 1e-9);
    EXPECT_NEAR(top[0].x, 30.0 + c.dx, 1e-9);
    EXPECT_NEAR(left[0].y, 10.0, 1e-9);
    EXPECT_NEAR(top[0].y, 4.0, 1e-9);
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        for (int32_t k = 0; k < spp; ++k) {
          // Points move forward by dx, but a pixel is computed backwards, from the source column x
          // - dx. With shift10, column 25 takes column 15, and columns 0 to 9 have an s of -1 or
          // less.
          const double s = x - c.dx;
          int32_t expected;
          if (y == H - 1) {
            expected = 0xEE;  // the last row is outside the vertical pass
          } else if (s <= -1.0) {
            expected = pattern(x, y, k);  // the copy keeps the source there
          } else {
            // The cast cuts towards zero, so s = -0.5 gives i = 0 and f = -0.5, and the weights
            // run past the first pixel: at x = 0 in row 1 with half_pixel, 7 * 1.5 - 10 * 0.5 +
            // 0.5 = 6. For s = 59 the neighbour at 60 is outside the picture but has weight 0.
            const int32_t i = static_cast<int32_t>(s);
            const double f = s - i;
            expected = static_cast<uint8_t>(static_cast<int32_t>(pattern(i, y, k) * (1 - f) + pattern(i + 1, y, k) * f + 0.5));
          }
          ASSERT_EQ(sample_at(output.record(), x, y, k), expected) << c.name << " " << bits << " " << x << " " << y;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TetragonStretch,
                         ::testing::Values(StretchCase{"same", 0.0}, StretchCase{"shift10", 10.0},
                                           StretchCase{"half_pixel", 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TetragonStretchDegenerate, ASideOnOneRowOrANonFiniteCornerChangesNothing) {
  TestImage source(8, 1, 20, 20), output(8, 1, 20, 20);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 20; ++x) set_sample(source.record(), x, y, 0, 100), set_sample(output.record(), x, y, 0, 7);
  }
  fit_point left[1] = {{3.0, 9.0, 11}};
  page_edge_state edges{};
  edges.left = {1, left};
  const quad_point B[4] = {{2, 2}, {17, 2}, {2, 17}, {17, 17}};
  // The third corner equals the first, so the left side starts and ends on row 2 and has no
  // height. The stretch still returns 0 for it.
  const quad_point flat[4] = {{2, 2}, {17, 2}, {2, 2}, {17, 17}};
  const quad_point nan_corner[4] = {{2, 2}, {17, 2}, {2, 17}, {NAN, 17}};
  for (const quad_point* A : {flat, nan_corner}) {
    ASSERT_EQ(stretch_tetragon(source.record(), A, B, &output.record(), &edges), 0);
    EXPECT_EQ(sample_at(output.record(), 5, 5), 7);
    EXPECT_EQ(left[0].x, 3.0);
    EXPECT_EQ(left[0].y, 9.0);
  }
}

// A folder of this test process that the drive root C:\ maps to.
class DriveRoot {
 public:
  // Has to be made inside a running test, because current_test_info() is null outside one. Process
  // id and test name keep parallel test processes apart. Only one may live at a time: a second in
  // the same test would wipe the first one's folder, and the first to go unsets the variable for
  // both.
  DriveRoot() {
    root_ = std::filesystem::temp_directory_path() /
            ("tarn_tetragon_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    setenv("TARN_DRIVE_ROOT", root_.c_str(), 1);
  }
  ~DriveRoot() {
    unsetenv("TARN_DRIVE_ROOT");
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path qordel() const { return root_ / "Qordel"; }
  bool empty() const { return std::filesystem::recursive_directory_iterator(root_) == std::filesystem::recursive_directory_iterator(); }
  size_t files() const {
    size_t n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }

 private:
  std::filesystem::path root_;
};

// Pixel (x, y) of a 24-bit bitmap file as red, green, blue.
std::vector<uint8_t> bmp_pixel(const std::string& bytes, int32_t x, int32_t y) {
  // Reads four bytes, lowest first. Each goes through uint8_t because char may be signed, and a
  // byte of 0x80 or more would otherwise set all the bits above it.
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
  };
  const uint32_t offset = u32(10), width = u32(18), height = u32(22);
  // Rows are padded to a multiple of 4 bytes, so 10 pixels take 32 bytes instead of 30, and they
  // are stored from the bottom up, hence height - 1 - y below. Each pixel is stored blue first.
  const size_t row = (3 * width + 3) / 4 * 4;
  const size_t at = offset + (height - 1 - y) * row + 3 * x;
  return {static_cast<uint8_t>(bytes[at + 2]), static_cast<uint8_t>(bytes[at + 1]), static_cast<uint8_t>(bytes[at])};
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EdgeDiagnostics, BitonalCanvasRowsAndExpansion) {
  TestImage page(1, 1, 10, 3);
  for (int32_t x = 0; x < 10; ++x) pageprep::testing::set_pixel_bit(page.record(), x, 1, x % 3 == 0);
  image_record canvas;
  ASSERT_EQ(make_diagnostics_canvas(page.record(), &canvas), 0);
  EXPECT_EQ(canvas.bytes_per_row, 64);
  EXPECT_EQ(canvas.samples_per_pixel, 4);
  for (int32_t x = 0; x < 10; ++x) {
    const uint8_t v = x % 3 == 0 ? 255 : 0;
    EXPECT_EQ(canvas.rows[1][4 * x], v) << x;
    EXPECT_EQ(canvas.rows[1][4 * x + 2], v) << x;
    EXPECT_EQ(canvas.rows[1][4 * x + 3], 0) << x;
  }
  free_image_record(&canvas);
}

TEST(EdgeDiagnostics, PointsByTagAndAMissingFolder) {
  const DriveRoot drive;
  TestImage page(8, 1, 40, 30);
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) set_sample(page.record(), x, y, 0, 128);
  }
  page_detect_settings s{};
  // With offsets of 0 the margin lines lie on the picture's border, which is why columns 0 and 39
  // are expected yellow below.
  s.offsets = {0, 0, 0, 0};
  fit_point left[4] = {{20.0, 10.0, -1}, {40.0, 12.0, 11}, {39.5, 20.0, 2}, {25.0, 25.0, -5}};
  page_edge_state edges{};
  edges.best_group = -1;
  edges.left = {4, left};
  const quad_point A[4] = {{10, 5}, {30, 5}, {10, 24}, {30, 24}};
  // The folder does not exist: -2 and no file.
  EXPECT_EQ(draw_edge_diagnostics(kTetragonEdgesPath, s, page.record(), edges, {20, 14}, A, A), -2);
  EXPECT_TRUE(drive.empty());
  std::filesystem::create_directories(drive.qordel());
  ASSERT_EQ(draw_edge_diagnostics(kTetragonEdgesPath, s, page.record(), edges, {20, 14}, A, A), 0);
  const std::string bmp = read_file(drive.qordel() / "tetragon_edges.bmp");
  ASSERT_FALSE(bmp.empty());
  using P = std::vector<uint8_t>;
  EXPECT_EQ(bmp_pixel(bmp, 20, 10), (P{255, 0, 255}));   // tag -1 = best_group -1: magenta
  EXPECT_EQ(bmp_pixel(bmp, 39, 20), (P{0, 255, 0}));     // x = width - 0.5 at the last column, tag 2
  EXPECT_EQ(bmp_pixel(bmp, 39, 12), (P{255, 255, 0}));   // x = width skipped: the yellow margin stays
  EXPECT_EQ(bmp_pixel(bmp, 25, 25), (P{128, 128, 128})); // tag -5 is not drawn
  EXPECT_EQ(bmp_pixel(bmp, 0, 15), (P{255, 255, 0}));    // margins along the first column
  EXPECT_EQ(bmp_pixel(bmp, 20, 24), (P{0, 255, 0}));     // B drawn over A
}

// A light page turned by `degrees` on a noisy dark background, 150 dpi.
image_record turned_scan(double degrees, int32_t bits, int32_t W = 1100, int32_t H = 1400, int32_t pw = 900,
                         int32_t ph = 1200) {
  image_record r;
  init_image_record(&r);
  EXPECT_EQ(alloc_image(&r, bits, bits / 8, W, H, 150, 150, 0, 1), 0);
  const double t = degrees * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
  uint32_t noise = 99;
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      // Pixel centres are turned back by the angle into page coordinates, where u runs across and
      // v down from the middle. At 0 degrees the default page of 900 x 1200 covers columns 100 to
      // 999 and rows 100 to 1299 of the scan.
      const double dx = x + 0.5 - W / 2.0, dy = y + 0.5 - H / 2.0;
      const double u = dx * c + dy * s, v = -dx * s + dy * c;
      const bool page = std::fabs(u) <= pw / 2.0 && std::fabs(v) <= ph / 2.0;
      // Text is bars 3 pixels high every 30, kept 80 pixels from the page's edges. Adding ph keeps
      // the argument of fmod positive, since v goes down to -ph / 2; a negative remainder would
      // pass the < 3.0 test and fill the upper half with text.
      const bool text = page && std::fabs(u) < pw / 2.0 - 80 && std::fmod(v + ph, 30.0) < 3.0 && std::fabs(v) < ph / 2.0 - 80;
      noise = noise * 1103515245u + 12345u;
      const int32_t n = static_cast<int32_t>((noise >> 16) % 9) - 4;
      // The background spans 36 to 44 and the paper 228 to 232, as n is -4 to 4 and n / 2 is -2 to
      // 2. The 8 added to the third sample of a colour page gives 240 at most, so the cast to a
      // byte loses nothing.
      const int32_t level = page ? (text ? 30 : 230 + n / 2) : 40 + n;
      for (int32_t k = 0; k < bits / 8; ++k) {
        r.rows[y][static_cast<int64_t>(x) * (bits / 8) + k] = static_cast<uint8_t>(level + (bits == 24 && page && k == 2 ? 8 : 0));
      }
    }
  }
  return r;
}

class TetragonModule : public ModuleTest {
 protected:
  // The diagnostics key is put only to switch them on, so after such a run the store has to be
  // cleared before one without them. A failed ASSERT_EQ in here leaves only run, and the calling
  // test goes on.
  static void run(const image_record& page, bool deskew_and_crop, bool diagnostics) {
    set_side(true);
    put_job("CSkwDet.PageDetection.Bool", 1);
    put_job("auto_deskew", deskew_and_crop ? 1 : 0);
    put_job("auto_crop", deskew_and_crop ? 1 : 0);
    if (diagnostics) put_attribute_int(kFrontImageBag, kEdgeDiagnosticsKey, kAttributeValue, 1);
    store(kFrontImageBag, page);
    ASSERT_EQ(CSkwDet::Rql_ProcessProc(kJobBag), 0);
  }
};

TEST_F(TetragonModule, AFlaglessPageComesBackByteIdenticalAndNoFileIsWritten) {
  for (const int32_t bits : {8, 24}) {
    clear_attribute_store();
    const DriveRoot drive;
    // The folder has to exist, or the check that no file was written would pass just because
    // writing was impossible.
    std::filesystem::create_directories(drive.qordel());
    image_record page = turned_scan(1.3, bits);
    run(page, false, false);
    image_record after = stored(kFrontImageBag);
    EXPECT_TRUE(pageprep::testing::same_pixels(page, after)) << bits;
    EXPECT_EQ(drive.files(), 0u) << bits;
    // Switched on, with deskew and crop: the two pictures are written.
    clear_attribute_store();
    run(page, true, true);
    EXPECT_TRUE(std::filesystem::exists(drive.qordel() / "tetragon_edges.bmp")) << bits;
    EXPECT_TRUE(std::filesystem::exists(drive.qordel() / "stretched.bmp")) << bits;
    free_image_record(&page);
  }
}

TEST_F(TetragonModule, APictureThatCannotBeWrittenDoesNotFailThePage) {
  const DriveRoot drive;  // no Qordel folder
  image_record page = turned_scan(-0.9, 8);
  run(page, true, true);
  double angle = 0.0;
  ASSERT_EQ(get_attribute_double(kFrontSideBag, "CSkwDet.Angle.Double", kAttributeValue, &angle), kAttributeFound);
  EXPECT_NEAR(angle, -0.9, 0.05);
  EXPECT_TRUE(drive.empty());
  free_image_record(&page);
}

// The search itself on a working image: settings in pixels.
struct SearchRun {
  page_detect_settings s{};
  bkg_channel_stats stats{};
  page_skew_result skew{};
  page_quad quad{};
  page_edge_state edges{};
  // The store is emptied first so that settings left by an earlier test are not loaded. The
  // offsets follow the load, which fills s. The statistics are computed here from s as it is now;
  // a test that changes s before search changes the search but not the statistics.
  explicit SearchRun(const image_record& image) {
    clear_attribute_store();
    EXPECT_EQ(load_page_detect_settings(kJobBag, image.bits_per_pixel, 1, &s), 0);
    s.offsets = {3, 3, 3, 3};
    init_page_edge_lists(&edges);
    compute_bkg_stats(image, 0, s, &stats);
  }
  ~SearchRun() { free_page_edge_lists(&edges); }
  int32_t search(const image_record& image) {
    return gray::find_page_sides(image, s, stats, &skew, &quad, &edges);
  }
};

TEST(TetragonSearch, MidTopAndBottomEdgesNeedASidePointBeside) {
  image_record page = turned_scan(0.8, 8);
  SearchRun on(page);
  on.s.remove_mid_top_bottom_edges = 1;
  ASSERT_EQ(on.search(page), 0);
  // The page is 900 wide about x = 550, so upright sides would lie at 100 and 1000; at 0.8 degrees
  // they lean by about 8.4 pixels at most, which the slack of 40 covers. With quarter = 37, points
  // are allowed left of 177 and right of 923.
  const int32_t quarter = page.x_dpi / 4;
  // Top and bottom points are left only within a quarter inch (and a step)
  // of the left and right sides.
  const double left = 100.0, right = 1000.0;
  int32_t kept = 0;
  for (const edge_point_list* l : {&on.edges.top, &on.edges.bottom}) {
    for (int32_t i = 0; i < l->count; ++i) {
      const fit_point& p = l->points[i];
      ++kept;
      EXPECT_TRUE(p.x < left + quarter + 40 || p.x > right - quarter - 40) << p.x << " " << p.y;
    }
  }
  // Two empty lists would pass the loop above.
  EXPECT_GT(kept, 0);
  SearchRun off(page);
  ASSERT_EQ(off.search(page), 0);
  EXPECT_GT(off.edges.top.count, on.edges.top.count);
  free_image_record(&page);
}

TEST(TetragonSearch, EdgesNearAMaskedCornerAreDropped) {
  image_record page = turned_scan(0.0, 8);
  SearchRun run(page);
  run.s.corner_mask_rad = 40;  // 1/200 inch: 30 pixels at 150 dpi
  run.s.reserved[0] = packed(100, 100);  // the page's top-left corner
  // Puts the other three masks far outside the scan; a 0 left there would be a mask around (0, 0).
  for (int k = 1; k < 4; ++k) run.s.reserved[k] = packed(-500, -500);
  ASSERT_EQ(run.search(page), 0);
  ASSERT_EQ(run.quad.found, 1);
  for (const edge_point_list* l : {&run.edges.left, &run.edges.top}) {
    for (int32_t i = 0; i < l->count; ++i) {
      const fit_point& p = l->points[i];
      EXPECT_FALSE(std::fabs(p.x - 100) <= 30 && std::fabs(p.y - 100) <= 30) << p.x << " " << p.y;
    }
  }
  free_image_record(&page);
}

}  // namespace
