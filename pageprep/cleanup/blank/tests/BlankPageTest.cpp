// Blank-page detection: the sensitivity table, the enable rule over a
// sequence of pages (its remembered values live for the process, and every
// test runs in a process of its own), the single-side cases, the
// bleed-through check on synthetic duplex pairs, the plane fits against a
// numpy reference, and the module entry with its stored verdicts.
#include "pageprep/BlankPages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/page_detect_results.h"

namespace {

struct Image {
  image_record r;
  Image(int32_t w, int32_t h, int32_t bits, uint8_t fill, int32_t dpi = 300) {
    init_image_record(&r);
    EXPECT_EQ(0, alloc_image(&r, bits, bits == 24 ? 3 : 1, w, h, dpi, dpi, 0, 0));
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
  void box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) set(x, y, v);
  }
};

page_quad upright(double x0, double y0, double x1, double y1) {
  page_quad q{};
  q.found = 1;
  q.tl = {x0, y0};
  q.tr = {x1, y0};
  q.bl = {x0, y1};
  q.br = {x1, y1};
  q.lms_tl = q.tl;
  q.lms_tr = q.tr;
  q.lms_bl = q.bl;
  q.lms_br = q.br;
  return q;
}

page_quad whole(const Image& i) { return upright(0, 0, i.r.width - 1, i.r.height - 1); }

// Word-like blocks on a text line, 30 pixels high: strokes of 2 to 3
// pixels at irregular distances, words of irregular widths, so that no
// shift of a line matches itself.
void text_line(Image& page, int32_t x0, int32_t x1, int32_t y, uint8_t ink, int32_t word = 120) {
  uint32_t seed = static_cast<uint32_t>(y * 7919 + x0);
  auto next = [&seed](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int32_t x = x0; x + word <= x1;) {
    const int32_t w = word / 2 + next(word / 2 + 1);
    for (int32_t k = x; k < x + w; k += 4 + next(4)) page.box(k, y + next(4), k + 1 + next(2), y + 30 - next(8), ink);
    x += w + 30 + next(20);
  }
}

int32_t judge(const blank_page_settings& s, Image& page, const page_quad& quad, int32_t* verdict) {
  const uint8_t median[3] = {40, 40, 40};
  image_record copy;
  init_image_record(&copy);
  EXPECT_EQ(0, clone_image(page.r, &copy));
  const int32_t r = test_side_blank(s, &copy, quad, 0, nullptr, median, verdict);
  free_image_record(&copy);
  return r;
}

// --- settings and the enable rule -------------------------------------------

TEST(BlankSettings, SensitivityScalesTheLimitsAndNeverGoesBelowZero) {
  struct row {
    int32_t sensitivity, edge, black, speck;
  };
  for (const row& c : {row{0, 200, 1558, 30}, row{64, 137, 1004, 24}, row{128, 75, 450, 18}, row{192, 53, 314, 12},
                       row{255, 30, 180, 6}}) {
    clear_attribute_store();
    put_attribute_int(kJobBag, "Nivra.Blank.Page.Content.Sensitivity", kAttributeValue, c.sensitivity);
    blank_page_settings s;
    ASSERT_EQ(0, CBlkPage::Rql_LoadSettings(kFrontImageBag, 1, &s));
    EXPECT_EQ(c.edge, s.edge_limit) << c.sensitivity;
    EXPECT_EQ(c.black, s.black_limit) << c.sensitivity;
    EXPECT_EQ(c.speck, s.speck_size) << c.sensitivity;
    EXPECT_EQ(6, s.bt_radius);
  }
  clear_attribute_store();
  put_attribute_int(kJobBag, "Nivra.Blank.Page.Content.Sensitivity", kAttributeValue, 255);
  put_attribute_double(kJobBag, "CBlkPage.Bt_Radius_Scaler.Double", kAttributeValue, -1.0);
  put_attribute_int(kJobBag, "CBlkPage.Scanner_Bkg_Detect.Bool", kAttributeValue, 1);
  put_attribute_int(kJobBag, "Nivra.Fill.Holes.Enable", kAttributeValue, 1);
  blank_page_settings s;
  ASSERT_EQ(0, CBlkPage::Rql_LoadSettings(kFrontImageBag, 0, &s));
  EXPECT_EQ(0, s.bt_radius);          // 6 - 127, floored
  EXPECT_EQ(0, s.scanner_bkg_detect);  // the scanner background is not black
  EXPECT_EQ(1, s.holes);
}

