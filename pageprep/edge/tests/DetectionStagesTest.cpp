// The later stages of page detection on hand-made records: the background
// histograms and their measurement around a page, crop confidences, sides at
// a known angle, corners from the angle, the crop-confidence fallback and the
// reconciliation of the two sides of a duplex sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "TestImages.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/BackgroundStats.h"
#include "pageprep/CropFallback.h"
#include "pageprep/FrontBackReconcile.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/PageDetection.h"
#include "pageprep/ShadowRemoval.h"
#include "pageprep/SideGeometry.h"
#include "pageprep/SmallTabs.h"

namespace {

// Settings as they are with nothing configured. This empties the whole attribute store, so
// anything a test wants to put there has to come after the call.
page_detect_settings default_settings() {
  clear_attribute_store();
  page_detect_settings s{};
  EXPECT_EQ(load_page_detect_settings(kJobBag, 8, 1, &s), 0);
  return s;
}

// An edge state whose side lists hold the given points (owned, freed by the
// destructor).
struct Edges {
  // Pass this struct by pointer or reference: a copy would share the list memory, and both
  // destructors would free it.
  page_edge_state e{};
  Edges() { init_page_edge_lists(&e); e.step = 1; e.best_group = -1; }
  ~Edges() { free_page_edge_lists(&e); }
  void reset() {
    // The lists are freed before the state is blanked, since blanking loses the pointers.
    // Afterwards the object is as good as new, which lets a SetUp run several times in one test.
    free_page_edge_lists(&e);
    e = page_edge_state{};
    init_page_edge_lists(&e);
    e.step = 1;
    e.best_group = -1;
  }
  // The sides are numbered 0 left, 1 right, 2 top and 3 bottom throughout these tests.
  edge_point_list& side(int k) { return k == 0 ? e.left : k == 1 ? e.right : k == 2 ? e.top : e.bottom; }
  void add(int k, double x, double y, int32_t tag = 11) {
    edge_point_list& l = side(k);
    // The list grows by one point at a time and may move, so a pointer or reference to a point is
    // stale after the next add. The default tag 11 is the one the band search below gives to the
    // points it accepts.
    l.points = static_cast<fit_point*>(std::realloc(l.points, sizeof(fit_point) * (l.count + 1)));
    l.points[l.count] = fit_point{};
    l.points[l.count].x = x;
    l.points[l.count].y = y;
    l.points[l.count].tag = tag;
    ++l.count;
  }
};

// The plain and the lms corners start out equal; a test that needs them to differ changes one set
// afterwards.
page_quad rect_quad(double l, double t, double r, double b) {
  page_quad q{};
  q.found = 1;
  q.tl = q.lms_tl = {l, t};
  q.tr = q.lms_tr = {r, t};
  q.bl = q.lms_bl = {l, b};
  q.br = q.lms_br = {r, b};
  return q;
}

page_skew_result fresh_skew(int32_t w, int32_t h) {
  page_skew_result skew{};
  page_quad q{};
  // Default results depend on the size of the page here, so a record without pixels will do. The
  // quadrilateral filled along with them is dropped.
  image_record image;
  init_image_record(&image);
  image.width = w;
  image.height = h;
  init_page_detect_results(image, &skew, &q);
  return skew;
}

TEST(BackgroundHistograms, LevelsSpreadAndTheScannerBackgroundUpdate) {
  // 100 samples at each of 200 .. 215.
  std::vector<int32_t> h(256, 0);
  // Level 200 + n closes a running count of 100 (n + 1). Half of the 1600 samples is reached at
  // 207, an eighth (200) at 201 and seven eighths (1400) at 213, which are the median and the two
  // octile levels expected below.
  for (int v = 200; v <= 215; ++v) h[v] = 100;
  int32_t median = 0, spread = 0, low = 0, high = 0;
  histogram_median_spread(1600, h.data(), &median, &spread);
  histogram_octile_levels(1600, h.data(), &low, &high);
  EXPECT_EQ(median, 207);
  EXPECT_EQ(spread, 7);
  EXPECT_EQ(low, 201);
  EXPECT_EQ(high, 213);

  image_record gray;
  init_image_record(&gray);
  gray.bits_per_pixel = 8;
  gray.samples_per_pixel = 1;
  scanner_background_sample sample{};
  sample.count = 1600;
  // The window median is set to 208, apart from the histogram's 207, so that the check below shows
  // which of the two is taken over.
  sample.low[0] = low, sample.high[0] = high, sample.half_range[0] = spread, sample.window_median[0] = 208;
  scanner_bkg_info info{};
  update_scanner_background(gray, sample, &info);
  for (int c = 0; c < 3; ++c) {
    // The limits end up 8 levels outside the octiles: 201 - 8 = 193 and 213 + 8 = 221. One gray
    // sample fills all three channels.
    EXPECT_EQ(info.min[c], 193);
    EXPECT_EQ(info.max[c], 221);
    EXPECT_EQ(info.median[c], 208);
  }
  EXPECT_EQ(info.is_black, 0);

  // Too few samples: only the gray copy and the dark flag.
  scanner_bkg_info dark{};
  dark.min[0] = 10, dark.max[0] = 60, dark.median[0] = 30;
  // With 32 samples the bright values still in the sample must not enter the record: its own 10,
  // 30 and 60 stay and are copied to the other channels.
  sample.count = 32;
  update_scanner_background(gray, sample, &dark);
  EXPECT_EQ(dark.max[2], 60);
  EXPECT_EQ(dark.median[1], 30);
  EXPECT_EQ(dark.is_black, 1);
}

TEST(BackgroundHistograms, MeasuresTheBackgroundAroundThePageOnly) {
  pageprep::testing::TestImage image(8, 1, 400, 300, 0, 0xA5, 100, 100);
  for (int32_t y = 0; y < 300; ++y) {
    // Paper of 240 fills columns 100 to 299 and the background repeats 30 to 34. A single paper
    // pixel in the measurement could push the high level above 34, and the middle of the five
    // equally frequent levels is 32.
    for (int32_t x = 0; x < 400; ++x) image.record().rows[y][x] = (x >= 100 && x < 300) ? 240 : 30 + (x + y) % 5;
  }
  scanner_background_sample m{};
  ASSERT_EQ(measure_scanner_background(image.record(), rect_quad(100, 0, 299, 299), 24, 4, &m), 0);
  EXPECT_GT(m.count, 32);
  EXPECT_GE(m.low[0], 30);
  EXPECT_LE(m.high[0], 34);
  EXPECT_EQ(m.window_median[0], 32);
  // A page reaching past both sides leaves no background to measure. That is no error: the call
  // returns 0 and the caller has to check the count.
  ASSERT_EQ(measure_scanner_background(image.record(), rect_quad(-10, 0, 410, 299), 24, 4, &m), 0);
  EXPECT_EQ(m.count, 0);
}

TEST(CropConfidences, FoundPageRatesPointsOnTheSide) {
  struct Case {
    // Positions lost at the border are taken off the expected number: 60 / (100 - 10) gives 66
    // after truncation. A side with just 2 expected positions is too short to judge and gets 100
    // without a single hit.
    int32_t expected_positions, hits, border_misses, confidence;
  } cases[] = {{100, 60, 10, 66}, {2, 0, 0, 100}};
  for (const Case& c : cases) {
    Edges edges;
    // Left side at x = 10 from y = 0 to the case's extent + 1 (step 1).
    const double bottom = c.expected_positions + 1;
    for (int i = 0; i < c.hits; ++i) edges.add(0, 10.0, 1.0 + i);
    // These points lie 30 pixels off the side and carry another tag, so they can't count as hits.
    for (int i = 0; i < c.border_misses; ++i) edges.add(0, 40.0, 1.0 + i, 2);
    page_skew_result skew = fresh_skew(200, 200);
    skew.valid = 1;
    compute_crop_confidences(rect_quad(10, 0, 150, bottom), kSideLeft, edges.e, nullptr, 0, 0, 199, 199, &skew, 3.0);
    EXPECT_EQ(skew.crop_confidence_left, c.confidence) << c.expected_positions;
  }
  // No page: 375 points over a 3000-row window at step 4.
  Edges edges;
  edges.e.step = 4;
  for (int i = 0; i < 375; ++i) edges.add(0, 5.0, 8.0 * i);
  page_skew_result skew = fresh_skew(4000, 4000);
  skew.valid = 0;
  compute_crop_confidences(rect_quad(0, 0, 100, 100), kSideLeft, edges.e, nullptr, 0, 0, 3000, 3000, &skew, 3.0);
  EXPECT_EQ(skew.crop_confidence_left, 50);
}

TEST(CropConfidences, PooledSideTakesTheBetterRatingOfBothImages) {
  Edges front, back;
  // The front left side has no points; the back's right side (mirrored onto
  // the front's left) has all of them.
  for (int y = 1; y < 200; ++y) back.add(1, 1000.0 - 10.0, y);
  front.e.merge_mask = kSideLeft;
  back.e.merge_width = 1000, back.e.merge_dx = 0, back.e.merge_dy = 0;
  page_skew_result skew = fresh_skew(1000, 300);
  skew.valid = 1;
  compute_crop_confidences(rect_quad(10, 0, 900, 200), kSideLeft, front.e, &back.e, 0, 0, 999, 299, &skew, 3.0);
  EXPECT_EQ(skew.crop_confidence_left, 100);
  // The merge mask is still set, but without a back image there is nothing to pool and the empty
  // front list rates 0.
  compute_crop_confidences(rect_quad(10, 0, 900, 200), kSideLeft, front.e, nullptr, 0, 0, 999, 299, &skew, 3.0);
  EXPECT_EQ(skew.crop_confidence_left, 0);
}

TEST(SidesAtAngle, BandsSentinelsAndCornersFromTheAngle) {
  std::vector<fit_point> points(5);
  // Five identical points belong in one band whatever its position. They start with tag 0, so a
  // tag of 11 afterwards was given by the search.
  for (fit_point& p : points) p.x = 57.3, p.y = 0.0, p.tag = 0;
  int32_t count = 0;
  double offset = 0;
  ASSERT_EQ(find_side_band(10.0, 11, 5, points.data(), 1.0, 0.0, &count, &offset), 0);
  EXPECT_EQ(count, 5);
  EXPECT_DOUBLE_EQ(offset, -61.0);
  for (const fit_point& p : points) EXPECT_EQ(p.tag, 11);

  // A page with its four sides at 1 degree; one side with a single point.
  Edges edges;
  // At a positive angle the vertical sides lean towards smaller x as y grows, while the horizontal
  // ones drop with x. The points are added with tag 0, so the fit has to group them itself.
  const double a = std::tan(1.0 * M_PI / 180.0);
  for (int y = 50; y < 450; y += 4) edges.add(0, 100 - a * y, y, 0), edges.add(1, 500 - a * y, y, 0);
  for (int x = 120; x < 480; x += 4) edges.add(3, x, a * x + 460, 0);
  edges.add(2, 300, a * 300 + 40, 0);
  page_skew_result skew = fresh_skew(600, 500);
  page_quad quad = rect_quad(0, 0, 599, 499);
  // The quadrilateral starts as the whole image and not found; the fit has to replace both.
  quad.found = 0;
  fit_sides_at_angle(10.0, 20, 0, 5.0, 0.01, 600, 500, 1.0, &skew, &edges.e, &quad);
  EXPECT_EQ(quad.found, 1);
  EXPECT_EQ(edges.e.best_group, 11);
  // The top's lone point gives no side: its sentinel puts the top far away.
  EXPECT_LT(quad.lms_tl.y, -90000);
  // Adding a * y takes the lean out again: at y = 450 the left side is at 92.1, and 92.1 + 7.9 =
  // 100. The check thus holds at whatever height the corner lies.
  EXPECT_NEAR(quad.lms_bl.x + a * quad.lms_bl.y, 100, 6);
  EXPECT_NEAR(quad.lms_br.x + a * quad.lms_br.y, 500, 6);

  // Two-shear deskew snapped to angle 0: the box holds whole pixels 0 .. 99.
  Edges box;
  page_skew_result shear = fresh_skew(100, 50);
  shear.deskew_type = 1;
  shear.angle = 0.0;
  page_quad q{};
  quad_from_angle(0.01, 100, 50, box.e, nullptr, &shear, &q);
  EXPECT_DOUBLE_EQ(q.tr.x, 99.0);
  EXPECT_DOUBLE_EQ(q.bl.y, 49.0);
  // Corners name the last pixel inside, so the width is 99 - 0 + 1 = 100.
  EXPECT_EQ(shear.rot_width, 100);
  EXPECT_EQ(shear.rot_height, 50);
}

// The fallback on a 1000 x 800 page at 200 dpi whose found page lies inside.
class CropFallbackTest : public ::testing::Test {
 protected:
  // Some tests call this again between cases, so each member of the fixture is rebuilt here. The
  // edge lists are emptied first because add() appends.
  void SetUp() override {
    edges.reset();
    s = default_settings();
    image.emplace(8, 1, 1000, 800, 0, 0xA5, 200, 200);
    s.auto_crop = 1;
    for (int32_t y = 0; y < 800; ++y) {
      for (int32_t x = 0; x < 1000; ++x) image->record().rows[y][x] = static_cast<uint8_t>(x % 7 + y % 3);
    }
    skew = fresh_skew(1000, 800);
    skew.valid = 1;
    for (int y = 100; y < 700; y += 4) edges.add(0, 100, y), edges.add(1, 900, y);
    for (int x = 100; x < 900; x += 4) edges.add(2, x, 100), edges.add(3, x, 700);
    use_page = rect_quad(100, 100, 900, 700);
  }
  void set_confidences(int32_t l, int32_t r, int32_t t, int32_t b) {
    skew.crop_confidence_left = l, skew.crop_confidence_right = r;
    skew.crop_confidence_top = t, skew.crop_confidence_bottom = b;
  }
  // The height goes in before the width; both are plain integers, so a swap would compile.
  void run() { apply_crop_confidence_fallback(s, image->record(), &skew, &edges.e, nullptr, &use_page, 800, 1000); }
  page_detect_settings s{};
  std::optional<pageprep::testing::TestImage> image;
  page_skew_result skew{};
  Edges edges;
  page_quad use_page{};
};

TEST_F(CropFallbackTest, DefaultsTrustEverySideAndAutoCropOffTakesTheWholeImage) {
  set_confidences(0, 0, 0, 0);
  run();  // every minimum is -1 by default
  EXPECT_EQ(edges.e.general_count, 0);
  // Switching cropping off overrides the confidences: the page becomes the four corners of the
  // image, and the deskewed size follows from them.
  s.auto_crop = 0;
  run();
  EXPECT_EQ(edges.e.general_count, 4);
  EXPECT_EQ(skew.rot_width, 1000);
  EXPECT_EQ(skew.rot_height, 800);
}

TEST_F(CropFallbackTest, TopMinimumRisesForStraightPages) {
  struct Case {
    double angle;
    int32_t top_confidence;
    bool cut;
  } cases[] = {{0.0, 60, true}, {0.0, 65, false}, {2.5, 54, true}, {2.5, 55, false}, {5.0, 40, false}, {-6.0, 39, true}};
  // The configured minimum is 40, but near angle 0 the top needs more: 60 is cut and 65 passes. At
  // 2.5 degrees the limit is exactly 55. At 5 degrees 40 passes, so a rating equal to the minimum
  // is good enough.
  for (const Case& c : cases) {
    SetUp();
    s.min_ok_crop_confidence_top = 40;
    // One good side is enough here, so a failing top is cut by itself and the page isn't given up
    // for the margin rectangle.
    s.min_ok_crop_sides = 1;
    skew.angle = c.angle;
    set_confidences(90, 90, c.top_confidence, 90);
    run();
    EXPECT_EQ(edges.e.general_count > 0, c.cut) << c.angle << " " << c.top_confidence;
  }
}

TEST_F(CropFallbackTest, NoOverscanFailsTheTopOfAStraightPage) {
  s.overscan = 0;
  // The angle of 0.3 lies below this threshold, so the page counts as straight.
  s.overscan_angle_thr = 1.0;
  s.min_ok_crop_confidence_top = 10;
  s.min_ok_crop_sides = 1;
  skew.angle = 0.3;
  set_confidences(90, 90, 100, 90);
  run();
  // A rating of 100 is far above the minimum of 10, yet the side is cut. The lowered 99 records
  // that the top was not accepted as found.
  EXPECT_EQ(skew.crop_confidence_top, 99);
  EXPECT_GT(edges.e.general_count, 0);
}

TEST_F(CropFallbackTest, FailingTopIsCutAtTheMarginAndTooFewGoodSidesTakeTheMarginRectangle) {
  s.min_ok_crop_confidence_left = s.min_ok_crop_confidence_right = 50;
  s.min_ok_crop_confidence_top = s.min_ok_crop_confidence_bottom = 50;
  s.offsets.top = 20;  // 1/200 inch: 20 pixels at 200 dpi
  skew.angle = 5.0;    // no raise of the top/bottom minimums
  set_confidences(90, 90, 10, 90);
  run();
  // The page as a whole is rated 10, as its worst side.
  EXPECT_EQ(skew.crop_confidence, 10);
  // Two end points on y = 20 along the left and right sides; every margin
  // corner lies outside a good side.
  ASSERT_EQ(edges.e.general_count, 2);
  for (int i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(edges.e.general_points[i].y, 20.0);
  EXPECT_DOUBLE_EQ(edges.e.general_points[0].x, 100.0);
  EXPECT_DOUBLE_EQ(edges.e.general_points[1].x, 900.0);

  // The second part needs a fresh start: the first run changed the skew and the edge state. SetUp
  // also reloads the settings, so the minimums and the angle are set once more.
  SetUp();
  s.min_ok_crop_confidence_left = s.min_ok_crop_confidence_right = 50;
  s.min_ok_crop_confidence_top = s.min_ok_crop_confidence_bottom = 50;
  skew.angle = 5.0;
  // With the left as the only good side, too few sides are left to build on, and all four corners
  // come from the margins.
  set_confidences(90, 10, 10, 10);
  run();
  ASSERT_EQ(edges.e.general_count, 4);
  EXPECT_DOUBLE_EQ(edges.e.general_points[3].x, 999.0 - s.offsets.right);  // 200 dpi: 1/200 inch is a pixel
  EXPECT_DOUBLE_EQ(edges.e.general_points[3].y, 799.0 - s.offsets.bottom);
}

TEST(FillerBand, UniformLeadingColumnsAndRows) {
  pageprep::testing::TestImage image(8, 1, 100, 80, 0, 0xA5, 200, 200);
  for (int32_t y = 0; y < 80; ++y) {
    for (int32_t x = 0; x < 100; ++x) image.record().rows[y][x] = (x < 30 || y < 12) ? 250 : 120;
  }
  // The values passed in are also the limits of the search. 50 leaves room for the real bands of
  // 30 columns and 12 rows.
  int32_t left = 50, top = 50;
  measure_filler_band(image.record(), 0, &left, &top);
  EXPECT_EQ(left, 30);
  EXPECT_EQ(top, 12);
  // A limit of 0 finds nothing, and a limit of 5 stops inside the 12 row band and is returned
  // unchanged.
  int32_t none = 0, small = 5;
  measure_filler_band(image.record(), 0, &none, &small);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(small, 5);
}

// Two sides of a 1000-pixel-wide sheet at 200 dpi, no scanner offset.
class ReconcileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    front.reset();
    back.reset();
    s = default_settings();
    front_image.emplace(8, 1, 1000, 800, 0, 0xA5, 200, 200);
    back_image.emplace(8, 1, 1000, 800, 0, 0xA5, 200, 200);
    front_skew = fresh_skew(1000, 800);
    back_skew = fresh_skew(1000, 800);
    front_skew.valid = back_skew.valid = 1;
    front_quad = rect_quad(100, 100, 900, 700);
    back_quad = rect_quad(100, 100, 900, 700);
  }
  static void outline(Edges* e, double angle) {
    // The points keep 10 pixels away from the corners, and their spacing of 4 has to match the
    // step set at the end. Points are appended, so the lists should be empty before the call.
    const double a = std::tan(angle * M_PI / 180.0);
    for (int y = 110; y < 690; y += 4) e->add(0, 100 - a * y, y), e->add(1, 900 - a * y, y);
    for (int x = 110; x < 890; x += 4) e->add(2, x, a * x + 100), e->add(3, x, a * x + 700);
    e->e.step = 4;
  }
  int32_t run() {
    return reconcile_front_back(s, 1, front_image->record(), 1, &front.e, &front_skew, &front_quad,
                                back_image->record(), 1, &back.e, &back_skew, &back_quad, &front_changes,
                                &back_changes);
  }
  page_detect_settings s{};
  std::optional<pageprep::testing::TestImage> front_image, back_image;
  Edges front, back;
  page_skew_result front_skew{}, back_skew{};
  page_quad front_quad{}, back_quad{};
  int32_t front_changes = 0, back_changes = 0;
};

