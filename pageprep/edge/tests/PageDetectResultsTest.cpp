// The page-detection result record: defaults, save and load through the
// attribute store, the scanner-style attributes, stored edge counts that
// claim more than their blocks hold, and the processed page corners.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/ScannerResults.h"
#include "pageprep/page_detect_results.h"

namespace {

// Checks how the page-detection record travels through the attribute store: what a load gives for
// an empty bag, what a save writes, and how damaged stored values are bounded or refused. Most
// tests put attributes or a whole record into a side bag, load it with an image's shape and
// compare fields. The store outlives a single call, so it is cleared around each test and again
// inside loops over cases. Edge arrays that a load returns belong to the caller and go back
// through free_page_edge_lists.
class PageDetectResultsTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }
};

// Loading takes only the size and resolution from the image here, so the pixel pointers can stay
// null.
image_record shape_only(int32_t width, int32_t height) {
  image_record image{};
  image.width = width;
  image.height = height;
  image.x_dpi = image.y_dpi = 300;
  return image;
}

// A missing key fails the check but does not stop the test; the odd start value then shows up in
// the comparison that follows.
int32_t stored_int(int32_t bag, const char* key) {
  int32_t value = -77777;
  EXPECT_EQ(get_attribute_int(bag, key, kAttributeValue, &value), kAttributeFound) << key;
  return value;
}

// Widened to int32_t so that a failure prints a number and not a character.
int32_t stored_byte(int32_t bag, const char* key) {
  uint8_t value = 0;
  EXPECT_EQ(get_attribute_byte(bag, key, kAttributeValue, &value), kAttributeFound) << key;
  return value;
}

// Right and bottom are the last pixel's coordinates, not the size. The lms corners must equal the
// plain ones, and found stays 0 because the quad comes from the image and not from a detection.
void expect_image_corners(const page_quad& q, double right, double bottom) {
  EXPECT_EQ(q.found, 0);
  const quad_point expected[8] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom},
                                  {0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
  const quad_point got[8] = {q.tl, q.tr, q.bl, q.br, q.lms_tl, q.lms_tr, q.lms_bl, q.lms_br};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(got[i].x, expected[i].x) << i;
    EXPECT_EQ(got[i].y, expected[i].y) << i;
  }
}

TEST_F(PageDetectResultsTest, EmptySideBagGivesThePageOfTheWholeImage) {
  page_detect_results results;
  // Filling the record with junk first exposes any checked field that the load leaves unwritten.
  std::memset(&results, 0x5A, sizeof(results));
  ASSERT_EQ(load_page_detect_results(kFrontSideBag, 1, &results, shape_only(2480, 3508)), 0);
  EXPECT_EQ(results.width_no_filler, 2480);
  EXPECT_EQ(results.height_no_filler, 3508);
  EXPECT_EQ(results.page_color[0], 255);
  EXPECT_EQ(results.page_color[1], 255);
  EXPECT_EQ(results.page_color[2], 255);
  EXPECT_EQ(results.scanner_bkg.median[1], 0);
  const page_skew_result& s = results.skew;
  // The result counts as valid with full confidence although nothing was detected, so found is
  // what tells this default page from a real one.
  EXPECT_EQ(s.valid, 1);
  EXPECT_EQ(s.angle, 0.0);
  EXPECT_EQ(s.rot_width, 2480);
  EXPECT_EQ(s.rot_height, 3508);
  for (int32_t c : {s.confidence, s.page_confidence, s.alt_confidence, s.crop_confidence, s.crop_confidence_left,
                    s.crop_confidence_right, s.crop_confidence_top, s.crop_confidence_bottom}) {
    EXPECT_EQ(c, 100);
  }
  EXPECT_EQ(s.support, 0);
  EXPECT_EQ(s.max_index, -1);
  EXPECT_EQ(s.deskew_type, 2);
  // The last column is 2480 - 1 = 2479 and the last row 3508 - 1 = 3507.
  for (const page_quad* q : {&results.page, &results.use_page, &results.processed_page}) {
    expect_image_corners(*q, 2479, 3507);
  }
  for (const edge_point_list* list :
       {&results.edges.left, &results.edges.right, &results.edges.top, &results.edges.bottom}) {
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->points, nullptr);
  }
}

