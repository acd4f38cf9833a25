// Punch holes: the stored record layout against an independent decoder, the
// working-resolution and threshold tables, the mask rules, the circle fit
// and confidence, the column regularisation, the fill table, and whole
// pages through detection and fill (grey, colour and 1-bit, simplex and
// duplex through the module entries).
#include "pageprep/PunchHoles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <array>
#include <vector>

#include "HoleTestSupport.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/PagePrepKit.h"

namespace {

using pageprep::testing::detect_whole_side;
using pageprep::testing::SideHoles;

struct Image {
  image_record r;
  Image(int32_t w, int32_t h, int32_t bits, uint8_t fill, int32_t dpi = 300) {
    init_image_record(&r);
    alloc_image(&r, bits, bits == 24 ? 3 : 1, w, h, dpi, dpi, 0, 0);
    fill_image(&r, fill);
  }
  ~Image() { free_image_record(&r); }
  Image(const Image&) = delete;
  void set(int32_t x, int32_t y, uint8_t v) {
    if (x < 0 || y < 0 || x >= r.width || y >= r.height) return;
    if (r.bits_per_pixel == 1) {
      uint8_t& b = r.rows[y][x >> 3];
      b = v ? static_cast<uint8_t>(b | (0x80 >> (x & 7))) : static_cast<uint8_t>(b & ~(0x80 >> (x & 7)));
    } else {
      for (int32_t c = 0; c < r.bits_per_pixel / 8; ++c) r.rows[y][x * (r.bits_per_pixel / 8) + c] = v;
    }
  }
  uint8_t get(int32_t x, int32_t y) const {
    if (r.bits_per_pixel == 1) return (r.rows[y][x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    return r.rows[y][x * (r.bits_per_pixel / 8)];
  }
  // A disc of diameter d about (cx, cy) (pixel centres within d / 2).
  void disc(double cx, double cy, double d, uint8_t v) {
    for (int32_t y = static_cast<int32_t>(cy - d); y <= cy + d; ++y)
      for (int32_t x = static_cast<int32_t>(cx - d); x <= cx + d; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= d * d / 4) set(x, y, v);
  }
  double mean_in_disc(double cx, double cy, double d) const {
    double sum = 0;
    int n = 0;
    for (int32_t y = static_cast<int32_t>(cy - d); y <= cy + d; ++y)
      for (int32_t x = static_cast<int32_t>(cx - d); x <= cx + d; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= d * d / 4) sum += get(x, y), ++n;
    return sum / n;
  }
};

// An independent reader of the stored layout: little-endian words at fixed
// offsets, the double at 56.
int32_t word_at(const uint8_t* b, int offset) {
  return static_cast<int32_t>(uint32_t{b[offset]} | uint32_t{b[offset + 1]} << 8 | uint32_t{b[offset + 2]} << 16 |
                              uint32_t{b[offset + 3]} << 24);
}

punch_hole_record sample_record(int32_t k) {
  punch_hole_record h{};
  int32_t* words[14] = {&h.x0, &h.y0, &h.x1, &h.y1, &h.cx, &h.cy, &h.size,
                        &h.rx, &h.ry, &h.confidence, &h.type, &h.from_column, &h.region, &h.margin};
  for (int i = 0; i < 14; ++i) *words[i] = (k + 1) * 1000 + i * 7 - (i == 12 ? 5000 : 0);
  h.column_slope = -0.015625 * (k + 1);
  return h;
}

class PunchHoleStore : public ::testing::Test {
 protected:
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }
};

TEST_F(PunchHoleStore, RecordsRoundTripThroughTheAttributeByteExactly) {
  punch_hole_results results{};
  results.holes_found = 3;
  results.scanner_bkg_thr = 37;
  for (int k = 0; k < 3; ++k) results.holes[k] = sample_record(k);
  ASSERT_EQ(CHoleDet::Rql_SaveResults(kFrontSideBag, results), 0);
  std::vector<uint8_t> stored(3 * 64 + 16);
  int32_t size = static_cast<int32_t>(stored.size());
  ASSERT_EQ(get_attribute_buffer(kFrontSideBag, "CHoleDet.Holes_Info.Struct", kAttributeValue, stored.data(), &size), 0);
  ASSERT_EQ(size, 3 * 64);
  for (int k = 0; k < 3; ++k) {
    const uint8_t* b = stored.data() + 64 * k;
    const punch_hole_record e = sample_record(k);
    const int32_t expected[14] = {e.x0, e.y0, e.x1, e.y1, e.cx, e.cy, e.size, e.rx, e.ry, e.confidence,
                                  e.type, e.from_column, e.region, e.margin};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(word_at(b, 4 * i), expected[i]) << "record " << k << " offset " << 4 * i;
    uint64_t bits = uint64_t(uint32_t(word_at(b, 56))) | uint64_t(uint32_t(word_at(b, 60))) << 32;
    double slope;
    std::memcpy(&slope, &bits, 8);
    EXPECT_EQ(slope, e.column_slope);
  }
  punch_hole_results back{};
  ASSERT_EQ(CHoleDet::Rql_LoadResults(kFrontSideBag, &back), 0);
  EXPECT_EQ(back.holes_found, 3);
  EXPECT_EQ(back.scanner_bkg_thr, 37);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(std::memcmp(&back.holes[k], &results.holes[k], sizeof(punch_hole_record)), 0);
}

TEST_F(PunchHoleStore, StoredCountIsClampedAndLoweredToTheRecordsStored) {
  struct Case {
    int32_t stored_count;
    int32_t stored_records;
    int32_t expected;
  };
  const Case cases[] = {{150, 100, 100}, {-3, 2, 0}, {5, 2, 2}, {4, 0, 0}, {2, 2, 2}};
  for (const Case& c : cases) {
    clear_attribute_store();
    std::vector<uint8_t> bytes(static_cast<size_t>(c.stored_records) * 64 + 10, 0xAB);  // a partial record at the end
    for (int k = 0; k < c.stored_records; ++k) encode_hole_record(sample_record(k), bytes.data() + 64 * k);
    put_attribute_int(kBackSideBag, "CHoleDet.Num_Holes_Found.Int", kAttributeValue, c.stored_count);
    if (c.stored_records > 0)
      put_attribute_buffer(kBackSideBag, "CHoleDet.Holes_Info.Struct", kAttributeValue, bytes.data(),
                           static_cast<int32_t>(bytes.size()));
    punch_hole_results back;
    std::memset(&back, 0x5A, sizeof(back));
    ASSERT_EQ(CHoleDet::Rql_LoadResults(kBackSideBag, &back), 0);
    EXPECT_EQ(back.holes_found, c.expected) << c.stored_count << " / " << c.stored_records;
    for (int k = back.holes_found; k < kMaxHoles; ++k) EXPECT_EQ(back.holes[k].type, 0);
  }
}

TEST(PunchHoleSide, WorkingResolutionMapsRecordsBack) {
  struct Case {
    double factor;
    int32_t size_in;
    int32_t size_out;
    int32_t radius_out;  // of a radius of -1
  };
  const Case cases[] = {{0.5, 31, 62, -1}, {1, 31, 31, 0}, {2, 62, 31, 0}, {4, 124, 31, 0}};
  for (const Case& c : cases) {
    punch_hole_record h{};
    h.size = c.size_in;
    h.rx = h.ry = -1;
    h.confidence = 77;
    h.column_slope = 0.25;
    rescale_hole_records(&h, 1, c.factor);
    EXPECT_EQ(h.size, c.size_out) << c.factor;
    EXPECT_EQ(h.rx, c.radius_out) << c.factor;
    EXPECT_EQ(h.ry, c.radius_out) << c.factor;
    EXPECT_EQ(h.confidence, 77);
    EXPECT_EQ(h.column_slope, 0.25);
  }
}

TEST(PunchHoleSide, BackgroundThresholdCases) {
  struct Case {
    uint8_t page, background, expected;
  };
  const Case cases[] = {{200, 200, 20}, {170, 100, 35}, {190, 100, 40}, {100, 200, 20}, {255, 0, 40}};
  for (const Case& c : cases) {
    const uint8_t page[3] = {c.page, c.page, c.page}, bkg[3] = {c.background, c.background, c.background};
    EXPECT_EQ(background_threshold(page, bkg, 20, 40), c.expected) << int(c.page) << " " << int(c.background);
  }
}

// The backing is sampled beside the page outline; an outline far beside or
// beyond the image (a stored record handed over by the host) leaves no
// pixels to sample there and must not reach outside the rows.
TEST(PunchHoleSide, OutlineFarOutsideTheImageSamplesOnlyItsPixels) {
  const struct {
    double dx, dy;
  } shifts[] = {{-3000000, 0}, {3000000, 0}, {-150, 0}, {150, 0}, {0, -3000000}, {0, 3000000}};
  for (int32_t bits : {8, 24}) {
    for (const auto& shift : shifts) {
      Image page(160, 120, bits, 230);
      page.disc(20, 60, 40, 10);
      page_quad quad = whole_image_quad(page.r);
      for (quad_point* p : {&quad.tl, &quad.tr, &quad.bl, &quad.br}) {
        p->x += shift.dx;
        p->y += shift.dy;
      }
      uint8_t background[3] = {0, 0, 0}, threshold = 0;
      punch_hole_record records[kMaxHoles];
      int32_t count = -1;
      EXPECT_GE(detect_side_holes(page.r, quad, punch_hole_settings{}, background, &threshold, records, &count,
                                  kMaxHoles),
                0)
          << bits << " " << shift.dx << " " << shift.dy;
      EXPECT_GE(count, 0);
    }
  }
}

TEST(PunchHoleMask, BlockNeedsMoreThanFourFifthsBlack) {
  for (int32_t black : {51, 52}) {
    Image page(64, 64, 1, 0xFF);
    for (int32_t i = 0; i < black; ++i) page.set(8 + i % 8, 16 + i / 8, 0);
    Image mask(8, 8, 8, 0);
    page_quad whole = whole_image_quad(page.r);
    page_quad inner = whole;
    inner.tl = {64, 64}, inner.tr = {0, 64}, inner.bl = {64, 0}, inner.br = {0, 0};  // bands cover everything
    mark_margin_bands(page.r, whole, inner, 80, &mask.r);
    EXPECT_EQ(mask.r.rows[2][1] != 0, black == 52) << black;
  }
}

TEST(PunchHoleMask, RegionsNeedTwelveCellsAndFourAcross) {
  struct Case {
    int32_t w, h;
    bool kept;
  };
  const Case cases[] = {{3, 3, false}, {4, 3, true}, {3, 4, true}, {12, 1, true}, {11, 1, false}};
  for (const Case& c : cases) {
    Image mask(20, 20, 8, 0);
    for (int32_t y = 5; y < 5 + c.h; ++y)
      for (int32_t x = 5; x < 5 + c.w; ++x) mask.r.rows[y][x] = 254;
    std::vector<mask_region> regions(100);
    int32_t count = -1;
    ASSERT_EQ(label_mask_regions(&mask.r, regions.data(), 100, 4, 4, 12, &count), 0);
    EXPECT_EQ(count, c.kept ? 1 : 0) << c.w << " x " << c.h;
    EXPECT_EQ(mask.r.rows[5][5], 255);
  }
}

TEST(PunchHoleMask, ThinRowGoesUnlessItTouchesASolidMark) {
  for (bool attached : {false, true}) {
    Image mask(20, 12, 8, 0);
    for (int32_t x = 2; x < 18; ++x) mask.r.rows[3][x] = 254;
    if (attached)
      for (int32_t y = 4; y < 8; ++y)
        for (int32_t x = 8; x < 12; ++x) mask.r.rows[y][x] = 254;
    remove_thin_marks(&mask.r);
    EXPECT_EQ(mask.r.rows[3][3], 0) << attached;
    EXPECT_EQ(mask.r.rows[3][9], attached ? 254 : 0) << attached;
  }
}

TEST(PunchHoleMask, ThinMarksStayAt200Dpi) {
  // A thin band of dark background along the left edge, at 200 and 300 dpi:
  // the region survives the labelling only where thin marks are kept.
  for (int32_t dpi : {200, 300}) {
    Image page(800, 800, 1, 0xFF, dpi);
    for (int32_t y = 100; y < 700; ++y)
      for (int32_t x = 24; x < 32; ++x) page.set(x, y, 0);
    image_record mask;
    init_image_record(&mask);
    punch_hole_record records[kMaxHoles];
    int32_t count = 0;
    ASSERT_EQ(find_holes(page.r, whole_image_quad(page.r), punch_hole_settings{}, &mask, records, &count, kMaxHoles), 0);
    int32_t marked = 0;
    for (int32_t y = 0; y < mask.height; ++y) marked += mask.rows[y][3] != 0;
    EXPECT_EQ(marked > 0, dpi == 200) << dpi;
    free_image_record(&mask);
  }
}

TEST(PunchHoleCircle, FitAndConfidenceOfA51PixelDisc) {
  struct Case {
    const char* what;
    int32_t lo, hi;
  };
  const Case cases[] = {{"clean", 99, 101}, {"quarter of the ring black", 93, 97}, {"tenth of the disc white", 83, 85}};
  const double cx = 100, cy = 100;
  for (int k = 0; k < 3; ++k) {
    Image page(200, 200, 1, 0xFF);
    page.disc(cx, cy, 51, 0);
    if (k == 1)  // a dark patch over one quarter of the ring
      for (int32_t y = 60; y <= 140; ++y)
        for (int32_t x = 60; x <= 140; ++x)
          if (x > cx && y > cy && std::hypot(x - cx, y - cy) <= 42) page.set(x, y, 0);
    if (k == 2)  // white dots over a tenth of the disc
      for (int32_t y = 76; y <= 124; ++y)
        for (int32_t x = 76; x <= 124; ++x)
          if (std::hypot(x - cx, y - cy) < 25 && (x * 7 + y * 3) % 10 == 0) page.set(x, y, 255);
    punch_hole_record h{};
    h.cx = 101, h.cy = 99, h.size = 53;
    if (k < 2) {
      fit_hole_circle(page.r, punch_hole_settings{}, &h, nullptr);
    } else {  // white dots inside stop the rays early: the confidence of the true circle
      h.cx = 100, h.cy = 100, h.rx = h.ry = 25;
      measure_hole_confidence(&h, page.r, punch_hole_settings{}, nullptr);
    }
    if (k == 0) {
      EXPECT_NEAR(h.rx, 25, 1);
      EXPECT_NEAR(h.ry, 25, 1);
      EXPECT_NEAR(h.cx, cx, 1);
      EXPECT_NEAR(h.cy, cy, 1);
    }
    EXPECT_GE(h.confidence, cases[k].lo) << cases[k].what << " " << h.cx << "," << h.cy << " " << h.rx << "/" << h.ry;
    EXPECT_LE(h.confidence, cases[k].hi) << cases[k].what;
  }
  EXPECT_EQ(static_cast<int>(100 * score_hole_confidence(0, 0, 25, 16, 20)), 83);
}

// The confidence counts the white pixels of the box around the circle by
// their squared distance to the centre (disc up to r^2, ring below
// (r + margin)^2), leaving out the excluded columns: checked pixel by
// pixel on speckled pages, circles at and across the image edges.
TEST(PunchHoleCircle, ConfidenceCountsEveryWhitePixelByItsDistance) {
  struct Case {
    int32_t cx, cy, rx, ry, margin;
    std::array<int32_t, kExcludedColumns> excluded;
  };
  const Case cases[] = {{60, 50, 25, 25, 16, {-1, -1, -1, -1, -1, -1}}, {60, 50, 20, 27, 16, {40, 41, 41, 80, -1, 200}},
                        {3, 2, 25, 24, 16, {0, 1, 2, -1, -1, -1}},       {117, 77, 30, 12, 0, {-1, 110, -1, 119, -1, -1}},
                        {60, 50, 1, 1, 3, {60, -1, -1, -1, -1, -1}},     {61, 49, 33, 33, 40, {-1, -1, 5, -1, -1, 94}}};
  uint32_t seed = 99;
  Image page(119, 79, 1, 0xFF);
  for (int32_t y = 0; y < 79; ++y)
    for (int32_t x = 0; x < 119; ++x) {
      seed = seed * 1664525u + 1013904223u;
      page.set(x, y, (seed >> 24) % 3 == 0 ? 0 : 255);
    }
  for (const Case& c : cases) {
    punch_hole_settings s;
    s.Margin = c.margin;
    punch_hole_record h{};
    h.cx = c.cx, h.cy = c.cy, h.rx = c.rx, h.ry = c.ry;
    measure_hole_confidence(&h, page.r, s, c.excluded.data());
    const int64_t r = (c.rx + c.ry) / 2, big = r + c.margin;
    int64_t inner = 0, ring = 0;
    for (int32_t y = std::max(c.cy - c.ry - c.margin, 0); y <= std::min(c.cy + c.ry + c.margin, 78); ++y)
      for (int32_t x = std::max(c.cx - c.rx - c.margin, 0); x <= std::min(c.cx + c.rx + c.margin, 118); ++x) {
        if (page.get(x, y) == 0 || std::count(c.excluded.begin(), c.excluded.end(), x) > 0) continue;
        const int64_t q = int64_t{x - c.cx} * (x - c.cx) + int64_t{y - c.cy} * (y - c.cy);
        inner += q <= r * r ? 1 : 0;
        ring += q > r * r && q < big * big ? 1 : 0;
      }
    EXPECT_EQ(h.confidence, static_cast<int32_t>(100 * score_hole_confidence(inner, ring, static_cast<int32_t>(r),
                                                                               c.margin, s.Margin_Coe)))
        << c.cx << "," << c.cy << " " << c.rx << "/" << c.ry << " margin " << c.margin;
  }
}

TEST(PunchHoleCircle, TooFewEdgePointsLeaveTheCentre) {
  // Dark background up to column 108 around a candidate at column 50: only
  // the rays within about 32 degrees of the right reach a dark-to-white step
  // inside the image.
  Image page(130, 80, 1, 0xFF);
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 108; ++x) page.set(x, y, 0);
  punch_hole_record h{};
  h.cx = 50, h.cy = 40, h.size = 51, h.confidence = 7;
  fit_hole_circle(page.r, punch_hole_settings{}, &h, nullptr);
  EXPECT_EQ(h.rx, -1);
  EXPECT_EQ(h.ry, -1);
  EXPECT_EQ(h.cx, 50);
  EXPECT_EQ(h.confidence, 7);
}

TEST(PunchHoleSingle, FewSmallHolesAreNoBinding) {
  for (int32_t n : {4, 6}) {
    std::vector<punch_hole_record> records(static_cast<size_t>(n) + 1);
    for (auto& h : records) h.type = 1, h.size = 40;
    records.back().size = 90;
    apply_small_hole_rule(300, punch_hole_settings{}, records.data(), n + 1);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(records[static_cast<size_t>(i)].type, n == 4 ? 0 : 1) << n;
    EXPECT_EQ(records.back().type, 1);
  }
}

TEST(PunchHoleColumn, RegularisationAcrossAndAlongTheEdge) {
  // Across the edge: the median. Along the edge: measured values stay below
  // eight holes; from eight on they go onto a fitted progression.
  std::vector<int32_t> across = {40, 41, 40, 39, 40};
  ASSERT_EQ(regularise_positions(5, across.data(), false), 0);
  EXPECT_EQ(across, std::vector<int32_t>(5, 40));
  std::vector<int32_t> five = {100, 300, 500, 700, 900};
  ASSERT_EQ(regularise_positions(5, five.data(), true), 0);
  EXPECT_EQ(five, (std::vector<int32_t>{100, 300, 500, 700, 900}));
  std::vector<int32_t> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(120 + 85 * i + (i == 7 ? 3 : 0));
  ASSERT_EQ(regularise_positions(20, twenty.data(), true), 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(twenty[static_cast<size_t>(i)], 120 + 85 * i) << i;
  std::vector<int32_t> two = {10, 50};
  regularise_positions(2, two.data(), false);
  EXPECT_EQ(two, (std::vector<int32_t>{10, 50}));
}

// A grey page on a dark backing: paper 235, holes and the border 15.
struct PunchedPage {
  Image page;
  std::vector<std::pair<double, double>> holes;
  PunchedPage(int32_t bits, int32_t dpi, double diameter_mm, std::vector<std::pair<double, double>> centres_mm,
              uint8_t paper = 235)
      : page(static_cast<int32_t>(dpi * 5.0), static_cast<int32_t>(dpi * 6.5), bits, paper, dpi) {
    const double px = dpi / 25.4;
    for (auto [x, y] : centres_mm) {
      holes.push_back({x * px, y * px});
      page.disc(x * px, y * px, diameter_mm * px, bits == 1 ? 0 : 15);
    }
    diameter = diameter_mm * px;
  }
  double diameter = 0;
};

TEST(PunchHolePage, FindsFilingHolesOnGreyColourAndBitonalPages) {
  struct Case {
    int32_t bits, dpi;
    double mm;
  };
  const Case cases[] = {{8, 300, 6}, {8, 300, 8}, {24, 300, 8}, {1, 300, 6}, {8, 200, 6}, {8, 600, 8}};
  for (const Case& c : cases) {
    PunchedPage p(c.bits, c.dpi, c.mm, {{12, 40}, {12, 120}, {60, 11}});
    const SideHoles side = detect_whole_side(p.page.r);
    ASSERT_EQ(side.result, 0);
    const punch_hole_record* records = side.records.data();
    const int32_t count = static_cast<int32_t>(side.records.size());
    int32_t found = 0;
    for (auto [x, y] : p.holes)
      for (int32_t i = 0; i < count; ++i)
        if (records[i].type == 1 && std::abs(records[i].cx - x) <= 2 * c.dpi / 300.0 + 1 &&
            std::abs(records[i].cy - y) <= 2 * c.dpi / 300.0 + 1)
          ++found;
    int32_t holes = 0;
    for (int32_t i = 0; i < count; ++i) holes += records[i].type == 1;
    EXPECT_EQ(found, 3) << c.bits << " bits, " << c.dpi << " dpi, " << c.mm << " mm";
    EXPECT_EQ(holes, 3) << c.bits << " bits, " << c.dpi << " dpi";
    EXPECT_EQ(side.threshold, c.bits == 1 ? 0 : 40);
  }
}

TEST(PunchHolePage, DarkMarksThatAreNoHolesAreLeft) {
  // A solid square, a ring, a letter-like bar and a dot far inside the page.
  PunchedPage p(8, 300, 6, {});
  for (int32_t y = 400; y < 480; ++y)
    for (int32_t x = 100; x < 180; ++x) p.page.set(x, y, 15);
  p.page.disc(140, 800, 90, 15);
  p.page.disc(140, 800, 60, 235);
  for (int32_t y = 1100; y < 1400; ++y)
    for (int32_t x = 120; x < 140; ++x) p.page.set(x, y, 15);
  p.page.disc(700, 900, 70, 15);
  const SideHoles side = detect_whole_side(p.page.r);
  ASSERT_EQ(side.result, 0);
  const punch_hole_record* records = side.records.data();
  const int32_t count = static_cast<int32_t>(side.records.size());
  for (int32_t i = 0; i < count; ++i) EXPECT_NE(records[i].type, 1) << records[i].cx << "," << records[i].cy;
}

TEST(PunchHolePage, HoleSizedSquaresAreNoHolesWhereDiscsAre) {
  // Solid squares of 5 and 6 mm where a filing punch would put its holes
  // fit a circle well enough for the confidence; their dark corners beyond
  // the circle tell them from holes. The same places punched are found.
  struct Case {
    int32_t bits, dpi;
    double mm;
  };
  for (const Case& c : {Case{8, 300, 5}, Case{8, 300, 6}, Case{24, 300, 6}, Case{1, 300, 6}, Case{8, 200, 6},
                        Case{8, 600, 5}}) {
    for (const bool square : {true, false}) {
      PunchedPage p(c.bits, c.dpi, c.mm, square ? std::vector<std::pair<double, double>>{}
                                                : std::vector<std::pair<double, double>>{{12, 40}, {12, 120}});
      const double px = c.dpi / 25.4, half = c.mm / 2 * px;
      if (square)
        for (const double cy : {40 * px, 120 * px})
          for (int32_t y = static_cast<int32_t>(cy - half); y <= static_cast<int32_t>(cy + half); ++y)
            for (int32_t x = static_cast<int32_t>(12 * px - half); x <= static_cast<int32_t>(12 * px + half); ++x)
              p.page.set(x, y, c.bits == 1 ? 0 : 15);
      const SideHoles side = detect_whole_side(p.page.r);
      ASSERT_EQ(side.result, 0);
      const punch_hole_record* records = side.records.data();
      const int32_t count = static_cast<int32_t>(side.records.size());
      int32_t holes = 0;
      for (int32_t i = 0; i < count; ++i) holes += records[i].type == 1;
      EXPECT_EQ(holes, square ? 0 : 2) << c.bits << " bits, " << c.dpi << " dpi, " << c.mm << " mm, "
                                       << (square ? "squares" : "discs");
    }
  }
}

TEST(PunchHolePage, HoleSizedDarkDotsAreNoHolesWhereTheBackingShows) {
  // Printed dots of a hole's size, dark enough to pass the conversion but
  // lighter than the backing, beside two holes that show the backing (both
  // with a little grain). The backing level is the one the detection is
  // given (measured: a hole is within a quarter of the threshold above it); a
  // light one (200) stands for an unknown backing, which reads as black (a
  // hole is within half the threshold above it). A level given too high (a page detection misled by a dark band)
  // keeps the holes (its dots are paper: none).
  struct Case {
    int32_t bits, dpi;
    uint8_t backing, given, ink;
  };
  const Case cases[] = {{8, 300, 15, 0, 35},   {8, 300, 20, 20, 50},  {24, 300, 20, 20, 52},
                        {8, 200, 15, 0, 38},   {8, 600, 40, 40, 70},  {24, 600, 15, 0, 35},
                        {8, 300, 15, 200, 35}, {24, 200, 10, 200, 32}, {8, 300, 12, 12, 30},
                        {24, 600, 12, 12, 30}, {8, 300, 12, 127, 235}};
  for (const Case& c : cases) {
    PunchedPage p(c.bits, c.dpi, 6, {});
    const double px = c.dpi / 25.4, d = 6 * px;
    const std::pair<double, double> holes[] = {{12 * px, 40 * px}, {12 * px, 120 * px}};
    const std::pair<double, double> dots[] = {{12 * px, 80 * px}, {12 * px, 150 * px}};
    for (auto [x, y] : holes) p.page.disc(x, y, d, c.backing);
    for (auto [x, y] : dots) p.page.disc(x, y, d, c.ink);
    for (int32_t y = 0; y < p.page.r.height; ++y)
      for (int32_t x = 0; x < 60 * c.dpi / 100; ++x) {
        const uint8_t v = p.page.get(x, y);
        if (v < 128) p.page.set(x, y, static_cast<uint8_t>(std::max(0, v + (x * 7 + y * 13) % 9 - 4)));
      }
    const SideHoles side = detect_whole_side(p.page.r, c.given);
    ASSERT_EQ(side.result, 0);
    const punch_hole_record* records = side.records.data();
    const int32_t count = static_cast<int32_t>(side.records.size());
    int32_t found = 0, taken = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (records[i].type != 1) continue;
      ++taken;
      for (auto [x, y] : holes) found += std::abs(records[i].cx - x) <= 2 * c.dpi / 300.0 + 1 &&
                                         std::abs(records[i].cy - y) <= 2 * c.dpi / 300.0 + 1;
    }
    EXPECT_EQ(found, 2) << c.bits << " bits, " << c.dpi << " dpi, backing " << int{c.backing};
    EXPECT_EQ(taken, 2) << c.bits << " bits, " << c.dpi << " dpi, ink " << int{c.ink};
  }
}

TEST(PunchHolePage, CombColumnWithATornHoleIsOneColumn) {
  // Twenty square holes of 48 pixels at a pitch of 100 along the left edge
  // (one torn away), and along the top edge of a second page: with ten
  // blobs or more the trimmed collection holds the column, and its square
  // holes are filled as boxes, corners and all.
  for (int32_t margin : {0, 2}) {
    const int32_t w = margin == 0 ? 1300 : 2300, h = margin == 0 ? 2300 : 1300;
    Image page(w, h, 8, 235);
    std::vector<std::pair<int32_t, int32_t>> centres;
    for (int32_t i = 0; i < 20; ++i) {
      if (i == 7) continue;
      const int32_t along = 150 + 100 * i, across = 110;
      const int32_t cx = margin == 0 ? across : along, cy = margin == 0 ? along : across;
      centres.push_back({cx, cy});
      for (int32_t y = cy - 24; y < cy + 24; ++y)
        for (int32_t x = cx - 24; x < cx + 24; ++x) page.set(x, y, 15);
    }
    const SideHoles side = detect_whole_side(page.r);
    ASSERT_EQ(side.result, 0);
    const punch_hole_record* records = side.records.data();
    const int32_t count = static_cast<int32_t>(side.records.size());
    int32_t found = 0, column = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (records[i].from_column != 1 || records[i].type == 0) continue;
      ++column;
      EXPECT_EQ(records[i].margin, margin);
      for (auto [x, y] : centres)
        if (std::abs(records[i].cx - x) <= 2 && std::abs(records[i].cy - y) <= 2) ++found;
    }
    EXPECT_EQ(found, 19) << "margin " << margin;
    EXPECT_GE(column, 19) << "margin " << margin;
    EXPECT_LE(column, 20) << "margin " << margin;
    // Square holes are filled to their corners.
    ASSERT_EQ(fill_holes(page.r, punch_fill_settings{}, count, records, whole_image_quad(page.r), &page.r), 0);
    int32_t dark = 0;
    for (auto [x, y] : centres)
      for (int32_t v = y - 24; v < y + 24; ++v)
        for (int32_t u = x - 24; u < x + 24; ++u) dark += page.get(u, v) < 150;
    EXPECT_EQ(dark, 0) << "margin " << margin;
  }
}