TEST_F(ReconcileTest, UntrustedBackTakesTheFrontMirrored) {
  s.dx = 20;  // 1/200 inch: 20 pixels
  outline(&front, 1.0);
  front_skew.angle = front_skew.page_angle = 1.0;
  // A quadrilateral that is not found, with a corner at -1, makes the back the side that gives
  // way.
  back_quad.found = 0;
  back_quad.lms_tl = {-1, -1};
  ASSERT_EQ(run(), 0);
  EXPECT_DOUBLE_EQ(back_skew.angle, -1.0);
  EXPECT_DOUBLE_EQ(back_skew.page_angle, -1.0);
  EXPECT_EQ(back_quad.found, 1);
  EXPECT_EQ(back.e.left.count, front.e.right.count);
  // The scanner offset is added before mirroring. The front's first right point at 898.1 becomes
  // 1000 - 918.1 = 81.9 on the back's left, and the corner at 900 becomes 80. Turning the sheet
  // over also swaps left and right and flips the sign of the angle.
  EXPECT_DOUBLE_EQ(back.e.left.points[0].x, 1000 - (front.e.right.points[0].x + 20));
  EXPECT_DOUBLE_EQ(back_quad.lms_tl.x, 1000 - (front_quad.lms_tr.x + 20));
  EXPECT_TRUE(back_changes & kChangedAngle);
  EXPECT_EQ(front_changes, 0);
}