// A record as a scanner-side detection leaves it, with every field set.
struct SavedRecord {
  // results.edges.top.points refers to the vector in the same object. A copy of this struct would
  // still point into the original's vector, and the list must not go to free_page_edge_lists,
  // because the vector owns the memory.
  page_detect_results results{};
  std::vector<fit_point> top_points{{10.0, 20.5, 11}, {30.0, 21.25, 2}, {50.0, 22.0, -1}};

  SavedRecord() {
    results.width_no_filler = 2400;
    results.height_no_filler = 3400;
    // These braces fill the fields by position, so a field added or moved in the record shifts the
    // values after it.
    results.scanner_bkg = {8, 5000, {1, 2, 3}, {10, 20, 30}, {40, 50, 60}, {0, 0, 0}, 1};
    results.page_color[0] = 10;  // blue
    results.page_color[1] = 200;
    results.page_color[2] = 100;
    page_skew_result& s = results.skew;
    // The values nearly all differ from each other and from the defaults, so a field saved under
    // another's key, or not saved at all, shows up after the load.
    s = {1, 0, -1.1, 0.3, -1.257, 4.5, -6.25, 2390, 3390, 87, 70, 60, 91, 92, 93, 94, 95, 812, 13, 1, 0};
    page_quad q{};
    q.found = 1;
    q.tl = {300.7, 299.2};
    q.tr = {2300.0, 260.0};
    q.bl = {340.0, 3300.0};
    q.br = {2340.0, 3260.0};
    // The lms corners lie about a pixel away from the plain ones, which is enough to tell the two
    // sets apart.
    q.lms_tl = {301, 298};
    q.lms_tr = {2301, 261};
    q.lms_bl = {341, 3301};
    q.lms_br = {2341, 3261};
    results.page = q;
    results.use_page = q;
    // Only the processed page gets this x, so loading it from the page's keys would be noticed.
    q.tl.x = 1.5;
    results.processed_page = q;
    results.edges.top.count = static_cast<int32_t>(top_points.size());
    results.edges.top.points = top_points.data();
  }
};

TEST_F(PageDetectResultsTest, SaveAndLoadRoundTrip) {
  SavedRecord saved;
  // The resolutions differ in x and y, yet the corners must come back unscaled: they serve only
  // the scanner-style values.
  ASSERT_EQ(save_page_detect_results(kBackSideBag, saved.results, 300, 200), 0);

  page_detect_results loaded;
  ASSERT_EQ(load_page_detect_results(kBackSideBag, 1, &loaded, shape_only(2480, 3508)), 0);
  EXPECT_EQ(loaded.width_no_filler, 2400);
  EXPECT_EQ(loaded.height_no_filler, 3400);
  // Comparing raw bytes demands that the values come back bit for bit, with no rounding on the
  // way.
  EXPECT_EQ(std::memcmp(&loaded.scanner_bkg, &saved.results.scanner_bkg, sizeof(scanner_bkg_info)), 0);
  EXPECT_EQ(std::memcmp(loaded.page_color, saved.results.page_color, 3), 0);
  const page_skew_result& a = loaded.skew;
  const page_skew_result& b = saved.results.skew;
  EXPECT_EQ(a.angle, b.angle);
  EXPECT_EQ(a.page_angle, b.page_angle);
  EXPECT_EQ(a.alt_angle, b.alt_angle);
  EXPECT_EQ(a.shift_x, b.shift_x);
  EXPECT_EQ(a.shift_y, b.shift_y);
  // Pointers to members let one loop check the integer fields; each is compared between the loaded
  // and the saved record.
  for (auto field : {&page_skew_result::rot_width, &page_skew_result::rot_height, &page_skew_result::confidence,
                     &page_skew_result::crop_confidence, &page_skew_result::crop_confidence_left,
                     &page_skew_result::crop_confidence_right, &page_skew_result::crop_confidence_top,
                     &page_skew_result::crop_confidence_bottom, &page_skew_result::support,
                     &page_skew_result::max_index, &page_skew_result::deskew_type}) {
    EXPECT_EQ(a.*field, b.*field);
  }
  // The two confidences that are not stored keep their defaults.
  EXPECT_EQ(a.page_confidence, 100);
  // They were saved as 70 and 60, so 100 can only be the default.
  EXPECT_EQ(a.alt_confidence, 100);
  EXPECT_EQ(std::memcmp(&loaded.page, &saved.results.page, sizeof(page_quad)), 0);
  EXPECT_EQ(std::memcmp(&loaded.use_page, &saved.results.use_page, sizeof(page_quad)), 0);
  EXPECT_EQ(std::memcmp(&loaded.processed_page, &saved.results.processed_page, sizeof(page_quad)), 0);

  // Has to stop the test when wrong, because the next line reads three points from the array.
  ASSERT_EQ(loaded.edges.top.count, 3);
  EXPECT_EQ(std::memcmp(loaded.edges.top.points, saved.top_points.data(), 3 * sizeof(fit_point)), 0);
  EXPECT_EQ(loaded.edges.left.count, 0);
  EXPECT_EQ(loaded.edges.left.points, nullptr);
  // Must come before the second load, which overwrites the pointers in the same record.
  free_page_edge_lists(&loaded.edges);

  // Without read_edges the arrays stay out.
  ASSERT_EQ(load_page_detect_results(kBackSideBag, 0, &loaded, shape_only(2480, 3508)), 0);
  // The store still holds three points, but the count is cleared along with the pointer so that
  // the two agree.
  EXPECT_EQ(loaded.edges.top.count, 0);
  EXPECT_EQ(loaded.edges.top.points, nullptr);
}