TEST(PunchHolePage, ShortColumnOfSolidHolesIsRemeasuredAndFilled) {
  // Nine square holes along the whole edge: fewer than ten blobs, so the
  // solid collection holds the column; the boxes are re-measured on the grey
  // page, share one distance from the edge, and the fill leaves no dark
  // pixel.
  Image page(1300, 1300, 8, 235);
  for (int32_t i = 0; i < 9; ++i)
    for (int32_t y = 80 + 140 * i - 24; y < 80 + 140 * i + 24; ++y)
      for (int32_t x = 86; x < 134 + (i == 3 ? 1 : 0); ++x) page.set(x, y, 15);
  const SideHoles side = detect_whole_side(page.r);
  ASSERT_EQ(side.result, 0);
  const punch_hole_record* records = side.records.data();
  const int32_t count = static_cast<int32_t>(side.records.size());
  std::vector<punch_hole_record> solid;
  for (int32_t i = 0; i < count; ++i)
    if (records[i].type == 2) solid.push_back(records[i]);
  ASSERT_EQ(solid.size(), 9u);
  for (size_t i = 0; i < solid.size(); ++i) {
    EXPECT_EQ(solid[i].x0, solid[0].x0);
    EXPECT_EQ(solid[i].x1, solid[0].x1);
    EXPECT_NEAR(solid[i].cy, 80 + 140 * static_cast<int32_t>(i), 2) << i;  // along the edge: measured
    EXPECT_NEAR(solid[i].cx, 110, 2);
  }
  ASSERT_EQ(fill_holes(page.r, punch_fill_settings{}, count, records, whole_image_quad(page.r), &page.r), 0);
  int32_t dark = 0;
  for (int32_t y = 0; y < 1300; ++y)
    for (int32_t x = 0; x < 300; ++x) dark += page.get(x, y) < 150;
  EXPECT_EQ(dark, 0);
}