TEST_F(ReconcileTest, FrontWithoutPointsTakesTheBack) {
  outline(&back, 0.5);
  back_skew.angle = back_skew.page_angle = 0.5;
  // The front's quadrilateral is still marked as found, but with empty edge lists there is nothing
  // behind it, so the transfer runs from back to front.
  ASSERT_EQ(run(), 0);
  EXPECT_DOUBLE_EQ(front_skew.angle, -0.5);
  EXPECT_EQ(front.e.left.count, back.e.right.count);
}

TEST_F(ReconcileTest, AgreeingAnglesShareTheBetterConfidence) {
  outline(&front, 1.0);
  outline(&back, -1.2);
  // Seen from the front the back's -1.2 is 1.2, just 0.2 degrees off. The sides confirm each
  // other, so both get the higher confidence and the front keeps its own angle.
  front_skew.angle = 1.0, back_skew.angle = -1.2;
  front_skew.confidence = 30, back_skew.confidence = 90;
  // Crop reconciliation is switched off so that the angle step is tested alone.
  s.reconcile_crop = 0;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(front_skew.confidence, 90);
  EXPECT_EQ(back_skew.confidence, 90);
  EXPECT_DOUBLE_EQ(front_skew.angle, 1.0);
}

TEST_F(ReconcileTest, WeakFrontAdoptsTheBacksAngleAndCropConfidences) {
  outline(&front, 1.0);
  outline(&back, 0.5);
  front_skew.angle = front_skew.page_angle = 1.0;
  // Mirrored, this is -0.5, which is 1.5 degrees away from the front's 1.0. The sides contradict
  // each other and the one with confidence 30 yields.
  back_skew.angle = back_skew.page_angle = 0.5;
  front_skew.confidence = 30, back_skew.confidence = 90;
  back_skew.crop_confidence_left = 70, back_skew.crop_confidence_right = 80;
  s.reconcile_crop = 0;
  ASSERT_EQ(run(), 0);
  EXPECT_DOUBLE_EQ(front_skew.angle, -0.5);
  EXPECT_DOUBLE_EQ(front_skew.page_angle, -0.5);
  EXPECT_EQ(front_skew.confidence, 90);
  // The back's left side is the front's right one, so 70 and 80 arrive swapped.
  EXPECT_EQ(front_skew.crop_confidence_left, 80);
  EXPECT_EQ(front_skew.crop_confidence_right, 70);
  EXPECT_DOUBLE_EQ(back_skew.angle, 0.5);
  EXPECT_TRUE(front_changes & kChangedAngle);
}