TEST(BlankEnableRule, RemembersSensitivityAndHoleFlagAcrossPages) {
  auto page = [](int32_t judged, int32_t hardware, int32_t sensitivity, int32_t deletion) {
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
    put_attribute_int(kJobBag, "Nivra.Blank.Page.Deletion.Enable", kAttributeValue, deletion);
    put_attribute_int(kJobBag, "CBlkPage.Blank_Page_Detection_Done.Bool", kAttributeValue, judged);
    put_attribute_int(kJobBag, "SystemConfig.NivraHardwareAvailable", kAttributeValue, hardware);
    put_attribute_int(kJobBag, "Nivra.Blank.Page.Content.Sensitivity", kAttributeValue, sensitivity);
    int32_t enabled = -1;
    EXPECT_EQ(0, CBlkPage::GetRqlEnableFromAttributeStore(0, &enabled));
    return enabled;
  };
  EXPECT_EQ(1, page(1, 0, 128, 1));  // first page: both values change from 999
  EXPECT_EQ(0, page(1, 0, 128, 1));  // same values: judged elsewhere
  EXPECT_EQ(1, page(0, 0, 128, 1));  // not judged
  EXPECT_EQ(1, page(1, 1, 128, 1));  // the hardware flag forces a run
  EXPECT_EQ(1, page(1, 0, 200, 1));  // a changed sensitivity
  EXPECT_EQ(0, page(1, 0, 200, 1));
  put_attribute_int(kFrontSideBag, "Nivra.Blank.Page.Is.Blank", kAttributeValue, 1);
  EXPECT_EQ(0, page(1, 0, 200, 0));  // deletion off: nothing, and both values reset
  int32_t blank = -1, judged = -1, detect_only = -1;
  get_attribute_int(kFrontSideBag, "Nivra.Blank.Page.Is.Blank", kAttributeValue, &blank);
  get_attribute_int(kFrontSideBag, "CBlkPage.Blank_Page_Detection_Done.Bool", kAttributeValue, &judged);
  get_attribute_int(kFrontSideBag, "Nivra.Blank.Page.Is.Detect.Only", kAttributeValue, &detect_only);
  EXPECT_EQ(0, blank);
  EXPECT_EQ(0, judged);
  EXPECT_EQ(0, detect_only);
  EXPECT_EQ(1, page(1, 0, 200, 1));  // after the reset the same values count as changed
}

// --- single-side test -----------------------------------------------------------

TEST(SingleSide, InputChecks) {
  blank_page_settings s;
  Image page(600, 800, 8, 240);
  int32_t verdict = -1;
  page_quad bad = whole(page);
  std::swap(bad.tl.x, bad.tr.x);
  EXPECT_EQ(kBlankBadQuad, judge(s, page, bad, &verdict));
  page_quad flat = whole(page);
  flat.bl.y = flat.tl.y;  // equal values are out of order too
  EXPECT_EQ(kBlankBadQuad, judge(s, page, flat, &verdict));
  page.r.x_dpi = 0;
  EXPECT_EQ(kBlankBadResolution, judge(s, page, whole(page), &verdict));
  page.r.x_dpi = 300;
  const int32_t w = page.r.width;
  page.r.width = 0;
  EXPECT_EQ(kBlankBadSize, judge(s, page, upright(0, 0, 10, 10), &verdict));
  page.r.width = w;
}

// A 1-bit row is counted byte by byte at each byte's middle pixel, up to
// three pixels beyond the row's last one; a mark in the last byte of a row
// in the last band of cells must be counted inside the grid (here the
// middle pixel falls into the cell after the image's last one).
TEST(SingleSide, BitonalCountsOfTheLastByteStayInsideTheGrid) {
  const struct {
    int32_t dpi, width, height, first_marked_row;
  } cases[] = {{75, 73, 40, 37}, {300, 297, 160, 150}};
  for (const auto& c : cases) {
    Image page(c.width, c.height, 1, 255, c.dpi);
    for (int32_t y = c.first_marked_row; y < c.height; ++y) page.set(c.width - 1, y, 0);
    blank_page_settings s;
    s.step_in = 0;
    int32_t verdict = -1;
    EXPECT_GE(test_bitonal_side_blank(&page.r, whole(page), s, 0, nullptr, &verdict), 0) << c.dpi;
    EXPECT_NE(verdict, -1) << c.dpi;
  }
}