TEST(PunchHoleFill, FillTableAt300Dpi) {
  // A round hole of size 60 becomes a disc of 69; a column box grows by 9.
  Image page(400, 400, 8, 250);
  page.disc(200, 100, 60, 10);
  for (int32_t y = 250; y <= 280; ++y)
    for (int32_t x = 40; x <= 70; ++x) page.set(x, y, 10);
  punch_hole_record holes[2] = {};
  holes[0].type = 1, holes[0].cx = 200, holes[0].cy = 100, holes[0].size = 60;
  holes[1].type = 2, holes[1].x0 = 40, holes[1].y0 = 250, holes[1].x1 = 70, holes[1].y1 = 280, holes[1].cx = 55,
  holes[1].cy = 265, holes[1].size = 31;
  // Mark where the disc of 69 and the grown box reach: dark marks just inside
  // and just outside them.
  page.set(200 + 34, 100, 10), page.set(200 + 36, 100, 10);
  page.set(40 - 9, 265, 10), page.set(40 - 10, 265, 10);
  punch_fill_settings s;
  s.Fill_Type = 1;
  ASSERT_EQ(fill_holes(page.r, s, 2, holes, whole_image_quad(page.r), &page.r), 0);
  EXPECT_GE(page.mean_in_disc(200, 100, 60), 248);
  EXPECT_EQ(page.get(234, 100), 252);
  EXPECT_EQ(page.get(236, 100), 10);
  EXPECT_EQ(page.get(31, 265), 252);
  EXPECT_EQ(page.get(30, 265), 10);
  EXPECT_EQ(page.get(55, 265), 252);
}