TEST_F(ReconcileTest, CropSidesPoolWhereThePagesDisagree) {
  struct Case {
    double back_top;  // the back's top line, mirrored onto the front
    int32_t back_confidence, front_confidence;
    bool pooled;
  } cases[] = {{110, 10, 90, false}, {130, 50, 10, true}, {130, 80, 96, true}, {130, 80, 90, false}};
  for (const Case& c : cases) {
    SetUp();
    front.add(2, 500, 100);
    back.add(2, 500, c.back_top);
    back_quad = rect_quad(100, c.back_top, 900, 700);
    front_skew.crop_confidence_top = c.front_confidence;
    back_skew.crop_confidence_top = c.back_confidence;
    int32_t changed = 0;
    // Called directly and not through run(), so no angle step can alter the lists or confidences
    // beforehand.
    reconcile_crop_sides(s, 1000, &front.e, front_quad, &front_skew, 1000, &back.e, back_quad, &back_skew, &changed);
    EXPECT_EQ((front.e.merge_mask & kSideTop) != 0, c.pooled) << c.back_top << " " << c.back_confidence;
    EXPECT_EQ(changed == 1, c.pooled);
    if (c.back_top == 110) {
      // Within thr_crop_crop of each other: both tops take the larger rating.
      EXPECT_EQ(front_skew.crop_confidence_top, 90);
      EXPECT_EQ(back_skew.crop_confidence_top, 90);
    }
  }
  // Different widths: nothing happens.
  int32_t changed = 0;
  reconcile_crop_sides(s, 1000, &front.e, front_quad, &front_skew, 900, &back.e, back_quad, &back_skew, &changed);
  EXPECT_EQ(changed, 0);
}

