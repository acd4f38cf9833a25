// Tests of the health-target analysis: the Code 39 reader, the line tracing,
// the roller and background scores, the module frame with its stored
// results, and whole synthetic targets through the pipeline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HealthTargetImages.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/HealthTarget.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PagePrepKit.h"
#include "pageprep/Pipeline.h"

namespace {

using health_test::code39_runs;
using health_test::make_health_target;
using health_test::target_options;

// The 44 characters of the pattern table in HealthTargetImages.cpp. A character missing there
// would add no runs, and its text would come back without it.
constexpr const char* kAllCharacters = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+%";

// An image record that frees itself.
struct owned_image {
  image_record image;
  // Takes over the record: the caller must not free it as well.
  explicit owned_image(image_record i) : image(i) {}
  ~owned_image() { free_image_record(&image); }
  // A copy would hold the same rows, and both destructors would free them.
  owned_image(const owned_image&) = delete;
  owned_image& operator=(const owned_image&) = delete;
};

// InitResults has to run first, because the analysis may stop early and leave fields as they were;
// measure_rollers, for one, does not write the stretch values for a bad edge. A failing return is
// recorded by EXPECT, and the results are still handed back.
health_results analyze(const image_record& image, const health_settings& s = default_health_settings()) {
  health_results results;
  CHealth::InitResults(&results);
  EXPECT_GE(analyze_health_target_sides(0, s, image, &results, s, image, nullptr), 0);
  return results;
}

// ---------------------------------------------------------------- Code 39

TEST(Code39, EveryTableCharacterDecodesFromRunWidths) {
  for (const char* c = kAllCharacters; *c != 0; ++c) {
    const std::string text = std::string("*") + *c + "*";
    std::vector<int32_t> bars, spaces;
    code39_runs(text, 4, 12, &bars, &spaces);
    // start begins at -1 so that the expected 0 proves it was written.
    int32_t found = 0, start = -1;
    char decoded[kHealthTextBytes];
    decode_code39_runs(bars.data(), spaces.data(), static_cast<int32_t>(bars.size()), &found, decoded, 3, &start);
    // ASSERT, since decoded is not set before the call and is worth reading only after a find.
    ASSERT_EQ(found, 1) << "character '" << *c << "'";
    // "***" is read as the nearest symbol, "**".
    EXPECT_EQ(std::string(decoded), *c == '*' ? std::string("**") : text);
    EXPECT_EQ(start, 0);
  }
}

TEST(Code39, UnknownPatternDecodesAsHash) {
  // Five elements and the terminator fill each array. The fifth space is the gap behind the
  // character, here a letter that is neither 0 nor 1.
  char bars[6] = "11100", spaces[6] = "0000x";
  EXPECT_EQ(decode_code39_character(bars, spaces), '#');
}

TEST(Code39, WideBarOfFourNarrowUnitsIsAnError) {
  std::vector<int32_t> bars, spaces;
  code39_runs("*ZELKORH10P*", 4, 12, &bars, &spaces);
  int32_t found = 0, start = 0;
  char text[kHealthTextBytes];
  decode_code39_runs(bars.data(), spaces.data(), static_cast<int32_t>(bars.size()), &found, text, 12, &start);
  ASSERT_EQ(found, 1);
  EXPECT_STREQ(text, "*ZELKORH10P*");
  // A wide bar of the "Z" at 16 pixels: the symbol no longer decodes, and
  // the later stop candidates hold no valid symbol either.
  for (int k = 5; k < 10; ++k)
    if (bars[static_cast<size_t>(k)] == 12) {
      // Each character has five bars, so 5 to 9 belong to the second one. Its pattern nwwnwnnnn
      // makes bar 6 the first wide one, and 16 pixels are exactly four narrow units of 4.
      bars[static_cast<size_t>(k)] = 16;
      break;
    }
  decode_code39_runs(bars.data(), spaces.data(), static_cast<int32_t>(bars.size()), &found, text, 12, &start);
  EXPECT_EQ(found, 0);
  // A shorter symbol inside is still found when the expected text is shorter.
  std::vector<int32_t> b2, s2;
  code39_runs("*AB*", 4, 12, &b2, &s2);
  // Bar 5 is the first bar of the "A", wide by its pattern wnnnnwnnw. At 15 it stays just under
  // the limit of 16 that failed above.
  b2[5] = 15;  // still wide (below 4 nb)
  decode_code39_runs(b2.data(), s2.data(), static_cast<int32_t>(b2.size()), &found, text, 4, &start);
  EXPECT_EQ(found, 1);
}

// A gray image of one or more rows holding the runs, starting at x = 20.
owned_image row_image(const std::vector<int32_t>& bars, const std::vector<int32_t>& spaces, bool reversed,
                      int32_t rows, uint8_t ink) {
  // 20 pixels of paper on both sides.
  int32_t width = 40;
  for (size_t k = 0; k < bars.size(); ++k) width += bars[k] + spaces[k];
  image_record image;
  init_image_record(&image);
  alloc_image(&image, 8, 1, width, rows, 200, 200, 0, 0);
  for (int32_t y = 0; y < rows; ++y) {
    std::memset(image.rows[y], 230, static_cast<size_t>(width));
    int32_t x = 20;
    for (size_t k = 0; k < bars.size(); ++k) {
      // The mirrored row keeps the same margins, since the two sides are equally wide; what
      // changes is the order in which the runs are met from the left.
      for (int32_t i = 0; i < bars[k]; ++i) image.rows[y][reversed ? width - 1 - (x + i) : x + i] = ink;
      x += bars[k] + spaces[k];
    }
  }
  return owned_image(image);
}

// Runs the four combinations of row direction and permission. The mirrored row without permission
// must find nothing and still return 0, because a missing barcode is no failure.
TEST(Code39, ReversedReadingOnlyWhereAllowed) {
  std::vector<int32_t> bars, spaces;
  code39_runs("*ZELKORH10P*", 4, 12, &bars, &spaces);
  const health_settings s = default_health_settings();
  for (const bool reversed : {false, true})
    for (const int32_t allow : {0, 1}) {
      owned_image row = row_image(bars, spaces, reversed, 1, 20);
      // One threshold halfway between ink 20 and paper 230, so the outcome depends on direction
      // alone.
      const uint8_t thresholds[] = {128};
      int32_t found = 0, box[4];
      uint8_t thr = 0;
      char text[kHealthTextBytes];
      double width = 0;
      ASSERT_EQ(scan_code39_rows(row.image, 0, 0, row.image.width, 1, 1, thresholds, 1, allow, 0, s.portrait_text,
                                 s.landscape_text, s.header_text, &found, &thr, text, box, &width),
                0);
      EXPECT_EQ(found, !reversed || allow == 1 ? 1 : 0) << reversed << allow;
      if (found == 1) {
        EXPECT_EQ(box[2] - box[0], 191 * 4 - 4 + 4);  // 191 units minus the missing last space
        // The row is not skewed, so the measured width and the box must agree exactly.
        EXPECT_DOUBLE_EQ(width, box[2] - box[0]);
      }
    }
}

TEST(Code39, TextThatDiffersFromTheExpectedOnesDoesNotCount) {
  std::vector<int32_t> bars, spaces;
  // Differs from the portrait text in one character that has a pattern of its own. The symbol is
  // well formed, and just the comparison with the expected texts can turn it down.
  code39_runs("*ZELKORH10X*", 4, 12, &bars, &spaces);
  owned_image row = row_image(bars, spaces, false, 1, 20);
  const health_settings s = default_health_settings();
  const uint8_t thresholds[] = {128};
  int32_t found = 0, box[4];
  uint8_t thr = 0;
  char text[kHealthTextBytes];
  double width = 0;
  scan_code39_rows(row.image, 0, 0, row.image.width, 1, 1, thresholds, 1, 1, 0, s.portrait_text, s.landscape_text,
                   s.header_text, &found, &thr, text, box, &width);
  EXPECT_EQ(found, 0);
}

TEST(Code39, ThresholdListsOfTheTopAndFrameSearch) {
  std::vector<int32_t> bars, spaces;
  code39_runs("*ZELKORH10P*", 4, 12, &bars, &spaces);
  // Ink at 100: dark at 128 and 176, light at 80. One row decodes twice in
  // the top search (128, then 176); with ink at 70 the second threshold,
  // 80, completes the search in the first row.
  struct row_case {
    uint8_t ink;
    int32_t rows;
    // The threshold reported with the find; 0 means that nothing may be found.
    uint8_t expected;
  };
  // Ink at 150 is dark at 176 but not at 128 or 80, so the single row gives one reading, one short
  // of the two matches the default settings ask for.
  for (const row_case& c : {row_case{100, 1, 176}, row_case{70, 1, 80}, row_case{150, 1, 0}}) {
    owned_image row = row_image(bars, spaces, false, c.rows, c.ink);
    int32_t found = 0, box[4];
    uint8_t thr = 0;
    char text[kHealthTextBytes];
    double width = 0;
    ASSERT_EQ(find_top_target_barcodes(default_health_settings(), row.image, &found, &thr, text, box, &width), 0);
    EXPECT_EQ(found, c.expected != 0 ? 1 : 0) << int{c.ink};
    if (found == 1) {
      EXPECT_EQ(thr, c.expected);
    }
  }
}

// ---------------------------------------------------------------- settings

TEST(HealthSettings, ScaledLineSettingsAt300Dpi) {
  const line_scales k = scale_line_settings(default_health_settings(), 300);
  EXPECT_EQ(k.W, 120);
  EXPECT_EQ(k.D, 18);
  EXPECT_EQ(k.G, 727);
  EXPECT_EQ(k.GD, 109);
}

TEST(HealthSettings, LoaderReadsKeysAndTakesRequiredMatchesBelowOneAsOne) {
  // The attribute store is shared by the tests of the program. Keys left by another test would
  // replace the defaults checked next.
  clear_attribute_store();
  health_settings s;
  ASSERT_EQ(CHealth::Rql_LoadSettings(kFrontImageBag, &s), 0);
  // With an empty store the loader must supply the defaults by itself.
  EXPECT_STREQ(s.portrait_text, "*ZELKORH10P*");
  EXPECT_STREQ(s.header_text, "*ZELKOR-HT-V1.00*");
  EXPECT_EQ(s.NumReqMatches, 2);
  // 0 and -5 must both come back as 1, while 1 and 3 pass unchanged; 1 is the smallest value that
  // is kept.
  for (const int32_t given : {0, -5, 1, 3}) {
    // The three keys go to three bags, those of the job, the front side and the front image.
    // Loading for the front image has to pick up all of them.
    put_attribute_int(kJobBag, "CHealth.NumReqMatches.Int", kAttributeValue, given);
    put_attribute_string(kFrontSideBag, "CHealth.BarcodeStringPortrait.Str", kAttributeValue, "*MINE*");
    put_attribute_double(kFrontImageBag, "CHealth.AngleSpreadScaler.Double", kAttributeValue, 7.5);
    ASSERT_EQ(CHealth::Rql_LoadSettings(kFrontImageBag, &s), 0);
    EXPECT_EQ(s.NumReqMatches, given < 1 ? 1 : given);
    EXPECT_STREQ(s.portrait_text, "*MINE*");
    EXPECT_DOUBLE_EQ(s.AngleSpreadScaler, 7.5);
  }
  clear_attribute_store();
}

// ---------------------------------------------------------------- lines

TEST(HealthLines, DiagonalContinuation) {
  struct diagonal_case {
    std::vector<int32_t> values;
    // The row under test. A value of 0 in values means that the row has no position.
    int32_t index;
    int32_t expected;
    // Cases that leave this out are tested at 12.
    int32_t tolerance = 12;
  };
  // In the second and third case the straight fall from 49 to 47 puts 48 at index 2. So 60 is 12
  // away and fails, while 59 is 11 away and passes: the tolerance itself is already too much.
  const diagonal_case cases[] = {
      {{50, 49, 48, 47, 46}, 2, 1},        // falls by one per row
      {{50, 49, 60, 47, 46}, 2, 0},        // a jump of 12 at tolerance 12
      {{50, 49, 59, 47, 46}, 2, 1},        // 11 still within it
      {{50, 0, 0, 47, 0, 0, 44}, 3, 1},    // neighbours three rows away
      {{50, 0, 0, 0, 46, 45}, 4, 0},       // nothing within three rows before
      {{0, 49, 48}, 2, 0},                 // nothing after the last row
      {{50, 49, 0, 47}, 2, 0},             // no position itself
      {{40, 41, 42, 43}, 1, 0, 2},         // rising: the other diagonal
  };
  for (const diagonal_case& c : cases)
    EXPECT_EQ(is_diagonal_continuation(c.values.data(), static_cast<int32_t>(c.values.size()), c.index, c.tolerance),
              c.expected)
        << c.index;
}

// ---------------------------------------------------------------- rollers

// A trace with four straight edges y = slope x + b over columns 100..999.
struct edge_trace {
  // trace.edge points into these vectors, so the object must outlive the use of its trace. A copy
  // of it would still point at the vectors of the first object.
  std::vector<int32_t> storage[4];
  target_trace trace{};
  edge_trace(double slope, int32_t columns, int32_t missing_edge = -1) {
    for (int e = 0; e < 4; ++e) {
      storage[e].assign(static_cast<size_t>(columns), 0);
      // The edge keeps its zeros, which measure_rollers reads as columns without a point.
      if (e == missing_edge) continue;
      // With 2000 columns the points run from x = 100 to 1899. At slope -1 the line drops to 0 or
      // below further right, and those columns count as empty: edge 0 keeps x = 100 to 199, edge 3
      // keeps 100 to 649.
      for (int32_t x = 100; x < columns - 100; ++x)
        storage[e][static_cast<size_t>(x)] = static_cast<int32_t>(std::lround(slope * x + 200 + 150 * e));
    }
    for (int e = 0; e < 4; ++e) trace.edge[e] = storage[e].data();
    trace.edge_columns = columns;
    // Equal widths and a slope of 1 or -1 leave the slope correction without effect, hence a
    // stretch spread of 0 and a vertical stretch of 100.
    for (double& w : trace.barcode_width) w = 760;
  }
};

TEST(HealthRollers, StraightEdgesAndTheirFailures) {
  image_record page{};
  // measure_rollers takes the size for turning the points and the dpi for scaling, not the pixels.
  // 2600 rows hold the lowest point, 1899 + 650 = 2549, so turned positions stay in the image.
  page.width = 2000;
  page.height = 2600;
  page.x_dpi = page.y_dpi = 200;
  // The last four fields are compared with max_line_distance, angle_spread, stretch_spread and
  // vertical_stretch.
  struct roller_case {
    double slope;
    int32_t missing_edge;
    int32_t rollers, valid;
    double distance, spread, stretch, vertical;
  };
  // In the two failing cases the stretch values 99 and 0 come from InitResults, since
  // measure_rollers returns before it sets them. The edge at 20 degrees lies outside 22.5 to 67.5
  // and scores 0 as valid data; the empty edge sets the data status instead.
  const roller_case cases[] = {
      {1.0, -1, 100, 0, 0.0, 0.0, 0.0, 100.0},   // straight 45-degree lines
      {-1.0, -1, 100, 0, 0.0, 0.0, 0.0, 100.0},
      {std::tan(20.0 * 3.14159265358979 / 180), -1, 0, 0, 99, 99, 99, 0},  // edge at 20 degrees
      {1.0, 2, 0, kHealthNoRollerData, 99, 99, 99, 0},                     // an edge without points
  };
  for (const roller_case& c : cases) {
    edge_trace t(c.slope, 2000, c.missing_edge);
    health_results results;
    CHealth::InitResults(&results);
    // An unusable trace is not an error, so the return must be 0 in the failing cases too.
    ASSERT_EQ(measure_rollers(default_health_settings(), page, &t.trace, &results), 0);
    EXPECT_EQ(results.rollers, c.rollers) << c.slope;
    EXPECT_EQ(results.data_valid_status, c.valid);
    EXPECT_NEAR(results.max_line_distance, c.distance, 0.5);
    EXPECT_NEAR(results.angle_spread, c.spread, 0.05);
    EXPECT_DOUBLE_EQ(results.stretch_spread, c.stretch);
    EXPECT_DOUBLE_EQ(results.vertical_stretch, c.vertical);
  }
}

// These numbers depend on the default limits and scalers, so changing a default moves them. Each
// measure is tried with some points lost; angle and distance also with a value that loses none,
// and the angle with one so far off that the score stops at 0.
TEST(HealthRollers, ScoresOfTheMeasures) {
  const health_settings s = default_health_settings();
  EXPECT_EQ(roller_angle_score(s, 1.1), 90);
  EXPECT_EQ(roller_angle_score(s, 0.6), 100);
  EXPECT_EQ(roller_angle_score(s, 10.0), 0);
  EXPECT_EQ(roller_distance_score(s, 0.7), 100);
  EXPECT_EQ(roller_distance_score(s, 2.2), 85);
  EXPECT_EQ(roller_stretch_score(s, 3.0), 90);
}

TEST(HealthRollers, TurningPointsAndBack) {
  std::vector<int32_t> xs = {1, 5, 9}, ys = {2, 3, 7};
  // 45 is not a supported turn: both functions must then leave the points and their order alone,
  // just as for 0.
  for (int32_t degrees : {0, 90, 180, 270, 45}) {
    std::vector<int32_t> tx = xs, ty = ys;
    turn_points(tx.data(), ty.data(), 3, degrees, 20, 30);
    if (degrees == 90) {
      // (1, 2), (5, 3) and (9, 7) go to (2, 18), (3, 14) and (7, 10) by x' = y, y' = 20 - x - 1,
      // and are then reversed so that y rises again.
      EXPECT_EQ(tx, (std::vector<int32_t>{7, 3, 2}));
      EXPECT_EQ(ty, (std::vector<int32_t>{10, 14, 18}));
    }
    unturn_points(tx.data(), ty.data(), 3, degrees, 20, 30);
    EXPECT_EQ(tx, xs) << degrees;
    EXPECT_EQ(ty, ys) << degrees;
  }
}

// ---------------------------------------------------------------- background

TEST(HealthBackground, MediansAndScores) {
  // Five entries: one in bin 0, three in bin 2, one in bin 4.
  const int32_t h[5] = {1, 0, 3, 0, 1};
  EXPECT_EQ(histogram_lower_median(5, h, 5), 2);
  EXPECT_EQ(histogram_upper_median(5, h, 5), 2);
  // A total of 20 is more than the histogram holds, so neither search reaches its half: the lower
  // median runs up to the last bin, 4, the upper one down to 0.
  EXPECT_EQ(histogram_lower_median(5, h, 20), 4);
  EXPECT_EQ(histogram_upper_median(5, h, 20), 0);
  // Without bins there is no median, and -1 says so.
  EXPECT_EQ(histogram_lower_median(0, h, 5), -1);
  const health_settings s = default_health_settings();
  EXPECT_EQ(uniformity_score(s, 0), 100);
  EXPECT_EQ(uniformity_score(s, 3), 94);
  EXPECT_EQ(uniformity_score(s, 80), 0);
  // Two streak columns at 200 dpi on 1700 columns are 2 * 200 * 12 / 1700 = 2.8 per 12 inches, cut
  // to 2, which leaves 98.
  EXPECT_EQ(clarity_score(s, 2, 200, 1700), 98);
  EXPECT_EQ(clarity_score(s, 0, 200, 1700), 100);
}

// Profiles a small frame of a gray or colour page.
target_trace profile_of(const image_record& image, int32_t left, int32_t right) {
  target_trace t{};
  // Left, top, right and bottom. The frame takes the full height, and right is passed on
  // unchecked, so a test can place it past the last column.
  t.frame[0] = left;
  t.frame[1] = 0;
  t.frame[2] = right;
  t.frame[3] = image.height - 1;
  t.profile_left = left;
  t.profile_right = right;
  EXPECT_EQ(profile_target_background(image, 128, &t), 0);
  return t;
}

TEST(HealthBackground, ColumnsWithoutLevelsAndNarrowFrames) {
  // A colour page whose columns 10..19 hold only mid-grey pixels (neither
  // dark nor light in all channels), and a frame that reaches past the
  // image and is narrower than the smoothing window.
  image_record page;
  init_image_record(&page);
  alloc_image(&page, 24, 3, 40, 30, 200, 200, 0, 0);
  // Every fifth row is dark and the others are light, so the columns outside the gray stretch hold
  // both levels.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      for (int c = 0; c < 3; ++c) page.rows[y][3 * x + c] = (x >= 10 && x < 20) ? 128 : (y % 5 == 0 ? 20 : 220);
  // The owner holds the same rows as page, which therefore remains usable until the end of the
  // test.
  owned_image owner(page);
  const target_trace t = profile_of(page, 0, 40);
  // Neither the step into the ten gray columns nor the one out of them may count as a streak.
  EXPECT_EQ(t.streak_columns, 0);
  EXPECT_EQ(t.light_min[1], 220);
  EXPECT_EQ(t.light_max[1], 220);
  // Only level-less columns: they are taken as level 0 and nothing jumps.
  const target_trace none = profile_of(page, 12, 18);
  EXPECT_EQ(none.streak_columns, 0);
}

// ---------------------------------------------------------------- results

TEST(HealthResultsStore, SavedAsFarAsTheStatusAllowsAndReadBackAlike) {
  struct store_case {
    int32_t found, status, valid;
    // Whether the scores and measures are expected in the store after saving.
    bool scores_stored;
  };
  // No target, a target with a failed analysis, a target without lines, and a complete one. The
  // last is the one case whose scores may be stored.
  for (const store_case& c : {store_case{0, 0, 0, false}, store_case{1, 3, 0, false},
                              store_case{1, 0, kHealthNoLines, false}, store_case{1, 0, 0, true}}) {
    // Cleared for each case, or a score stored by one case would show up in the next.
    clear_attribute_store();
    health_results h;
    CHealth::InitResults(&h);
    h.target_found = c.found;
    h.analysis_status = c.status;
    h.data_valid_status = c.valid;
    // The scores are filled in for every case, so their absence from the store is the work of
    // Rql_SaveResults and not of empty input.
    h.rollers = 90;
    h.uniformity = 94;
    h.clarity = 98;
    h.angle_spread = 1.1;
    h.max_line_distance = 0.3;
    h.stretch_spread = 0.5;
    h.vertical_stretch = 100.2;
    ASSERT_EQ(CHealth::Rql_SaveResults(kBackSideBag, h), 0);
    int32_t value = -1;
    // The done flag is written even when no target was found; it tells that the side was looked
    // at.
    EXPECT_EQ(get_attribute_int(kBackSideBag, "CHealth.Analysis_Done.Bool", kAttributeValue, &value), 0);
    EXPECT_EQ(get_attribute_int(kBackSideBag, "CHealth.Clarity.Int", kAttributeValue, &value) == 0, c.scores_stored);
    // Results saved for the back must not appear under the front.
    EXPECT_EQ(get_attribute_int(kFrontSideBag, "CHealth.Analysis_Done.Bool", kAttributeValue, &value),
              kAttributeNotFound);
    health_results back;
    ASSERT_EQ(CHealth::Rql_LoadResults(kBackSideBag, &back), 0);
    EXPECT_EQ(back.target_found, c.found);
    EXPECT_EQ(back.analysis_status, c.found == 1 ? c.status : 0);
    // Where nothing was stored, loading gives the starting values: 0 for the score and 99 for the
    // spread.
    EXPECT_EQ(back.clarity, c.scores_stored ? 98 : 0);
    EXPECT_DOUBLE_EQ(back.angle_spread, c.scores_stored ? 1.1 : 99.0);
  }
  clear_attribute_store();
}

// ---------------------------------------------------------------- whole targets

TEST(HealthTarget, CleanTargetsScoreFullMarks) {
  struct page_case {
    int32_t dpi;
    bool landscape, colour;
    // Size of the upright sheet; the landscape case swaps the two below, because target_options
    // takes the sheet as scanned.
    double w, h;
  };
  // The cases vary resolution, colour, sheet size and orientation together, so a failure here does
  // not yet tell which of them is the cause.
  for (const page_case& c : {page_case{200, false, false, 8.5, 11.0}, page_case{300, false, true, 8.27, 11.69},
                             page_case{150, true, false, 8.5, 11.0}}) {
    target_options o;
    o.dpi = c.dpi;
    o.landscape = c.landscape;
    o.colour = c.colour;
    o.width_inches = c.landscape ? c.h : c.w;
    o.height_inches = c.landscape ? c.w : c.h;
    owned_image target(make_health_target(o));
    const health_results r = analyze(target.image);
    EXPECT_EQ(r.target_found, 1) << c.dpi;
    EXPECT_EQ(r.analysis_status, 0);
    EXPECT_EQ(r.data_valid_status, 0);
    EXPECT_EQ(r.rollers, 100);
    EXPECT_EQ(r.uniformity, 100);
    EXPECT_EQ(r.clarity, 100);
    // 0.6 is the spread that ScoresOfTheMeasures shows to cost no points.
    EXPECT_LT(r.angle_spread, 0.6);
    EXPECT_NEAR(r.vertical_stretch, 100.0, 1.0);
  }
}


TEST(HealthTarget, StatusOfTargetsWithoutSideBarcodesOrLines) {
  struct status_case {
    int32_t dpi;
    double w, h;
    bool side_barcodes, lines;
    // Becomes MinAllowedDPI: 200 puts the page of 150 dpi below the limit, and 100 keeps the other
    // two above it.
    int32_t min_dpi;
    int32_t status, valid;
  };
  // The first two cases combine two status bits each, so a check that stopped at the first problem
  // would fail. In the third the analysis status stays 0, and the missing lines show in the data
  // status alone.
  const status_case cases[] = {
      {150, 8.5, 11.0, false, true, 200, kHealthBarcodesMissing | kHealthResolutionTooLow, 0},
      {300, 7.0, 10.0, false, true, 100, kHealthBarcodesMissing | kHealthImageTooSmall, 0},
      {200, 8.5, 11.0, true, false, 100, 0, kHealthNoLines},
  };
  for (const status_case& c : cases) {
    target_options o;
    o.dpi = c.dpi;
    o.width_inches = c.w;
    o.height_inches = c.h;
    o.draw_side_barcodes = c.side_barcodes;
    o.draw_lines = c.lines;
    owned_image target(make_health_target(o));
    health_settings s = default_health_settings();
    s.MinAllowedDPI = c.min_dpi;
    const health_results r = analyze(target.image, s);
    EXPECT_EQ(r.target_found, 1) << c.dpi;
    EXPECT_EQ(r.analysis_status, c.status);
    EXPECT_EQ(r.data_valid_status, c.valid);
    if (!c.lines) {
      // The background is scored all the same.
      EXPECT_EQ(r.uniformity, 100);
      EXPECT_EQ(r.clarity, 100);
      EXPECT_EQ(r.rollers, 0);
    }
  }
}

TEST(HealthTarget, RobustToBlurNoiseAndSkew) {
  struct variant {
    int32_t dpi;
    bool blur;
    int32_t noise;
    double skew;
  };
  // Blur, noise and skew, first one at a time and then together, with skews in both directions and
  // resolutions from 200 to 600 dpi.
  for (const variant& v : {variant{200, true, 0, 0.0}, variant{300, false, 12, 0.0}, variant{200, false, 0, 1.0},
                           variant{300, true, 8, -0.7}, variant{600, false, 0, 0.5}}) {
    target_options o;
    o.dpi = v.dpi;
    o.blur = v.blur;
    o.noise = v.noise;
    o.skew_degrees = v.skew;
    owned_image target(make_health_target(o));
    health_settings s = default_health_settings();
    target_trace trace{};
    int32_t bottom = 0, right = 0, left = 0;
    // Called directly because the separate flags for bottom, right and left do not appear in the
    // results of analyze.
    ASSERT_EQ(locate_target_barcodes(s, target.image, trace.frame, &bottom, &right, &left, &trace.barcode_width[0],
                                     &trace.barcode_width[1], &trace.barcode_width[2], &trace.barcode_width[3]),
              0);
    // One flag for each side, so a sum of 3 means that none was missed.
    EXPECT_EQ(bottom + right + left, 3) << v.dpi << " " << v.blur << " " << v.noise << " " << v.skew;
    const health_results r = analyze(target.image, s);
    EXPECT_EQ(r.target_found, 1);
    EXPECT_EQ(r.analysis_status, 0);
  }
}

TEST(HealthTarget, RollerSlipStreaksAndLightingLowerTheirScores) {
  // A band of rows stretched by 2 %: the side barcodes come out longer and
  // the lines bend in the band.
  {
    target_options o;
    o.stretch = 0.02;
    // The band of 7 inches grows by 0.14 inch, 28 rows at 200 dpi. The side barcodes, rows 718 to
    // 1482, lie wholly within it, and the outer edge of the bottom barcode moves from row 2140 to
    // 2168, still on the page of 2200 rows.
    o.stretch_from = 2.0;
    o.stretch_to = 9.0;
    owned_image target(make_health_target(o));
    const health_results r = analyze(target.image);
    ASSERT_EQ(r.data_valid_status, 0);
    EXPECT_LT(r.rollers, 100);
    EXPECT_GT(r.stretch_spread, 1.0);
    EXPECT_GT(r.vertical_stretch, 101.0);
    // The lowest of the three scores decides. Computing them again from the reported measures
    // checks the rule without fixing which measure is the worst.
    EXPECT_EQ(r.rollers, std::min({roller_angle_score(default_health_settings(), r.angle_spread),
                                   roller_distance_score(default_health_settings(), r.max_line_distance),
                                   roller_stretch_score(default_health_settings(), r.stretch_spread)}));
  }
  // Streak columns of a letter page at 200 dpi (1700 columns): each column
  // and the one two to its right count; one streak gives 2 x 200 x 12 /
  // 1700 = 2 per 12 inches and Clarity 98.
  for (const std::vector<int32_t>& streaks : {std::vector<int32_t>{900}, std::vector<int32_t>{400, 900, 1300},
                                              std::vector<int32_t>{300, 500, 700, 900, 1100, 1300}}) {
    target_options o;
    o.streak_columns = streaks;
    owned_image target(make_health_target(o));
    // The formula below has 1700 built in.
    ASSERT_EQ(target.image.width, 1700);
    const health_results r = analyze(target.image);
    // The division cuts to whole numbers: 3 streaks give 6 * 200 * 12 / 1700 = 8 and Clarity 92, 6
    // streaks give 16 and 84.
    const int32_t per_12_inches = static_cast<int32_t>(2 * streaks.size()) * 200 * 12 / 1700;
    EXPECT_EQ(r.clarity, 100 - per_12_inches) << streaks.size();
    // Single dark columns must not lower the uniformity.
    EXPECT_EQ(r.uniformity, 100);
  }
  // A lighting ramp: the smoothed paper level falls across the frame.
  for (const int32_t ramp : {3, 10, 30}) {
    target_options o;
    o.ramp = ramp;
    owned_image target(make_health_target(o));
    const health_results r = analyze(target.image);
    // Model: the paper level at the first and last smoothed columns of the
    // frame (0.3 inch from each edge, a quarter-inch window).
    const double width = target.image.width, margin = 0.3 * 200, window = 50;
    auto paper = [&](double x) { return 230 - std::floor(ramp * x / (width - 1)); };
    // For ramp 10 the two columns are 85 and 1615, with levels 230 and 221. The range of 9 costs 9
    // * 20 / 10 = 18 points, so the model expects 82.
    const double range = paper(margin + window / 2) - paper(width - margin - window / 2);
    const int32_t model = std::max(0, 100 - static_cast<int32_t>(range) * 20 / 10);
    // 2 points are one paper level, which leaves room for rounding in the smoothed profile.
    EXPECT_NEAR(r.uniformity, model, 2) << ramp;
    // An even ramp has no jumps between near columns, so it must not be taken for streaks.
    EXPECT_EQ(r.clarity, 100);
  }
}

// ---------------------------------------------------------------- module and pipeline

std::string run_kit(const char* operations, const image_record* front, const image_record* back) {
  char messages[1024] = {};
  image_record front_out{}, back_out{};
  init_page_prep_kit(nullptr);
  EXPECT_EQ(page_prep_kit(operations, messages, sizeof messages, front, &front_out, nullptr, back,
                          back != nullptr ? &back_out : nullptr, nullptr),
            0);
  release_page_prep_kit_image(&front_out);
  if (back != nullptr) release_page_prep_kit_image(&back_out);
  shutdown_page_prep_kit();
  return messages;
}

TEST(HealthModule, SummaryTextOfSimplexDuplexAndBitonalTargets) {
  target_options o;
  owned_image target(make_health_target(o));
  // Size and orientation change together: the options describe the sheet as scanned, so a
  // landscape target needs 11 x 8.5.
  o.landscape = true;
  o.width_inches = 11;
  o.height_inches = 8.5;
  owned_image landscape(make_health_target(o));
  // Compared character by character, including the padding. The zeros and the 100.00 hold because
  // the drawn target has neither skew nor stretch.
  const std::string scores =
      "SCORES:  Rollers 100 ( Angle   0.00, Dist   0.00, Spread    0.00, Vert Stretch  100.00 )  Uniformity 100  "
      "Clarity 100";
  EXPECT_EQ(run_kit("_DoHealthAnalysis_", &target.image, nullptr), "     HT found, " + scores);
  EXPECT_EQ(run_kit("_DoHealthAnalysis_", &target.image, &landscape.image),
            "     FRONT: HT found, " + scores + "     BACK:  HT found, " + scores);
  // A back without a target, and a front without one: the back is then
  // not analysed at all.
  image_record blank;
  init_image_record(&blank);
  alloc_image(&blank, 8, 1, 1700, 2200, 200, 200, 0, 0);
  // Paper level without ink, so there is no barcode to find.
  fill_image(&blank, 230);
  owned_image blank_owner(blank);
  EXPECT_EQ(run_kit("_DoHealthAnalysis_", &target.image, &blank), "     FRONT: HT found, " + scores +
                                                                      "     BACK:  HT not found ");
  EXPECT_EQ(run_kit("_DoHealthAnalysis_", &blank, &target.image), "     FRONT: HT not found      BACK:  HT not found ");
  // A 1-bit target is found but cannot be measured.
  image_record bitonal;
  init_image_record(&bitonal);
  // 128 lies between ink and paper, so the barcodes survive and the target is still found.
  ASSERT_EQ(threshold_to_bitonal(target.image, &bitonal, 128), 0);
  owned_image bitonal_owner(bitonal);
  EXPECT_EQ(run_kit("_DoHealthAnalysis_", &bitonal, nullptr),
            "     HT found, WARNING: Data INVALID because:  Binary image");
}

class HealthModuleStore : public ::testing::Test {
 protected:
  // Cleared before and after, so these tests neither see foreign keys nor leave their own behind.
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }
  // The attribute gets a clone, so it shares no rows with the image that the test frees itself. A
  // failed ASSERT leaves this helper but not the calling test.
  static void store(int32_t image_bag, const image_record& image) {
    image_record copy;
    init_image_record(&copy);
    ASSERT_EQ(clone_image(image, &copy), 0);
    ASSERT_EQ(put_image_attribute(image_bag, kImageKey, &copy), 0);
  }
  static int32_t read(int32_t bag, const char* key) {
    // The tests take -1 as "no such key", so it must differ from the values they store.
    int32_t value = -1;
    get_attribute_int(bag, key, kAttributeValue, &value);
    return value;
  }
};