TEST(PunchHoleFill, BitonalHolesTakeTheRingMajority) {
  for (uint8_t paper : {uint8_t{0xFF}, uint8_t{0x00}}) {
    Image page(300, 300, 1, paper);
    page.disc(150, 150, 60, paper ? 0 : 255);
    punch_hole_record h{};
    h.type = 1, h.cx = 150, h.cy = 150, h.size = 60;
    ASSERT_EQ(fill_holes(page.r, punch_fill_settings{}, 1, &h, whole_image_quad(page.r), &page.r), 0);
    EXPECT_EQ(page.mean_in_disc(150, 150, 64), paper ? 255 : 0);
  }
}

TEST(PunchHoleFill, SettingsClampAndRefusedImages) {
  clear_attribute_store();
  put_attribute_int(kFrontImageBag, "CHoleFil.Max_Num_Local_Bkg.Int", kAttributeValue, 12);
  punch_fill_settings s;
  ASSERT_EQ(CHoleFil::Rql_LoadSettings(kFrontImageBag, &s), 0);
  EXPECT_EQ(s.Max_Num_Local_Bkg, 8);
  EXPECT_EQ(s.Smooth_Dist, 10);
  clear_attribute_store();
  punch_hole_record h{};
  h.type = 1, h.cx = 5, h.cy = 5, h.size = 4;
  struct Case {
    int32_t dpi, width, short_rows, expected;
  };
  const Case cases[] = {{0, 20, 0, -3}, {300, 0, 0, -4}, {300, 20, 1, -5}};
  for (const Case& c : cases) {
    Image page(20, 20, 8, 200);
    image_record r = page.r;
    r.x_dpi = c.dpi;
    if (c.width == 0) r.width = 0;
    if (c.short_rows) r.bytes_per_row = 10;
    EXPECT_EQ(fill_holes(r, s, 1, &h, whole_image_quad(page.r), &r), c.expected);
  }
}