struct side_case {
  const char* name;
  int32_t bits;
  void (*draw)(Image&);
  int32_t ignore_corners;
  int32_t expected;
};

class SingleSideCases : public ::testing::TestWithParam<side_case> {};

TEST_P(SingleSideCases, Verdict) {
  const side_case& c = GetParam();
  const uint8_t paper = c.bits == 1 ? 255 : 240;
  Image page(1200, 1600, c.bits, paper);
  c.draw(page);
  blank_page_settings s;
  s.ignore_corners = c.ignore_corners;
  int32_t verdict = -1;
  ASSERT_EQ(0, judge(s, page, whole(page), &verdict));
  EXPECT_EQ(c.expected, verdict) << c.name;
}

void nothing(Image&) {}
void one_text_line(Image& p) { text_line(p, 200, 1000, 800, 0); }
void specks(Image& p) {
  for (int32_t y = 100; y < 1500; y += 97)
    for (int32_t x = 100; x < 1100; x += 89) p.set(x, y, 0);
}
// Black paper with one line of white print: white is the content.
void black_page_white_line(Image& p) {
  p.box(0, 0, p.r.width - 1, p.r.height - 1, 0);
  text_line(p, 200, 1000, 800, 255);
}
void black_page(Image& p) { p.box(0, 0, p.r.width - 1, p.r.height - 1, 0); }
// 625 single black pixels spread over the central window: no window sees
// 450 of them and single pixels make no edges, but the central window
// holds more than the black limit.
void spread_dots(Image& p) {
  for (int32_t y = 600; y < 1000; y += 16)
    for (int32_t x = 400; x < 800; x += 16) p.set(x, y, 0);
}
// Content in one corner of the page area (the area starts 50 pixels in).
void corner_blob(Image& p) { text_line(p, 60, 300, 60, 0, 60); }
// Per row one black pixel at the end of a byte and one at the start of the
// byte after next: each pair of 1-pixel runs joins across the white byte
// into one run of the least length 2, an edge.
void pending_pairs(Image& p) {
  for (int32_t y = 700; y < 790; ++y) {
    p.set(607, y, 0);
    p.set(624, y, 0);
  }
}
void pending_singles(Image& p) {
  for (int32_t y = 700; y < 790; ++y) p.set(607, y, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleSideCases,
    ::testing::Values(side_case{"grey white page", 8, nothing, 0, 1},
                      side_case{"grey one text line", 8, one_text_line, 0, 0},
                      side_case{"colour one text line", 24, one_text_line, 0, 0},
                      side_case{"grey specks", 8, specks, 0, 1},
                      side_case{"1-bit white page", 1, nothing, 0, 1},
                      side_case{"1-bit one text line", 1, one_text_line, 0, 0},
                      side_case{"1-bit black page", 1, black_page, 0, 1},
                      side_case{"1-bit black page with white print", 1, black_page_white_line, 0, 0},
                      side_case{"1-bit central window", 1, spread_dots, 0, 0},
                      side_case{"grey corner content counted", 8, corner_blob, 0, 0},
                      side_case{"grey corner content ignored", 8, corner_blob, 1, 1},
                      side_case{"1-bit corner content ignored", 1, corner_blob, 1, 1},
                      side_case{"1-bit pending run joins", 1, pending_pairs, 0, 0},
                      side_case{"1-bit short runs alone", 1, pending_singles, 0, 1},
                      side_case{"grey pending run joins", 8, pending_pairs, 0, 0},
                      side_case{"grey short runs alone", 8, pending_singles, 0, 1}),
    [](const ::testing::TestParamInfo<side_case>& i) { return "case" + std::to_string(i.index); });

TEST(SingleSide, TooSmallAreaIsBlankAndTheGeometryAt300Dpi) {
  Image page(600, 800, 8, 240);
  text_line(page, 100, 500, 400, 0);
  blank_page_settings s;
  int32_t verdict = -1;
  ASSERT_EQ(0, judge(s, page, upright(300, 380, 340, 460), &verdict));
  EXPECT_EQ(1, verdict);
  const blank_page_area area = blank_area(page.r, whole(page), s.step_in);
  EXPECT_EQ(50, area.margin);
  EXPECT_EQ(50, area.top);
  EXPECT_EQ(749, area.bottom);
}

TEST(SingleSide, RoundHolesArePaintedOverWhenAsked) {
  Image page(1200, 1600, 8, 240);
  punch_hole_record holes[4] = {};
  for (int32_t i = 0; i < 4; ++i) {
    holes[i].type = 1;
    holes[i].cx = 150;
    holes[i].cy = 300 + 300 * i;
    holes[i].size = 70;
    page.box(holes[i].cx - 30, holes[i].cy - 30, holes[i].cx + 30, holes[i].cy + 30, 30);
  }
  const uint8_t median[3] = {30, 30, 30};
  for (int32_t fill : {0, 1}) {
    blank_page_settings s;
    s.holes = fill;
    image_record copy;
    init_image_record(&copy);
    ASSERT_EQ(0, clone_image(page.r, &copy));
    int32_t verdict = -1;
    ASSERT_EQ(0, test_side_blank(s, &copy, whole(page), 4, holes, median, &verdict));
    EXPECT_EQ(fill, verdict);
    free_image_record(&copy);
  }
}

// --- bleed-through ----------------------------------------------------------------

// A front of text lines, and backs: the front mirrored and faded toward the
// paper (show-through), optionally shifted and carrying its own line.
struct duplex_pair {
  Image front, back;
  duplex_pair(int32_t bits, double contrast, int32_t shift, bool own_line)
      : front(1000, 1400, bits, 235, 200), back(1000, 1400, bits, 235, 200) {
    for (int32_t y = 150; y < 1250; y += 70) text_line(front, 120, 880, y, 20);
    for (int32_t y = 0; y < 1400; ++y)
      for (int32_t x = 0; x < 1000; ++x) {
        const int32_t sx = 999 - x + shift, sy = y - shift;
        if (sx < 0 || sx >= 1000 || sy < 0 || sy >= 1400) continue;
        const int32_t f = front.get(sx, sy);
        back.set(x, y, static_cast<uint8_t>(235 - contrast * (235 - f)));
      }
    // Below the front's last line, where nothing shows through.
    if (own_line) text_line(back, 200, 800, 1290, 20);
  }
};

TEST(BleedThrough, ShowThroughIsBlankOwnPrintIsNot) {
  struct row {
    int32_t bits;
    double contrast;
    int32_t shift;
    bool own_line;
    int32_t back_verdict;
  };
  for (const row& c : {row{8, 0.4, 0, false, 1}, row{8, 0.4, 3, false, 1}, row{24, 0.35, 2, false, 1}, row{8, 0.35, 4, false, 1}, row{24, 0.4, 2, false, 1},
                       row{8, 0.4, 2, true, 0}, row{24, 0.4, 0, true, 0}}) {
    duplex_pair pair(c.bits, c.contrast, c.shift, c.own_line);
    blank_page_settings s;
    const uint8_t median[3] = {40, 40, 40};
    int32_t v1 = -1, v2 = -1;
    // Both sides carry content on their own.
    ASSERT_EQ(0, judge(s, pair.back, whole(pair.back), &v2));
    ASSERT_EQ(0, v2);
    ASSERT_EQ(0, check_bleed_through(s, pair.front.r, median, whole(pair.front), 0, nullptr, pair.back.r, median,
                                     whole(pair.back), 0, nullptr, &v1, &v2));
    EXPECT_EQ(0, v1);
    EXPECT_EQ(c.back_verdict, v2) << c.bits << " " << c.contrast << " " << c.shift << " " << c.own_line;
  }
}

TEST(BleedThrough, OneBitPairsAndMixedFormatsAreNotChecked) {
  const uint8_t median[3] = {40, 40, 40};
  blank_page_settings s;
  Image a(400, 400, 1, 255, 200), b(400, 400, 1, 255, 200), g(400, 400, 8, 255, 200), c(400, 400, 24, 255, 200);
  int32_t v1 = -1, v2 = -1;
  EXPECT_EQ(0, check_bleed_through(s, a.r, median, whole(a), 0, nullptr, b.r, median, whole(b), 0, nullptr, &v1, &v2));
  EXPECT_EQ(0, v1 + v2);
  v1 = v2 = -1;
  EXPECT_EQ(0, check_bleed_through(s, g.r, median, whole(g), 0, nullptr, c.r, median, whole(c), 0, nullptr, &v1, &v2));
  EXPECT_EQ(0, v1 + v2);
  page_quad bad = whole(g);
  bad.br.y = -1;
  EXPECT_EQ(kBlankBadQuad,
            check_bleed_through(s, g.r, median, whole(g), 0, nullptr, g.r, median, bad, 0, nullptr, &v1, &v2));
}

TEST(BleedThrough, EqualContentSumsMakeTheBackTheCandidate) {
  // The back is the front mirrored: equal sums, and everything on the back
  // is explained by the front, so the back (and only it) is blank.
  duplex_pair pair(8, 1.0, 0, false);
  blank_page_settings s;
  const uint8_t median[3] = {40, 40, 40};
  int32_t v1 = -1, v2 = -1;
  ASSERT_EQ(0, check_bleed_through(s, pair.front.r, median, whole(pair.front), 0, nullptr, pair.back.r, median,
                                   whole(pair.back), 0, nullptr, &v1, &v2));
  EXPECT_EQ(0, v1);
  EXPECT_EQ(1, v2);
}

TEST(BleedThrough, SourceEdgesThatMeetAreNotTrusted) {
  blank_page_settings s;
  bleed_transform t{};
  int32_t look = 0;
  page_quad source = upright(100, 10, 100.2, 500);  // both edges at x 100
  estimate_side_stretch(source, 600, upright(20, 10, 580, 500), 600, 150, s, &t, &look);
  EXPECT_EQ(1.0, t.k);
  EXPECT_EQ(0, t.xs0);
  EXPECT_EQ(599, t.xs1);
  EXPECT_EQ(599, t.xw1);
  EXPECT_EQ(0, t.offset);
  EXPECT_EQ((45 * 150) / 300, look);
  // Widths within the stretch factor are trusted, with the first distance.
  estimate_side_stretch(upright(20, 10, 580, 500), 600, upright(25, 10, 585, 500), 600, 150, s, &t, &look);
  EXPECT_EQ(1.0, t.k);
  EXPECT_EQ(25, t.xw0);
  EXPECT_EQ(5, t.offset);
  EXPECT_EQ((24 * 150) / 300, look);
}

TEST(BleedThrough, MirrorsQuadsAndHoles) {
  page_quad q = upright(10, 20, 90, 180), m{};
  q.tr.y = 22;
  mirror_quad(100, q, &m);
  EXPECT_EQ(9, m.tl.x);
  EXPECT_EQ(22, m.tl.y);
  EXPECT_EQ(89, m.tr.x);
  EXPECT_EQ(20, m.tr.y);
  punch_hole_record h{}, out{};
  h.x0 = 5;
  h.x1 = 15;
  h.cx = 10;
  h.cy = 40;
  mirror_hole_records(100, 1, &h, &out);
  EXPECT_EQ(94, out.x0);
  EXPECT_EQ(84, out.x1);
  EXPECT_EQ(89, out.cx);
  EXPECT_EQ(40, out.cy);
}

// --- side alignment -------------------------------------------------------------

TEST(PlaneFit, KnownPlaneWithThirtyPercentOutliersMatchesLeastSquares) {
  std::vector<int32_t> X, Y;
  std::vector<double> V;
  for (int32_t i = 0; i < 40; ++i) {
    const int32_t x = 10 * (i % 8) + 3, y = 15 * (i / 8) + 7;
    double v = 0.25 * x - 0.5 * y + 3 + ((i * 37) % 11 - 5) / 10.0;
    if (i % 10 == 1 || i % 10 == 4 || i % 10 == 7) v += 40 + i;
    X.push_back(x);
    Y.push_back(y);
    V.push_back(v);
  }
  std::vector<plane_sample> samples;
  for (int32_t i = 0; i < 40; ++i) samples.push_back({double(X[i]), double(Y[i]), V[i], 1});
  double a = 0, b = 0, c = 0;
  ASSERT_EQ(1, fit_best_plane_model(samples.data(), 40, 16, 2.0, &a, &b, &c));
  // numpy.linalg.lstsq over the 28 inliers (plane_fit_reference.py).
  EXPECT_NEAR(0.24941250932736364, a, 1e-9);
  EXPECT_NEAR(-0.50044546305179471, b, 1e-9);
  EXPECT_NEAR(3.0386257832024479, c, 1e-9);
  EXPECT_EQ(28, count_plane_records(1, samples.data(), 40));
}

TEST(PlaneFit, FewSamplesAndNoModelFallBack) {
  const int32_t X[10] = {1, 9, 4, 7, 2, 8, 3, 6, 5, 0}, Y[10] = {5, 2, 8, 1, 9, 3, 7, 0, 4, 6};
  const int32_t V[10] = {900, -700, 300, -1000, 50, 800, -400, 1000, -200, 600};
  double a = 7, b = 7, c = 0;
  int32_t first = -5, last = -5, usable = -1;
  ASSERT_EQ(0, fit_displacement_plane(X, Y, V, 2, 3, 2.0, &a, &b, &c, &first, &last, &usable));
  EXPECT_EQ(0, usable);
  EXPECT_EQ(0.0, a + b + c);
  c = 0;
  ASSERT_EQ(0, fit_displacement_plane(X, Y, V, 10, 4, 2.0, &a, &b, &c, &first, &last, &usable));
  EXPECT_EQ(1, usable);
  EXPECT_EQ(0.0, a);
  EXPECT_EQ(0.0, b);
  EXPECT_DOUBLE_EQ(135.0, c);  // the mean displacement
  const double m[9] = {2, 0, 1, 1, 3, 2, 1, 1, 1};
  EXPECT_DOUBLE_EQ(2 * 3 * 1 + 0 + 1 * 1 * 1 - 1 * 3 * 1 - 0 - 2 * 2 * 1, determinant_3x3(m));
}

TEST(SideAlignment, BlockGeometryAt300DpiAndEmptyMapsGiveTheIdentity) {
  blank_page_settings s;
  const block_geometry g = side_block_geometry(s, 75, 75, 2);
  EXPECT_EQ(6, g.least_dark);
  EXPECT_EQ(7, g.width / 2);
  EXPECT_EQ(37, g.height / 2);
  Image sm(200, 300, 8, 255, 75), wm(200, 300, 8, 255, 75);
  bleed_transform t{};
  t.xs1 = 399;
  t.k = 1;
  std::vector<int32_t> X(100), Y(100), DX(100), DY(100);
  int32_t matches = -1;
  ASSERT_EQ(0, match_side_blocks(sm.r, wm.r, s, &t, 2, 24, 4, 100, X.data(), Y.data(), DX.data(), DY.data(),
                                 &matches));
  EXPECT_EQ(0, matches);
  EXPECT_EQ(1.0, t.a);
  EXPECT_EQ(1.0, t.e);
  EXPECT_EQ(0.0, t.b + t.c + t.d + t.f);
}

TEST(SideAlignment, ShiftedContentIsFound) {
  // The candidate map is the source map moved 3 right and 1 down.
  Image sm(200, 300, 8, 255, 75), wm(200, 300, 8, 255, 75);
  for (int32_t y = 10; y < 290; y += 6)
    for (int32_t x = 10; x < 190; x += 4 + (y / 6) % 3) {
      sm.box(x, y, x + 1, y + 2, 0);
      wm.box(x + 3, y + 1, x + 4, y + 3, 0);
    }
  blank_page_settings s;
  bleed_transform t{};
  t.xs1 = 399;
  t.k = 1;
  std::vector<int32_t> X(400), Y(400), DX(400), DY(400);
  int32_t matches = 0;
  ASSERT_EQ(0, match_side_blocks(sm.r, wm.r, s, &t, 2, 24, 4, 400, X.data(), Y.data(), DX.data(), DY.data(),
                                 &matches));
  EXPECT_GT(matches, 10);
  // Displacements in half-size pixels, each plus 1.
  EXPECT_NEAR(7.0, t.c, 1e-6);
  EXPECT_NEAR(3.0, t.f, 1e-6);
  EXPECT_NEAR(1.0, t.a, 1e-9);
  EXPECT_NEAR(1.0, t.e, 1e-9);
}

// --- the module ------------------------------------------------------------------

class BlankModule : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
    put_attribute_int(kJobBag, "Nivra.Blank.Page.Deletion.Enable", kAttributeValue, 1);
  }
  void TearDown() override { clear_attribute_store(); }
  static void store(int32_t bag, const image_record& image) {
    image_record copy;
    init_image_record(&copy);
    ASSERT_EQ(0, clone_image(image, &copy));
    ASSERT_EQ(0, put_image_attribute(bag, kImageKey, &copy));
  }
  static int32_t read(int32_t bag, const char* key) {
    int32_t v = -7;
    get_attribute_int(bag, key, kAttributeValue, &v);
    return v;
  }
};