TEST_F(PageDetectResultsTest, SaveWritesDerivedAndScannerStyleValues) {
  SavedRecord saved;
  ASSERT_EQ(save_page_detect_results(kFrontSideBag, saved.results, 300, 200), 0);
  // Positions are in 1/1200 inch, with x scaled by 1200 / 300 = 4 and y by 1200 / 200 = 6. The
  // fraction is cut before scaling: 300.7 becomes 300 and then 1200, whereas scaling first would
  // give 1202. The angle is cut toward zero, so -125.7 becomes -125 and not -126.
  const struct {
    const char* key;
    int32_t value;
  } expected[] = {
      {"CSkewDetect.Results_Valid.Bool", 1},
      {"SkewCorrection.fill_value", 0},     // the background is black
      {"upper_left_x_detected", 1200},      // trunc(300.7) x 1200 / 300
      {"upper_left_y_detected", 1794},      // 299 x 1200 / 200
      {"lower_right_x_detected", 9360},
      {"lower_right_y_detected", 19560},
      {"document_width_detected", 9560},    // 2390 x 1200 / 300
      {"document_height_detected", 20340},  // 3390 x 1200 / 200
      {"skew_angle_detected", -125},        // -1.257 x 100 truncated
      {"CSkwDet.Confidence.Int", 87},       // the status write leaves the value
      {"CSkwDet.CropConfidence.Int", 91},
      {"Ornel.Skew.Detection.Completed", 1},
      {"crop_info_available", 1},
      {"skew_detection_complete", 1},
      {"CSkwDet.NumEdgesLeft.Int", 0},
      {"CSkwDet.NumEdgesTop.Int", 3},
  };
  for (const auto& e : expected) EXPECT_EQ(stored_int(kFrontSideBag, e.key), e.value) << e.key;
  EXPECT_EQ(stored_byte(kFrontSideBag, "CSkewDetect.Page_Gray.Byte"), 161);  // (7 x 200 + 10 + 2 x 100) / 10
  // The size goes in as a capacity and comes back as the block's length. With a null buffer the
  // call still reports whether the block exists.
  int32_t size = 1000;
  // An empty list leaves no block at all; only its count of 0 is stored.
  EXPECT_EQ(get_attribute_buffer(kFrontSideBag, "CSkwDet.EdgesLeft.Struct", kAttributeValue, nullptr, &size),
            kAttributeNotFound);
  EXPECT_EQ(get_attribute_buffer(kFrontSideBag, "CSkwDet.EdgesTop.Struct", kAttributeValue, nullptr, &size),
            kAttributeFound);
  // Three points of 24 bytes each.
  EXPECT_EQ(size, 72);
}

TEST_F(PageDetectResultsTest, ScannerStyleWriterRefusesTheJobBag) {
  SavedRecord saved;
  EXPECT_EQ(CSkwDet::Rql_SaveScannerResults(kJobBag, saved.results, 300, 300), -108);
  // A resolution of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(to_1200ths_of_inch(300.7, 0), 0);
}

