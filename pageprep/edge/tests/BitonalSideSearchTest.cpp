// The bitonal side search: run tables, row and column tracing, the
// rectangle fit, the deskewed box, and whole synthetic scans of a turned
// page on a black and on a white scanner background.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "pageprep/AdaptiveThreshold.h"
#include "pageprep/BitonalSideSearch.h"
#include "pageprep/BitonalStreaks.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"
#include "TestImages.h"

namespace {

using pageprep::testing::set_pixel_bit;

page_detect_settings default_settings() {
  page_detect_settings s{};
  s.bw_black_skip = 7;
  s.bw_white_skip = 2;
  s.offsets = {2, 2, 2, 2};
  s.max_edge_jump_mult = 10;
  s.step_black_bkg = 16;
  s.step_white_bkg = 4;
  s.medium_page_perimeter = 3000;
  s.large_page_perimeter = 4500;
  s.min_num_edge_neighbors_black_bkg = 10;
  s.min_num_edge_neighbors_white_bkg = 2;
  s.min_page_rect_support = 20;
  s.min_num_lms_edges = 75;
  s.lms_outside_margin = 2.0;
  s.passthrough_angle = 0.01;
  return s;
}

image_record bitonal(int32_t width, int32_t height, bool white) {
  image_record r;
  init_image_record(&r);
  EXPECT_EQ(alloc_image(&r, 1, 1, width, height, 300, 300, 0, 1), 0);
  const int64_t bytes = image_row_data_bytes(1, 1, width);
  for (int32_t y = 0; y < height; ++y) std::memset(r.rows[y], white ? 0xFF : 0x00, bytes);
  return r;
}

TEST(BitonalRunTables, FirstAndLastRunsOfTheWantedLength) {
  const bitonal::bitonal_run_tables& t = bitonal::bitonal_run_tables_for(7, 2);
  EXPECT_EQ(bitonal::run_start(t, 1, 0xFF, 0xF3), 255);
  EXPECT_EQ(bitonal::run_start(t, 1, 0xF3, 0xFF), 4);
  EXPECT_EQ(bitonal::run_start(t, 0, 0x01, 0xFC), 7);   // white pixels 7 .. 13
  EXPECT_EQ(bitonal::run_start(t, 0, 0x03, 0xF0), 255);  // only six white in a row
  EXPECT_EQ(bitonal::run_end(t, 1, 0xFF, 0xE7), 4);
  const bitonal::bitonal_run_tables& none = bitonal::bitonal_run_tables_for(0, 2);
  EXPECT_EQ(bitonal::run_start(none, 0, 0x12, 0x34), 0);
  EXPECT_EQ(bitonal::run_end(none, 0, 0x12, 0x34), 7);
  // Each pair keeps its own tables: the first pair reads as before.
  EXPECT_EQ(bitonal::run_start(t, 0, 0x12, 0x34), 255);
  EXPECT_EQ(&bitonal::bitonal_run_tables_for(7, 2), &t);
}

TEST(BitonalTracing, RowAndColumnEdges) {
  const page_detect_settings s = default_settings();
  const bitonal::bitonal_run_tables& tables = bitonal::bitonal_run_tables_for(7, 2);
  image_record row13 = bitonal(13, 4, true);
  row13.rows[1][1] = 0xE7;  // pixels 11 and 12 black, the pad bits count as background
  std::vector<int32_t> left(4, -1), right(4, -1);
  bitonal::trace_bitonal_row_edges(tables, s, row13, 255, nullptr, 1, left.data(), right.data());
  EXPECT_EQ(right[1], 12);
  bitonal::trace_bitonal_row_edges(tables, s, row13, 255, nullptr, 0, left.data(), right.data());
  EXPECT_EQ(left[0], -2);
  EXPECT_EQ(right[0], -1);

  image_record wide = bitonal(32, 4, true);
  wide.rows[2][1] = 0xF3;
  bitonal::trace_bitonal_row_edges(tables, s, wide, 255, nullptr, 2, left.data(), right.data());
  EXPECT_EQ(left[2], 12);

  image_record dark = bitonal(32, 4, false);
  dark.rows[0][0] = 0x9F;  // column 0 white, 1 and 2 black, a white run from 3
  dark.rows[0][1] = 0xFF;
  left.assign(4, -1);
  bitonal::trace_bitonal_row_edges(tables, s, dark, 0, nullptr, 0, left.data(), right.data());
  EXPECT_EQ(left[0], 1);

  image_record column = bitonal(8, 20, true);
  set_pixel_bit(column, 3, 10, false);
  std::vector<int32_t> top(8, -1), bottom(8, -1);
  bitonal::trace_bitonal_column_edges(s, column, 2, 255, 3, top.data(), bottom.data());
  EXPECT_EQ(top[3], -2);
  EXPECT_EQ(bottom[3], -2);
  set_pixel_bit(column, 3, 11, false);
  set_pixel_bit(column, 3, 15, false);
  set_pixel_bit(column, 3, 16, false);
  top.assign(8, -1);
  bitonal::trace_bitonal_column_edges(s, column, 2, 255, 3, top.data(), bottom.data());
  EXPECT_EQ(top[3], 10);
  EXPECT_EQ(bottom[3], 16);
  for (image_record* r : {&row13, &wide, &dark, &column}) free_image_record(r);
}

struct Lists {
  std::vector<fit_point> side[4];
  page_edge_state edges{};
  void bind() {
    edge_point_list* l[4] = {&edges.left, &edges.right, &edges.top, &edges.bottom};
    for (int k = 0; k < 4; ++k) {
      l[k]->count = static_cast<int32_t>(side[k].size());
      l[k]->points = side[k].data();
    }
  }
};

Lists rectangle_points(double a, int32_t per_side, int32_t tag) {
  Lists out;
  for (int32_t i = 0; i < per_side; ++i) {
    const double t = 100.0 + i * 40.0;
    out.side[0].push_back({50.0 - a * t, t, tag});
    out.side[1].push_back({950.0 - a * t, t, tag});
    out.side[2].push_back({t, a * t + 30.0, tag});
    out.side[3].push_back({t, a * t + 1230.0, tag});
  }
  out.bind();
  return out;
}

TEST(RectangleFit, ExactRectangleOutlierAndTooFewPoints) {
  Lists exact = rectangle_points(0.01, 5, 11);
  rect_fit r{};
  EXPECT_EQ(bitonal::fit_page_rect(20, 11, &exact.edges, &r), 100);
  EXPECT_NEAR(r.slope, 0.01, 1e-12);
  EXPECT_NEAR(r.left, 50.0, 1e-9);
  EXPECT_NEAR(r.bottom, 1230.0, 1e-9);

  Lists outlier = rectangle_points(0.0, 50, 11);
  outlier.side[0][20].x += 30.0;
  rect_fit o{};
  EXPECT_GT(bitonal::fit_page_rect(20, 11, &outlier.edges, &o), 0);
  EXPECT_EQ(outlier.side[0][20].tag, 12);
  EXPECT_NEAR(o.left, 50.0, 1e-9);
  EXPECT_NEAR(o.slope, 0.0, 1e-12);

  Lists few = rectangle_points(0.0, 5, 11);
  few.side[3].pop_back();
  few.bind();
  rect_fit f{};
  EXPECT_EQ(bitonal::fit_page_rect(20, 11, &few.edges, &f), 0);
  EXPECT_EQ(f.support, 0);
  EXPECT_EQ(f.left, -100000.0);
  EXPECT_EQ(f.right, 100000.0);

  page_quad q{};
  bitonal::rect_fit_corners(r, &q);
  EXPECT_NEAR(q.lms_tl.y, 0.01 * q.lms_tl.x + 30.0, 1e-9);
  EXPECT_NEAR(q.lms_br.x, 950.0 - 0.01 * q.lms_br.y, 1e-9);
}

TEST(DeskewedBox, WholePixelSpansAndSnapping) {
  struct Case {
    double angle;
    double x0, x1;
    int32_t width;
    double angle_after;
  };
  for (const Case c : {Case{0.0, 100.0, 899.2, 800, 0.0}, Case{0.0, 0.0, 999.0, 1000, 0.0},
                       Case{0.005, 100.0, 899.0, 806, 0.0}}) {
    Lists l;
    l.side[0] = {{c.x0, 10.0, 11}, {c.x1, 500.0, 11}};
    l.bind();
    page_skew_result skew{};
    skew.angle = c.angle;
    page_quad q{};
    bitonal::deskewed_bounds_and_corners(0.01, 1000, 1000, l.edges, nullptr, &skew, &q);
    EXPECT_EQ(skew.rot_width, c.width) << c.x1;
    EXPECT_EQ(skew.angle, c.angle_after);
  }
  Lists none;
  none.bind();
  page_skew_result skew{};
  page_quad q{};
  bitonal::deskewed_bounds_and_corners(0.01, 640, 480, none.edges, nullptr, &skew, &q);
  EXPECT_EQ(skew.rot_width, 640);
  EXPECT_EQ(skew.rot_height, 480);
  EXPECT_NEAR(q.br.x, 639.0, 1e-9);
  EXPECT_NEAR(q.br.y, 479.0, 1e-9);

  // The whole image asked for (its corners as general points) with edge
  // points that a stretch carried beyond it: the box stays the image.
  Lists beyond;
  beyond.side[3] = {{300.0, 497.9, 11}, {-12.0, 200.0, 11}, {659.0, 100.0, 11}};
  beyond.bind();
  bitonal::add_general_point(&beyond.edges, 0.0, 0.0);
  bitonal::add_general_point(&beyond.edges, 639.0, 479.0);
  page_skew_result whole{};
  bitonal::deskewed_bounds_and_corners(0.01, 640, 480, beyond.edges, nullptr, &whole, &q);
  EXPECT_EQ(whole.rot_width, 640);
  EXPECT_EQ(whole.rot_height, 480);
  EXPECT_EQ(whole.shift_x, 0.0);
  EXPECT_EQ(whole.shift_y, 0.0);
}

TEST(GeneralPoints, AFullListDropsFurtherPoints) {
  page_edge_state edges{};
  for (int i = 0; i < kGeneralPointCapacity + 5; ++i) bitonal::add_general_point(&edges, i, 2.0 * i);
  EXPECT_EQ(edges.general_count, kGeneralPointCapacity);
  EXPECT_EQ(edges.general_points[kGeneralPointCapacity - 1].x, kGeneralPointCapacity - 1.0);
  EXPECT_EQ(edges.general_points[0].tag, 2);
  edges.general_count = -3;  // a stored count out of range adds nothing
  bitonal::add_general_point(&edges, 1.0, 1.0);
  EXPECT_EQ(edges.general_count, -3);
}

// A page of pw x ph turned by `degrees` about the image centre.
image_record turned_page(int32_t w, int32_t h, int32_t pw, int32_t ph, double degrees, bool black_background,
                         quad_point corners[4]) {
  image_record r = bitonal(w, h, !black_background);
  const double t = degrees * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
  const double cx = w / 2.0, cy = h / 2.0;
  const double px[4] = {-pw / 2.0, pw / 2.0, -pw / 2.0, pw / 2.0}, py[4] = {-ph / 2.0, -ph / 2.0, ph / 2.0, ph / 2.0};
  for (int k = 0; k < 4; ++k) corners[k] = {cx + px[k] * c - py[k] * s, cy + px[k] * s + py[k] * c};
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double u = dx * c + dy * s, v = -dx * s + dy * c;
      if (std::fabs(u) <= pw / 2.0 && std::fabs(v) <= ph / 2.0) set_pixel_bit(r, x, y, black_background);
    }
  }
  return r;
}