TEST_F(BlankModule, DuplexSheetIsJudgedInTheFrontCallAndTheImagesStay) {
  duplex_pair pair(8, 0.4, 2, false);
  store(kFrontImageBag, pair.front.r);
  store(kBackImageBag, pair.back.r);
  ASSERT_EQ(0, CBlkPage::Rql_ProcessProc(0));
  EXPECT_EQ(0, read(kFrontSideBag, "Nivra.Blank.Page.Is.Blank"));
  EXPECT_EQ(1, read(kBackSideBag, "Nivra.Blank.Page.Is.Blank"));
  EXPECT_EQ(1, read(kFrontImageBag, "CBlkPage.Processing_Done.Bool"));
  EXPECT_EQ(1, read(kBackImageBag, "CBlkPage.Processing_Done.Bool"));
  image_record back;
  init_image_record(&back);
  ASSERT_EQ(kAttributeFound, get_image_attribute(kBackImageBag, kImageKey, &back));
  EXPECT_EQ(0, std::memcmp(back.rows[700], pair.back.r.rows[700], 1000));
  // The call for the back changes nothing.
  put_attribute_int(kBackSideBag, "Nivra.Blank.Page.Is.Blank", kAttributeValue, 5);
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 0);
  ASSERT_EQ(0, CBlkPage::Rql_ProcessProc(0));
  EXPECT_EQ(5, read(kBackSideBag, "Nivra.Blank.Page.Is.Blank"));
}