TEST_F(HealthModuleStore, DuplexFrontCallAnalysesBothSidesAndBackCallNothing) {
  owned_image target(make_health_target(target_options{}));
  store(kFrontImageBag, target.image);
  store(kBackImageBag, target.image);
  put_attribute_int(kJobBag, "CHealth.Enable", kAttributeValue, 1);
  // Marks the front as the current side. This one call has to handle both sides.
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  ASSERT_EQ(CHealth::Rql_ProcessProc(kJobBag), 0);
  for (int32_t side : {kFrontSideBag, kBackSideBag}) {
    EXPECT_EQ(read(side, "CHealth.Analysis_Done.Bool"), 1);
    EXPECT_EQ(read(side, "CHealth.Rollers.Int"), 100);
  }
  // The done flag of the processing is kept with the image, the results with the side.
  EXPECT_EQ(read(kFrontImageBag, "CHealth.Processing_Done.Bool"), 1);
  EXPECT_EQ(read(kBackImageBag, "CHealth.Processing_Done.Bool"), 1);
  // The back call: the side is analysed already, nothing changes.
  put_attribute_int(kBackSideBag, "CHealth.Rollers.Int", kAttributeValue, 7);
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 0);
  ASSERT_EQ(CHealth::Rql_ProcessProc(kJobBag), 0);
  // 7 was put there as a mark; a second analysis would have replaced it with 100.
  EXPECT_EQ(read(kBackSideBag, "CHealth.Rollers.Int"), 7);
}