TEST(PunchHoleFill, RectangleStaysInsideTheImageWhateverTheOutline) {
  // Outlines at and beyond the image border, and boxes reaching past it.
  Image page(64, 16, 8, 100);
  std::vector<uint8_t> guard(static_cast<size_t>(page.r.bytes_per_row) * 16 + 64, 0);
  page_quad beyond = whole_image_quad(page.r);
  beyond.tl.x = beyond.bl.x = -50;
  beyond.tr.x = beyond.br.x = 200;
  const uint8_t white[3] = {250, 250, 250};
  fill_rect_in_page(&page.r, beyond, -20, 0, 300, 15, white);
  for (int32_t x = 0; x < 64; ++x) EXPECT_EQ(page.get(x, 5), 250) << x;
  page_quad narrow = whole_image_quad(page.r);
  narrow.tr.x = narrow.br.x = 1;  // right edge at 1: the rule would start before the row
  fill_image(&page.r, 100);
  fill_rect_in_page(&page.r, narrow, 0, 0, 10, 15, white);
  for (int32_t y = 0; y < 16; ++y) EXPECT_EQ(page.get(63, y), 100);
}

TEST(PunchHoleFill, HoleOnAGreyWhiteBorderIsFilledInTwoHalves) {
  Image page(300, 300, 8, 250);
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 150; ++x) page.set(x, y, 140);  // grey band on the left half
  page.disc(150, 150, 60, 10);
  hole_fill_random().seed(7);
  const uint8_t colours[2][3] = {{252, 252, 252}, {140, 140, 140}};
  int32_t mode = -1;
  fill_round_hole_blended_auto(&page.r, colours, 2, 10, 60, 150, 150, 69, &mode);
  EXPECT_EQ(mode, 1);
  double left = 0, right = 0;
  int n = 0;
  for (int32_t y = 135; y <= 165; ++y) {
    for (int32_t x = 125; x <= 140; ++x) left += page.get(x, y);
    for (int32_t x = 160; x <= 175; ++x) right += page.get(x, y);
    n += 16;
  }
  EXPECT_NEAR(left / n, 140, 6);
  EXPECT_NEAR(right / n, 251, 6);
}