// A stored count is believed only as far as its block reaches; a negative
// count is none. Each case: stored count, stored block bytes (-1 no block),
// expected count.
TEST_F(PageDetectResultsTest, StoredEdgeCountsAreBoundByTheirBlocks) {
  // The expected count is the smaller of the stored count and the whole 24-byte points in the
  // block: 100 bytes hold 4, so a count of 5 becomes 4 while 2 stays 2, and 23 bytes hold none.
  // With the largest int32_t, count x 24 would overflow 32 bits, so the limit has to come from the
  // block's size.
  const struct {
    int32_t count;
    int32_t block_bytes;
    int32_t expected;
  } cases[] = {
      {3, 72, 3}, {10, 72, 3}, {5, 100, 4}, {2, 100, 2}, {-4, 72, 0}, {6, -1, 0}, {2147483647, 48, 2}, {1, 23, 0},
  };
  for (const auto& c : cases) {
    clear_attribute_store();
    std::vector<uint8_t> block(c.block_bytes > 0 ? static_cast<size_t>(c.block_bytes) : 0);
    // Steps of 7 modulo 256 do not repeat within 100 bytes, so points copied from a wrong offset
    // would differ.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
    put_attribute_int(kFrontSideBag, "CSkwDet.NumEdgesRight.Int", kAttributeValue, c.count);
    // A block size of -1 leaves the count in the store without any block behind it.
    if (c.block_bytes >= 0) {
      put_attribute_buffer(kFrontSideBag, "CSkwDet.EdgesRight.Struct", kAttributeValue, block.data(),
                           c.block_bytes);
    }
    page_detect_results loaded;
    ASSERT_EQ(load_page_detect_results(kFrontSideBag, 1, &loaded, shape_only(100, 100)), 0);
    ASSERT_EQ(loaded.edges.right.count, c.expected) << c.count << " " << c.block_bytes;
    if (c.expected > 0) {
      EXPECT_EQ(std::memcmp(loaded.edges.right.points, block.data(), static_cast<size_t>(c.expected) * 24), 0);
    } else {
      EXPECT_EQ(loaded.edges.right.points, nullptr);
    }
    // Runs for the empty results too, where there is no array to release.
    free_page_edge_lists(&loaded.edges);
  }
}

// A stored skew or page that cannot describe the image is refused, and the
// caller gets the record of a side on which nothing was found.
TEST_F(PageDetectResultsTest, SkewOrPageThatCannotDescribeTheImageIsRefused) {
  const double inf = INFINITY;
  const struct {
    const char* key;
    // Several values sit just past a limit. An angle of -361 is more than a full turn, and
    // -1048577 is one beyond -2^20. For the image height of 80, a corner may reach 80 + 1048576 =
    // 1048656, so 1048657 is refused. NaN needs its own attention because every ordered comparison
    // with it is false.
    double value;
  } doubles[] = {
      {"CSkwDet.Angle.Double", NAN},       {"CSkwDet.Angle.Double", inf},      {"CSkwDet.Angle.Double", 1e308},
      {"CSkwDet.Angle.Double", -361},      {"CSkwDet.PageAngle.Double", NAN},  {"CSkwDet.AltAngle.Double", -inf},
      {"CSkwDet.ShiftX.Double", NAN},      {"CSkwDet.ShiftY.Double", 1e308},   {"CSkwDet.ShiftX.Double", -1048577},
      {"CSkwDet.PageTLX.Double", -3000000}, {"CSkwDet.PageBRY.Double", 1e300},  {"CSkwDet.PageLMSBLX.Double", NAN},
      {"CSkwDet.UsePageTLX.Double", 1e308}, {"CSkwDet.UsePageTRY.Double", -inf}, {"CSkwDet.UsePageTLY.Double", 1048657},
  };
  for (const auto& c : doubles) {
    clear_attribute_store();
    // This corner is acceptable by itself. Finding 119 instead of 115 after the load proves that
    // one bad value discards the whole record and not just its own field.
    put_attribute_double(kFrontSideBag, "CSkwDet.PageTRX.Double", kAttributeValue, 115);
    put_attribute_double(kFrontSideBag, c.key, kAttributeValue, c.value);
    page_detect_results loaded;
    // The call fails with -9 but still fills the record, so a caller that goes on has usable
    // defaults.
    EXPECT_EQ(load_page_detect_results(kFrontSideBag, 0, &loaded, shape_only(120, 80)), -9) << c.key << " " << c.value;
    EXPECT_EQ(loaded.skew.angle, 0.0);
    EXPECT_EQ(loaded.skew.shift_x, 0.0);
    EXPECT_EQ(loaded.skew.rot_width, 120);
    EXPECT_EQ(loaded.page.tl.x, 0.0);
    EXPECT_EQ(loaded.page.tr.x, 119.0);
    EXPECT_EQ(loaded.use_page.br.x, 119.0);
  }
  for (const char* key : {"CSkwDet.RotWidth.Int", "CSkwDet.RotHeight.Int"}) {
    clear_attribute_store();
    put_attribute_int(kFrontSideBag, key, kAttributeValue, 1048577);
    page_detect_results loaded;
    EXPECT_EQ(load_page_detect_results(kFrontSideBag, 0, &loaded, shape_only(120, 80)), -9) << key;
    // 2^20 itself is still accepted; the limit is inclusive.
    put_attribute_int(kFrontSideBag, key, kAttributeValue, 1048576);
    EXPECT_EQ(load_page_detect_results(kFrontSideBag, 0, &loaded, shape_only(120, 80)), 0) << key;
  }
}