TEST(LineSides, HorizontalAndVerticalLines) {
  EXPECT_EQ(point_side_of_horizontal_line(0, 10, 100, 10, 50, 5), 2);
  EXPECT_EQ(point_side_of_horizontal_line(0, 10, 100, 10, 50, 15), 3);
  EXPECT_EQ(point_side_of_horizontal_line(0, 10, 100, 10, 50, 10), 4);
  EXPECT_EQ(point_side_of_vertical_line(10, 0, 10, 100, 15, 50), 1);
  EXPECT_EQ(point_side_of_vertical_line(10, 0, 10, 100, 5, 50), 0);
  EXPECT_EQ(side_of_line({5, 5}, {0, 0}, {10, 0}), -1);
}

}  // namespace

namespace {

// A page of 600 x 800 pixels at step 4 with a tab on its right side.
TEST(SmallTabs, ThinTabLayersAreHiddenAndShortSidesKept) {
  Edges edges;
  edges.e.step = 4;
  for (int y = 100; y <= 900; y += 4) edges.add(0, 100, y), edges.add(1, 700, y);
  for (int x = 100; x <= 700; x += 4) edges.add(2, x, 100), edges.add(3, x, 900);
  // The tab: two points 40 pixels right of the side.
  edges.e.right.points[50].x = 740;
  edges.e.right.points[51].x = 740;
  rect_fit rect{};
  rect.left = 100, rect.right = 700, rect.top = 100, rect.bottom = 900;
  page_quad quad = rect_quad(100, 100, 700, 900);
  page_skew_result skew = fresh_skew(800, 1000);
  remove_small_tabs(quad, rect, &edges.e, 0, 0, 799, 999, skew, 6.0);
  // Tab points are hidden by a tag below -100 and not taken out of the list, so the count and the
  // indexes of the other points stay valid.
  EXPECT_LT(edges.e.right.points[50].tag, -100);
  EXPECT_LT(edges.e.right.points[51].tag, -100);
  EXPECT_EQ(edges.e.right.points[52].tag, 11);
  for (int i = 0; i < edges.e.left.count; ++i) ASSERT_EQ(edges.e.left.points[i].tag, 11);
  for (int i = 0; i < edges.e.top.count; ++i) ASSERT_EQ(edges.e.top.points[i].tag, 11) << i;

  // A very short side: every layer holds 100 %, nothing is peeled.
  Edges shortside;
  shortside.e.step = 4;
  // The second left point stands 10 pixels outside the side. On a longer side it could pass for a
  // tab, but here it is half of all the points.
  shortside.add(0, 100, 100), shortside.add(0, 90, 104), shortside.add(1, 700, 100), shortside.add(1, 700, 104);
  page_quad flat = rect_quad(100, 100, 700, 108);
  remove_small_tabs(flat, rect, &shortside.e, 0, 0, 799, 999, skew, 6.0);
  EXPECT_EQ(shortside.e.left.points[1].tag, 11);
}

}  // namespace