class TurnedPageTest : public ::testing::TestWithParam<std::tuple<double, bool>> {};

TEST_P(TurnedPageTest, AngleAndCornersOfTheTurnedPage) {
  const auto [degrees, black] = GetParam();
  quad_point truth[4];
  image_record image = turned_page(1300, 1700, 1000, 1400, degrees, black, truth);
  page_detect_settings s = default_settings();
  page_skew_result skew{};
  page_quad quad{};
  page_edge_state edges{};
  init_page_edge_lists(&edges);
  ASSERT_EQ(bitonal::find_page_sides_bitonal(image, s, black ? 0 : 255, &skew, &quad, &edges), 0);
  EXPECT_EQ(quad.found, 1);
  EXPECT_NEAR(skew.angle, degrees, 0.03);
  EXPECT_GT(skew.confidence, 50);
  const quad_point got[4] = {quad.lms_tl, quad.lms_tr, quad.lms_bl, quad.lms_br};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(got[k].x, truth[k].x, 2.0) << k;
    EXPECT_NEAR(got[k].y, truth[k].y, 2.0) << k;
  }
  EXPECT_NEAR(skew.rot_width, 1000, 3);
  EXPECT_NEAR(skew.rot_height, 1400, 3);
  free_page_edge_lists(&edges);
  free_image_record(&image);
}