TEST(PunchHoleFill, SmoothDistanceBelowOneActsAsOne) {
  Image page(200, 200, 24, 240);
  page.disc(100, 100, 50, 10);
  const uint8_t colours[1][3] = {{244, 244, 244}};
  for (int32_t smooth : {0, -5, 1}) {
    int32_t mode = -1;
    fill_round_hole_blended_auto(&page.r, colours, 1, smooth, 60, 100, 100, 57, &mode);
    EXPECT_NEAR(page.mean_in_disc(100, 100, 50), 242, 3) << smooth;
  }
}

class PunchHoleModules : public ::testing::Test {
 protected:
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }
  static void put_page(int32_t image_bag, PunchedPage& p) {
    image_record copy;
    init_image_record(&copy);
    ASSERT_EQ(clone_image(p.page.r, &copy), 0);
    ASSERT_EQ(put_image_attribute(image_bag, kImageKey, &copy), 0);
  }
};

TEST_F(PunchHoleModules, DuplexPageDetectedOnceAndFilled) {
  PunchedPage front(8, 300, 8, {{12, 40}, {12, 120}});
  PunchedPage back(24, 300, 8, {{115, 40}, {115, 120}});  // the back shows the holes at the other edge
  put_page(kFrontImageBag, front);
  put_page(kBackImageBag, back);
  put_attribute_int(kJobBag, "Nivra.Fill.Holes.Enable", kAttributeValue, 1);
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  ASSERT_EQ(CHoleDet::Rql_ProcessProc(kJobBag), 0);
  for (int32_t side : {kFrontSideBag, kBackSideBag}) {
    punch_hole_results r;
    ASSERT_EQ(CHoleDet::Rql_LoadResults(side, &r), 0);
    int32_t holes = 0;
    for (int32_t i = 0; i < r.holes_found; ++i) holes += r.holes[i].type == 1;
    EXPECT_EQ(holes, 2) << side;
    EXPECT_EQ(r.scanner_bkg_thr, 40);
  }
  int32_t done = 0;
  get_attribute_int(kBackImageBag, "CHoleDet.Processing_Done.Bool", kAttributeValue, &done);
  EXPECT_EQ(done, 1);
  put_attribute_int(kFrontSideBag, "CHoleDet.Num_Holes_Found.Int", kAttributeValue, 0);
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 0);
  ASSERT_EQ(CHoleDet::Rql_ProcessProc(kJobBag), 0);  // both done: nothing rewritten
  int32_t count = -1;
  get_attribute_int(kFrontSideBag, "CHoleDet.Num_Holes_Found.Int", kAttributeValue, &count);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(CHoleFil::Rql_ProcessProc(kJobBag), 0);  // fills the back side
  image_record stored;
  init_image_record(&stored);
  ASSERT_EQ(get_image_attribute(kBackImageBag, kImageKey, &stored), 0);
  const double px = 300 / 25.4;
  for (auto y : {40.0, 120.0}) {
    double sum = 0;
    int n = 0;
    for (int32_t yy = static_cast<int32_t>(y * px) - 40; yy <= y * px + 40; ++yy)
      for (int32_t xx = static_cast<int32_t>(115 * px) - 40; xx <= 115 * px + 40; ++xx)
        if (std::hypot(xx - 115 * px, yy - y * px) <= 47) sum += stored.rows[yy][xx * 3 + 1], ++n;
    EXPECT_NEAR(sum / n, 235, 6);
  }
}