namespace {

// A page turned by 1 degree on a dark background with a soft shadow along
// its left side (rising from the background level towards the paper); with
// shadow removal (mode 3: the walk is not cut short) the left edge moves in
// to the paper.
TEST(ShadowRemoval, ShadowBandMovesTheLeftEdgeInwards) {
  constexpr int32_t W = 1400, H = 1800, kShadow = 24;
  pageprep::testing::TestImage image(8, 1, W, H, 0, 0xA5, 200, 200);
  const double t = 1.0 * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      const double dx = x + 0.5 - W / 2.0, dy = y + 0.5 - H / 2.0;
      // u and v are the pixel centre's coordinates along the page's own axes, measured from its
      // middle. The page is therefore |u| <= 560 and |v| <= 760, or 1120 x 1520 pixels.
      const double u = dx * c + dy * s, v = -dx * s + dy * c;
      const bool page = std::fabs(u) <= 560 && std::fabs(v) <= 760;
      const bool shadow = !page && u < -560 && u >= -560 - kShadow && std::fabs(v) <= 760;
      const double rise = (u + 560 + kShadow) / kShadow;  // 0 at the outer border, 1 at the paper
      // The shadow climbs from 60 to nearly 140 between a background of 40 to 44 and paper of 230.
      // There is a step at both of its ends, and the test is about which one is taken as the
      // page's edge.
      image.record().rows[y][x] = page     ? 230
                                  : shadow ? static_cast<uint8_t>(60 + 80 * rise)
                                           : static_cast<uint8_t>(40 + (x * 7 + y * 3) % 5);
    }
  }
  double widths[2] = {};
  for (const int32_t remove : {0, 1}) {
    page_detect_settings st = default_settings();
    st.auto_deskew = st.auto_crop = 1;
    st.Remove_Shadows = remove;
    st.Remove_Shadows_Left = remove * 3;
    page_detect_results results{};
    // The lists have to be initialized before detection fills them, and they are freed at the end
    // of each round because the results record is new every time.
    init_page_edge_lists(&results.edges);
    // Detection takes the record by pointer. This copy keeps changes to its fields away from the
    // image, though both share the same pixels.
    image_record record = image.record();
    ASSERT_EQ(run_page_detection(0, st, &record, &results, st, nullptr, nullptr), 0);
    EXPECT_NEAR(results.skew.angle, 1.0, 0.05) << remove;
    widths[remove] = results.skew.rot_width;
    free_page_edge_lists(&results.edges);
  }
  // The tolerance of 6 is a quarter of the shadow's 24 pixels, so a walk that stops at the wrong
  // end of the shadow can't pass either check.
  EXPECT_NEAR(widths[0], 1120 + kShadow, 6);
  EXPECT_NEAR(widths[1], 1120, 6);
}

TEST(ShadowRemoval, JumpLimitAndBandClamp) {
  EXPECT_EQ(shadow_jump_limit(16, 250), 16);
  // A level of 200 doubles the limit that holds at 250, so the allowed jump depends on the
  // brightness passed in.
  EXPECT_EQ(shadow_jump_limit(16, 200), 32);
  fit_point p{};
  p.x = 5, p.y = 500;
  // With both slopes 0 the band is the upright box x 10 to 90, y 20 to 400. The point is too far
  // left and too low, and each coordinate moves to the nearest border on its own.
  clamp_point_to_band(&p, 0.0, 0.0, 10, 90, 20, 400);
  EXPECT_DOUBLE_EQ(p.x, 10);
  EXPECT_DOUBLE_EQ(p.y, 400);
}

}  // namespace