TEST_F(BlankModule, SimplexPageGetsOnlyItsOwnVerdict) {
  Image page(800, 1000, 8, 240, 200);
  store(kFrontImageBag, page.r);
  ASSERT_EQ(0, CBlkPage::Rql_ProcessProc(0));
  EXPECT_EQ(1, read(kFrontSideBag, "Nivra.Blank.Page.Is.Blank"));
  EXPECT_EQ(-7, read(kBackSideBag, "Nivra.Blank.Page.Is.Blank"));
}

TEST_F(BlankModule, FailedDriverWritesNoVerdictNorDoneFlag) {
  duplex_pair pair(8, 0.4, 0, false);
  store(kFrontImageBag, pair.front.r);
  store(kBackImageBag, pair.back.r);
  // A stored page quad whose corners are out of order.
  page_detect_results detect{};
  ASSERT_EQ(0, load_page_detect_results(kBackSideBag, 0, &detect, pair.back.r));
  std::swap(detect.page.tl, detect.page.tr);
  ASSERT_EQ(0, save_page_detect_results(kBackSideBag, detect, 200, 200));
  EXPECT_LT(CBlkPage::Rql_ProcessProc(0), 0);
  EXPECT_EQ(-7, read(kFrontSideBag, "Nivra.Blank.Page.Is.Blank"));
  EXPECT_EQ(-7, read(kBackSideBag, "Nivra.Blank.Page.Is.Blank"));
  EXPECT_EQ(-7, read(kFrontImageBag, "CBlkPage.Processing_Done.Bool"));
  EXPECT_EQ(-7, read(kBackImageBag, "CBlkPage.Processing_Done.Bool"));
}

}  // namespace