// The processed page's corners far outside the image are held at the
// reach (2^20 pixels beyond each edge); one with a corner that is no number
// is the whole-image quad. Corners within the reach stay, and so do a
// shift and corners in the coordinates of a larger scan than the image.
TEST_F(PageDetectResultsTest, ProcessedCornersAreHeldWithinTheReachOfTheImage) {
  const double inf = INFINITY;
  const struct {
    const char* key;
    double value;
    // The reach runs from -2^20 to the image size plus 2^20, so at width 120 the value 1e300 is
    // held at 120 + 1048576 = 1048696. Infinities are held in the same way; only NaN replaces the
    // whole quad.
    double tl_x, tl_y, br_x;
  } cases[] = {
      {"CSkwDet.ProcessedPageTLX.Double", -3000000, -1048576, 0, 119},
      {"CSkwDet.ProcessedPageTLX.Double", 1e300, 1048696, 0, 119},
      {"CSkwDet.ProcessedPageTLY.Double", -inf, 0, -1048576, 119},
      {"CSkwDet.ProcessedPageBRX.Double", -1e300, 0, 0, -1048576},
      {"CSkwDet.ProcessedPageTLX.Double", -150, -150, 0, 119},
      {"CSkwDet.ProcessedPageLMSBRY.Double", NAN, 0, 0, 119},
  };
  for (const auto& c : cases) {
    clear_attribute_store();
    // Stored as found, so the 0 expected in the NaN case can only come from the fallback to the
    // whole image.
    put_attribute_int(kFrontSideBag, "CSkwDet.ProcessedPageFoundRect.Bool", kAttributeValue, 1);
    put_attribute_double(kFrontSideBag, "CSkwDet.ProcessedPageBRX.Double", kAttributeValue, 119);
    // These lie outside the 120 x 80 image but within the reach, so they must load unchanged
    // whatever happens to the processed page.
    put_attribute_double(kFrontSideBag, "CSkwDet.PageTLX.Double", kAttributeValue, -150);
    put_attribute_double(kFrontSideBag, "CSkwDet.PageBRY.Double", kAttributeValue, 1978);
    put_attribute_double(kFrontSideBag, "CSkwDet.ShiftY.Double", kAttributeValue, -1648);
    // Written last, so that in the BRX case it replaces the 119 stored above.
    put_attribute_double(kFrontSideBag, c.key, kAttributeValue, c.value);
    page_detect_results loaded;
    ASSERT_EQ(load_page_detect_results(kFrontSideBag, 0, &loaded, shape_only(120, 80)), 0) << c.key << c.value;
    EXPECT_EQ(loaded.processed_page.tl.x, c.tl_x) << c.key << " " << c.value;
    EXPECT_EQ(loaded.processed_page.tl.y, c.tl_y) << c.key << " " << c.value;
    EXPECT_EQ(loaded.processed_page.br.x, c.br_x) << c.key << " " << c.value;
    EXPECT_EQ(loaded.processed_page.found, std::isnan(c.value) ? 0 : 1) << c.key;
    EXPECT_EQ(loaded.page.tl.x, -150.0);
    EXPECT_EQ(loaded.page.br.y, 1978.0);
    EXPECT_EQ(loaded.skew.shift_y, -1648.0);
  }
}