INSTANTIATE_TEST_SUITE_P(Angles, TurnedPageTest,
                         ::testing::Combine(::testing::Values(-2.5, -0.7, 0.4, 1.5, 3.0), ::testing::Bool()));

TEST(TurnedPage, BlankPageFindsNothing) {
  image_record blank = bitonal(400, 300, true);
  page_skew_result skew{};
  page_quad quad{};
  page_edge_state edges{};
  ASSERT_EQ(bitonal::find_page_sides_bitonal(blank, default_settings(), 255, &skew, &quad, &edges), 0);
  EXPECT_EQ(quad.found, 0);
  EXPECT_EQ(skew.max_index, -1);
  EXPECT_EQ(skew.angle, 0.0);
  EXPECT_EQ(skew.rot_width, 400);
  EXPECT_EQ(skew.rot_height, 300);
  free_page_edge_lists(&edges);
  free_image_record(&blank);
}

}  // namespace

namespace {

// A white 1-bit page, 200 dpi, with black lines drawn down column x over
// the rows [from, to).
struct StreakPage {
  pageprep::testing::TestImage image{1, 1, 700, 1000, 0, 0, 200, 200};
  StreakPage() {
    for (int32_t y = 0; y < 1000; ++y) {
      for (int32_t x = 0; x < 700; ++x) pageprep::testing::set_pixel_bit(image.record(), x, y, true);
    }
  }
  void line(int32_t x, int32_t from, int32_t to) {
    for (int32_t y = from; y < to; ++y) pageprep::testing::set_pixel_bit(image.record(), x, y, false);
  }
  // Column x over [from, to) in runs: `on` pixels of `colour` (true white),
  // then `off` pixels of the other colour.
  void dashes(int32_t x, int32_t from, int32_t to, int32_t on, int32_t off, bool colour) {
    for (int32_t y = from; y < to; ++y) {
      pageprep::testing::set_pixel_bit(image.record(), x, y, ((y - from) % (on + off) < on) == colour);
    }
  }
};

// The dash-and-gap pass alone (pass flags 2) and both passes (3).
struct DashGapCase {
  const char* name;
  void (*draw)(StreakPage&);
  int32_t flags;
  int32_t capacity;
  std::vector<streak_entry> expected;
};

void PrintTo(const DashGapCase& c, std::ostream* os) { *os << c.name; }

class DashGapStreaks : public ::testing::TestWithParam<DashGapCase> {};

TEST_P(DashGapStreaks, BrokenLinesAreFound) {
  const DashGapCase& c = GetParam();
  StreakPage page;
  c.draw(page);
  streak_entry entries[100];
  int32_t count = -1;
  ASSERT_EQ(find_streak_candidates(page.image.record(), c.flags, 10, c.capacity, entries, &count), 0);
  ASSERT_EQ(count, static_cast<int32_t>(c.expected.size()));
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(entries[i].position, c.expected[i].position) << i;
    EXPECT_EQ(entries[i].type, c.expected[i].type) << i;
    EXPECT_EQ(entries[i].score, c.expected[i].score) << i;
  }
}