TEST_F(PunchHoleModules, EnableRuleAndFailedSideSavesNothing) {
  PunchedPage front(8, 300, 8, {{12, 40}});
  put_page(kFrontImageBag, front);
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  ASSERT_EQ(CHoleDet::Rql_ProcessProc(kJobBag), 0);  // neither switch: nothing
  int32_t count = -1;
  EXPECT_EQ(get_attribute_int(kFrontSideBag, "CHoleDet.Num_Holes_Found.Int", kAttributeValue, &count), kAttributeNotFound);
  put_attribute_int(kJobBag, "Nivra.Ignore.Holes.Enable", kAttributeValue, 1);
  put_attribute_int(kJobBag, "CHoleDet.Hole_Detection_Done.Bool", kAttributeValue, 1);
  ASSERT_EQ(CHoleDet::Rql_ProcessProc(kJobBag), 0);  // done elsewhere, no hardware: nothing
  EXPECT_EQ(get_attribute_int(kFrontSideBag, "CHoleDet.Num_Holes_Found.Int", kAttributeValue, &count), kAttributeNotFound);
  put_attribute_int(kJobBag, "CHoleDet.Hole_Detection_Done.Bool", kAttributeValue, 0);
  front.page.r.x_dpi = 0;  // refused by the detection
  put_page(kFrontImageBag, front);
  front.page.r.x_dpi = 300;
  EXPECT_LT(CHoleDet::Rql_ProcessProc(kJobBag), 0);
  int32_t done = 0;
  get_attribute_int(kFrontImageBag, "CHoleDet.Processing_Done.Bool", kAttributeValue, &done);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(get_attribute_int(kFrontSideBag, "CHoleDet.Num_Holes_Found.Int", kAttributeValue, &count), kAttributeNotFound);
}

}  // namespace