TEST_F(PageDetectResultsTest, EnableQueryReadsTheCurrentSide) {
  int32_t enabled = 0;
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  ASSERT_EQ(check_page_detect_rql_enable(kJobBag, &enabled), 0);
  // Nothing is stored for either side yet, so detection is on by default.
  EXPECT_EQ(enabled, 1);
  put_attribute_int(kBackImageBag, "CSkwDet.PageDetection.Bool", kAttributeValue, 0);
  ASSERT_EQ(check_page_detect_rql_enable(kJobBag, &enabled), 0);
  EXPECT_EQ(enabled, 1);  // the front is current
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 0);
  ASSERT_EQ(check_page_detect_rql_enable(kJobBag, &enabled), 0);
  // The same stored 0 counts only now that the back is current.
  EXPECT_EQ(enabled, 0);
}

TEST_F(PageDetectResultsTest, FreeingClearedListsFreesNothing) {
  page_edge_state edges;
  init_page_edge_lists(&edges);
  free_page_edge_lists(&edges);
  page_edge_state zero;
  // An initialised edge state is all zero bytes, and freeing it must leave it so.
  std::memset(&zero, 0, sizeof(zero));
  EXPECT_EQ(std::memcmp(&edges, &zero, sizeof(zero)), 0);

  edges.bottom.count = 2;
  edges.bottom.points = static_cast<fit_point*>(std::calloc(2, sizeof(fit_point)));
  // The streak columns are a separate allocation, which the same call has to release along with
  // the point lists.
  edges.streak_columns = static_cast<int32_t*>(std::calloc(10, sizeof(int32_t)));
  free_page_edge_lists(&edges);  // the sanitizer build sees a leak otherwise
  // Counts and pointers are reset as well, so a second call would find nothing to release.
  EXPECT_EQ(std::memcmp(&edges, &zero, sizeof(zero)), 0);
}

TEST_F(PageDetectResultsTest, ProcessedCornersKeepReadingOrder) {
  page_skew_result skew;
  page_quad image_corners;
  init_page_detect_results(shape_only(2480, 3508), &skew, &image_corners);
  // Two degrees lift the right end of the top edge by 2479 x sin(2) = about 86.5 pixels, far less
  // than the page height.
  skew.angle = 2.0;
  page_quad out{};
  deskewed_page_corners(2480, skew, image_corners, &out);
  // TR is now topmost, but far less across than down to BR: labels stay.
  EXPECT_LT(out.tr.y, out.tl.y);
  EXPECT_NEAR(out.tr.x, 2479 * std::cos(2.0 * M_PI / 180), 1e-9);
  EXPECT_NEAR(out.tr.y, -2479 * std::sin(2.0 * M_PI / 180), 1e-9);
  EXPECT_NEAR(out.bl.x, 3507 * std::sin(2.0 * M_PI / 180), 1e-9);

  page_quad mapped{};
  // Here the old bottom corners lie above the old top ones, so the labels must move. Each label
  // passes one step round the quad, which keeps neighbouring corners next to each other.
  mapped.found = 1;
  mapped.tl = {100, 50};
  mapped.tr = {200, 40};
  mapped.bl = {90, 10};
  mapped.br = {190, 0};
  mapped.lms_tl = mapped.tl;
  mapped.lms_tr = mapped.tr;
  mapped.lms_bl = mapped.bl;
  mapped.lms_br = mapped.br;
  page_quad relabelled{};
  detail::relabel_mapped_quad(mapped, &relabelled);
  EXPECT_EQ(relabelled.found, 0);  // a relabelling writes only the corners
  EXPECT_EQ(relabelled.tl.x, 200);  // the old TR
  EXPECT_EQ(relabelled.tr.x, 190);  // the old BR
  EXPECT_EQ(relabelled.br.x, 90);   // the old BL
  EXPECT_EQ(relabelled.bl.x, 100);  // the old TL
  // The lms corners are relabelled in the same step: 40 is the y of the old lms TR.
  EXPECT_EQ(relabelled.lms_tl.y, 40);
}

}  // namespace