// The columns the word masks pass over hold no entry: on speckled pages
// with dashed lines and light lines in bands, the dash-and-gap pass over
// the candidate columns lists what it lists over every column.
TEST(BitonalStreaks, CandidateColumnsLoseNoEntry) {
  for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
    StreakPage page;
    page.image.fill_random(seed, 97);
    for (int32_t k = 0; k < 6; ++k) {
      const int32_t x = 20 + static_cast<int32_t>((seed * 97 + k * 113) % 660);
      if (k % 2 == 0) {
        page.dashes(x, 0, 1000, 6 + k, 5 + k, false);
      } else {
        for (int32_t b = x - 2; b <= x + 2; ++b) page.line(b, 0, 1000);
        page.dashes(x, 0, 1000, 9 + k, 2, true);
      }
    }
    const streak_run_columns runs = find_streak_run_columns(page.image.record());
    streak_entry all[100], filtered[100];
    int32_t all_count = 0, filtered_count = 0;
    find_dash_gap_streaks(page.image.record(), nullptr, 100, all, &all_count);
    find_dash_gap_streaks(page.image.record(), runs.dash_gap.data(), 100, filtered, &filtered_count);
    EXPECT_GE(all_count, 3) << seed;
    ASSERT_EQ(filtered_count, all_count) << seed;
    for (int32_t i = 0; i < all_count; ++i) {
      EXPECT_EQ(filtered[i].position, all[i].position) << seed;
      EXPECT_EQ(filtered[i].type, all[i].type) << seed;
      EXPECT_EQ(filtered[i].score, all[i].score) << seed;
    }
  }
}