namespace {

// A 1-bit sheet through the library as the pageprep tool hands it over:
// white paper filling the image, lines of word-like bars in the body, the
// backing black through the holes. The page detection that runs first sees
// a white frame and outlines the dark marks; the holes must still be found
// in the margins of the whole image and filled white, and an unpunched page
// must come back unchanged.
struct BitonalSheet {
  const char* name;
  std::vector<std::pair<double, double>> holes_mm;
};

class PunchHoleBitonalSheet : public ::testing::TestWithParam<BitonalSheet> {};

TEST_P(PunchHoleBitonalSheet, HolesFilledAndNothingElseChanged) {
  PunchedPage p(1, 300, 6, GetParam().holes_mm);
  for (int32_t line = 0; line < 30; ++line) {
    const int32_t y = 300 + line * 45;
    for (int32_t x = 300, word = 0; x < 1250; x += 40 + (word * 37) % 90, ++word)
      for (int32_t yy = y; yy < y + 22; ++yy)
        for (int32_t xx = x; xx < x + 20 + (word * 37) % 70 && xx < 1250; ++xx) p.page.set(xx, yy, 0);
  }
  char messages[256] = {};
  image_record out{};
  init_page_prep_kit(nullptr);
  ASSERT_EQ(page_prep_kit("_DoHoleFill_", messages, sizeof messages, &p.page.r, &out, nullptr, nullptr, nullptr,
                          nullptr),
            0);
  shutdown_page_prep_kit();
  ASSERT_EQ(out.bits_per_pixel, 1);
  ASSERT_EQ(out.width, p.page.r.width);
  ASSERT_EQ(out.height, p.page.r.height);
  auto white = [](const image_record& r, int32_t x, int32_t y) { return (r.rows[y][x >> 3] & (0x80 >> (x & 7))) != 0; };
  const double margin = 1.5 * 300 / 25.4;
  int64_t black_in_holes = 0, changed_outside = 0;
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x) {
      bool inside = false, near = false;
      for (auto [cx, cy] : p.holes) {
        const double d = std::hypot(x - cx, y - cy);
        inside |= d <= p.diameter / 2 - 1;
        near |= d <= p.diameter / 2 + margin;
      }
      if (inside) black_in_holes += !white(out, x, y);
      if (!near) changed_outside += white(out, x, y) != white(p.page.r, x, y);
    }
  EXPECT_EQ(black_in_holes, 0);
  EXPECT_EQ(changed_outside, 0);
  release_page_prep_kit_image(&out);
}

INSTANTIATE_TEST_SUITE_P(Sheets, PunchHoleBitonalSheet,
                         ::testing::Values(BitonalSheet{"TwoHoles", {{12, 40}, {12, 120}}},
                                           BitonalSheet{"Unpunched", {}}),
                         [](const ::testing::TestParamInfo<BitonalSheet>& info) { return info.param.name; });

}  // namespace