TEST_F(HealthModuleStore, BadImagesFailThroughTheModuleCodesAndStoreNothing) {
  owned_image target(make_health_target(target_options{}));
  struct bad_case {
    // row_bytes_cut is taken off bytes_per_row, which makes the row shorter than its 1700 pixels
    // need.
    int32_t x_dpi, width, row_bytes_cut;
    int32_t code;
  };
  // Each case spoils one property and expects that property's own code: -3 for the resolution, -4
  // for the width, -5 for the row length.
  for (const bad_case& c : {bad_case{0, 1700, 0, -3}, bad_case{200, 0, 0, -4}, bad_case{200, 1700, 4, -5}}) {
    // Shares its rows with target and must not be freed; just the fields of this copy are changed.
    image_record bad = target.image;
    bad.x_dpi = c.x_dpi;
    bad.width = c.width;
    bad.bytes_per_row -= c.row_bytes_cut;
    health_results r;
    CHealth::InitResults(&r);
    const health_settings s = default_health_settings();
    EXPECT_EQ(analyze_health_target_sides(0, s, bad, &r, s, bad, nullptr), c.code);
    // Both entry points have to refuse the image with the same code.
    EXPECT_EQ(analyze_health_target(s, bad, &r, 128, s.portrait_text), c.code);
  }
  // Through the module: the failure becomes the module code, and the side
  // keeps neither results nor its done flag.
  image_record bad;
  init_image_record(&bad);
  // A full clone this time, since the record goes into the store and must not share rows with
  // target.
  ASSERT_EQ(clone_image(target.image, &bad), 0);
  bad.x_dpi = 0;
  ASSERT_EQ(put_image_attribute(kFrontImageBag, kImageKey, &bad), 0);
  put_attribute_int(kJobBag, "CHealth.Enable", kAttributeValue, 1);
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  EXPECT_EQ(CHealth::Rql_ProcessProc(kJobBag), map_module_error(-3));
  // -1 means that the key is absent, so a failed side does not pass for one already analysed.
  EXPECT_EQ(read(kFrontSideBag, "CHealth.Analysis_Done.Bool"), -1);
  EXPECT_EQ(read(kFrontImageBag, "CHealth.Processing_Done.Bool"), -1);
}

}  // namespace