// A black band five pixels wide (columns 398 .. 402) whose middle column is
// light in runs of 20 broken by 2 dark pixels.
void light_line_in_dark_band(StreakPage& p) {
  for (int32_t x = 398; x <= 402; ++x) p.line(x, 0, 1000);
  p.dashes(400, 0, 1000, 20, 2, true);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DashGapStreaks,
    ::testing::Values(
        // Dashes of 12 pixels with gaps of 12 down the whole page: every
        // segment holds 10 or more pixels of thin dashes.
        DashGapCase{"DashedLine", [](StreakPage& p) { p.dashes(200, 0, 1000, 12, 12, false); }, 2, 100,
                    {{200, 3, 28}}},
        DashGapCase{"LightLineInDarkBand", light_line_in_dark_band, 2, 100, {{400, 0, 28}}},
        // Both passes: the dark pairs either side of the light column are
        // 2-pixel lines, and the light column's type-0 entry merges into the
        // type-1 entry beside it.
        DashGapCase{"LightLineBesideLines", light_line_in_dark_band, 3, 100,
                    {{398, 1, 28}, {399, 1, 28}, {401, 1, 28}, {402, 1, 28}}},
        // Dashes only in the top seventh, and dashes longer than a quarter
        // inch (50 pixels at 200 dpi): no dashed line.
        DashGapCase{"DashesInOneSegment", [](StreakPage& p) { p.dashes(200, 0, 140, 12, 12, false); }, 2, 100, {}},
        DashGapCase{"LongDashes", [](StreakPage& p) { p.dashes(200, 0, 1000, 60, 12, false); }, 2, 100, {}},
        // A solid dark band holds no light gap.
        DashGapCase{"SolidBand", [](StreakPage& p) { for (int32_t x = 398; x <= 402; ++x) p.line(x, 0, 1000); }, 2,
                    100, {}},
        // Six dashed lines and room for four: the first four are kept.
        DashGapCase{"FullList",
                    [](StreakPage& p) {
                      for (int32_t x = 100; x <= 600; x += 100) p.dashes(x, 0, 1000, 12, 12, false);
                    },
                    2, 4, {{100, 3, 28}, {200, 3, 28}, {300, 3, 28}, {400, 3, 28}}}),
    [](const ::testing::TestParamInfo<DashGapCase>& info) { return std::string(info.param.name); });

TEST(BitonalStreaks, AThinLineDownThePageIsOneStreak) {
  StreakPage page;
  page.line(500, 0, 1000);
  streak_entry entries[100];
  int32_t count = 0;
  ASSERT_EQ(find_streak_candidates(page.image.record(), 3, 10, 100, entries, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(entries[0].position, 500);
  EXPECT_EQ(entries[0].type, 1);
  EXPECT_EQ(entries[0].score, 28);

  StreakPage margins;  // only in the top and bottom quarter inch
  margins.line(300, 0, 50);
  margins.line(300, 950, 1000);
  ASSERT_EQ(find_streak_candidates(margins.image.record(), 3, 10, 100, entries, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST(BitonalStreaks, NeighboursMergeAndEdgesBetweenColoursAreDropped) {
  streak_entry e[3] = {{40, 0, 20}, {41, 2, 20}, {90, 1, 28}};
  int32_t count = 3;
  merge_streak_entries(e, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(e[0].position, 40);
  EXPECT_EQ(e[0].type, 0);
  streak_entry f[2] = {{40, 0, 20}, {41, 1, 10}};
  count = 2;
  merge_streak_entries(f, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(f[0].type, 1);

  // A dark line between a dark and a light area is an edge, not a streak.
  StreakPage page;
  page.line(300, 0, 1000);
  pageprep::testing::TestImage gray(8, 1, 700, 1000, 0, 0, 200, 200);
  for (const bool split : {false, true}) {
    for (int32_t y = 0; y < 1000; ++y) {
      for (int32_t x = 0; x < 700; ++x) gray.record().rows[y][x] = (split && x < 300) ? 60 : 220;
    }
    streak_entry line[1] = {{300, 1, 28}};
    count = 1;
    drop_edge_streaks(gray.record(), page.image.record(), 16, 10, line, &count);
    EXPECT_EQ(count, split ? 0 : 1) << split;
  }
}

}  // namespace

namespace {

// One line of a binarized side, '#' black and '.' white, as a row and as a
// column; the traced edge and the way inward; where the step lands.
struct RimCase {
  const char* name;
  const char* line;
  int32_t edge;
  int32_t direction;
  int32_t expected;
};

void PrintTo(const RimCase& c, std::ostream* os) { *os << c.name; }

class RimStep : public ::testing::TestWithParam<RimCase> {};

TEST_P(RimStep, CrossesTheRimOntoWhitePaperOnly) {
  const RimCase& c = GetParam();
  const int32_t n = static_cast<int32_t>(std::strlen(c.line));
  image_record row = bitonal(n, 3, true), column = bitonal(3, n, true);
  for (int32_t k = 0; k < n; ++k) {
    if (c.line[k] != '#') continue;
    set_pixel_bit(row, k, 1, false);
    set_pixel_bit(column, 1, k, false);
  }
  const int32_t reach = bitonal::kBinarizedRimReach;
  EXPECT_EQ(bitonal::step_across_rim(row, true, 1, c.edge, c.direction, reach), c.expected) << "row";
  EXPECT_EQ(bitonal::step_across_rim(column, false, 1, c.edge, c.direction, reach), c.expected) << "column";
  free_image_record(&row);
  free_image_record(&column);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RimStep,
    ::testing::Values(RimCase{"Rim1", "..#.........", 2, 1, 3}, RimCase{"Rim2", "..##........", 2, 1, 4},
                      RimCase{"RimAtTheLimit", "..###.......", 2, 1, 5},
                      RimCase{"RimPastTheLimit", "..####......", 2, 1, 2},
                      RimCase{"DarkPageBorder", "..##########", 2, 1, 2},
                      RimCase{"ContentBehindTheRim", "..###.#.....", 2, 1, 2},
                      RimCase{"ContentAtTheEdgeOfTheReach", "..###..#....", 2, 1, 2},
                      RimCase{"ContentPastTheReach", "..###...#...", 2, 1, 5},
                      RimCase{"NoPaperBeforeTheEnd", ".......###..", 7, 1, 7},
                      RimCase{"RightRim", ".......###..", 9, -1, 6},
                      RimCase{"RightRimPastTheLimit", "......####..", 9, -1, 9},
                      RimCase{"BottomContentBehind", "....#.###...", 8, -1, 8},
                      RimCase{"EdgeOnWhite", "............", 2, 1, 2}),
    [](const ::testing::TestParamInfo<RimCase>& info) { return std::string(info.param.name); });

// A bright sheet on a flat dark backing, binarized as the search binarizes
// a gray page: every traced edge of a row or column through the sheet lies
// on the rim, and steps onto the sheet's first or last pixel.
TEST(RimStep, TheBinarizedSheetEdgeStepsOntoTheSheet) {
  constexpr int32_t W = 120, H = 90, left = 30, right = 89, top = 20, bottom = 69;
  image_record gray;
  init_image_record(&gray);
  ASSERT_EQ(alloc_image(&gray, 8, 1, W, H, 300, 300, 0, 1), 0);
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) gray.rows[y][x] = x >= left && x <= right && y >= top && y <= bottom ? 236 : 24;
  }
  image_record bw = bitonal(W, H, true);
  ASSERT_EQ(dither_threshold_to_bitonal(gray, &bw, nullptr, 100, 0, 192), 0);
  page_detect_settings s = default_settings();
  const bitonal::bitonal_run_tables& tables = bitonal::bitonal_run_tables_for(s.bw_black_skip, s.bw_white_skip);
  std::vector<int32_t> l(H, -1), r(H, -1), t(W, -1), b(W, -1);
  const int32_t reach = bitonal::kBinarizedRimReach;
  for (int32_t y = top + 4; y <= bottom - 4; ++y) {
    bitonal::trace_bitonal_row_edges(tables, s, bw, 255, nullptr, y, l.data(), r.data());
    ASSERT_GE(l[y], left - reach) << y;
    ASSERT_LT(l[y], left) << y;
    EXPECT_EQ(bitonal::step_across_rim(bw, true, y, l[y], 1, reach), left) << y;
    EXPECT_EQ(bitonal::step_across_rim(bw, true, y, r[y], -1, reach), right) << y;
  }
  for (int32_t x = left + 4; x <= right - 4; ++x) {
    bitonal::trace_bitonal_column_edges(s, bw, s.bw_white_skip, 255, x, t.data(), b.data());
    ASSERT_LT(t[x], top) << x;
    EXPECT_EQ(bitonal::step_across_rim(bw, false, x, t[x], 1, reach), top) << x;
    EXPECT_EQ(bitonal::step_across_rim(bw, false, x, b[x], -1, reach), bottom) << x;
  }
  free_image_record(&bw);
  free_image_record(&gray);
}

}  // namespace
