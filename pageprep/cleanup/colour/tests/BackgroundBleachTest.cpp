// Background bleach: the aggressiveness table, the bleach choice keys, the
// enable rule, near white, the absorption stages, merging, snapping and
// whole pages on tinted, textured paper with print and a picture.
#include "pageprep/BackgroundBleach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pageprep/ColourPageQuad.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"

namespace {

// Starts each store test from an empty attribute store with only the front side marked current,
// and empties it again afterwards. The tests on this fixture write keys to the job bag and check
// what CBleach reads from them. The other tests bypass the store: they pass plain values,
// hand-made clusters or small pages, with the settings of defaults(), straight to is_near_white,
// absorb_near_background_clusters or bleach_page.
struct BleachStore : ::testing::Test {
  void SetUp() override {
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  }
  void TearDown() override { clear_attribute_store(); }
};

// The middle row fits a straight line between the ends: at 128 the brightness tolerance is 20 + 60
// x 128 / 255 = 50.1, expected as 50, and the share falls to 25 - 20 x 128 / 255 = 14.96, expected
// as 15. defaults() uses these same five middle values.
TEST_F(BleachStore, AggressivenessTable) {
  const struct {
    int32_t a, dist, share, b, d, c;
  } cases[] = {{255, 4, 5, 80, 55, 45}, {0, 0, 25, 20, 5, 5}, {128, 2, 15, 50, 30, 25}};
  for (const auto& c : cases) {
    put_attribute_int(kJobBag, "Color.BackgroundBleach.Aggressiveness", kAttributeValue, c.a);
    bleach_settings s{};
    ASSERT_EQ(CBleach::Rql_LoadSettings(kFrontImageBag, &s, 1), 0);
    EXPECT_EQ(s.cluster_distance, c.dist) << c.a;
    EXPECT_EQ(s.background_share, c.share) << c.a;
    EXPECT_EQ(s.brightness_tolerance, c.b) << c.a;
    EXPECT_EQ(s.darkness_tolerance, c.d) << c.a;
    EXPECT_EQ(s.channel_tolerance, c.c) << c.a;
  }
}

TEST_F(BleachStore, ChoiceOnlyUnderTheKeyWithTheLeadingSpace) {
  put_attribute_int(kJobBag, "Color.BackgroundBleach.Choice", kAttributeValue, 3);
  bleach_settings s{};
  ASSERT_EQ(CBleach::Rql_LoadSettings(kFrontImageBag, &s, 1), 0);
  EXPECT_EQ(s.fixed_snap, 0);
  put_attribute_int(kJobBag, " Color.BackgroundBleach.Choice", kAttributeValue, 3);
  // The snap thresholds go through the byte lookup: a value stored under
  // the ".Int" key itself is not seen, one stored as a byte is.
  put_attribute_int(kJobBag, "CBleach.Snap_White_White_Thr.Int", kAttributeValue, 200);
  put_attribute_int(kJobBag, "CBleach.Snap_White_Light_Gray_Thr.Byte", kAttributeValue, 150);
  ASSERT_EQ(CBleach::Rql_LoadSettings(kFrontImageBag, &s, 1), 0);
  EXPECT_EQ(s.fixed_snap, 1);
  EXPECT_EQ(s.snap_red, 0);
  EXPECT_EQ(s.snap_grey, 0);
  EXPECT_EQ(s.white_threshold, 224);
  EXPECT_EQ(s.light_grey_threshold, 150);
}

// With hardware and switching both 1, format 1 follows the prefetch flag and format 2 stays off
// even with prefetch at 1. With hardware at 0, formats 1 and 2 are on and format 3 is off.
TEST_F(BleachStore, EnableRule) {
  const struct {
    int32_t output, hardware, switching, prefetch, enabled;
  } cases[] = {{3, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, {1, 1, 1, 0, 0}, {1, 1, 1, 1, 1}, {2, 1, 1, 1, 0}, {2, 0, 1, 0, 1}};
  for (const auto& c : cases) {
    // The fixture is set up once for the whole loop, so each row resets the store itself; keys of
    // the row before would otherwise remain.
    SetUp();
    put_attribute_int(kJobBag, "Color.BackgroundBleach.Enable", kAttributeValue, 1);
    put_attribute_int(kJobBag, "output_image_color_format", kAttributeValue, c.output);
    put_attribute_int(kJobBag, "SystemConfig.NivraHardwareAvailable", kAttributeValue, c.hardware);
    put_attribute_int(kJobBag, "QvxScsi.Color.Bitonal.Switching.Capable", kAttributeValue, c.switching);
    put_attribute_int(kJobBag, "Prefetch.Active", kAttributeValue, c.prefetch);
    // Starts at neither answer, so a call that returns 0 without writing the flag fails the check.
    int32_t enabled = -1;
    ASSERT_EQ(CBleach::GetRqlEnableFromAttributeStore(kJobBag, &enabled), 0);
    EXPECT_EQ(enabled, c.enabled) << c.output << c.hardware << c.switching << c.prefetch;
  }
}

// The first colour passes with every level below 224 and a spread of exactly 16, the channel
// difference given; the second spreads by 60 and fails. The last is refused although its spread of
// 10 is far inside the 100 given.
TEST(BackgroundBleach, NearWhite) {
  EXPECT_EQ(is_near_white(207, 215, 223, 224, 164, 16), 1);
  EXPECT_EQ(is_near_white(180, 240, 240, 224, 164, 16), 0);
  EXPECT_EQ(is_near_white(170, 170, 170, 160, 164, 16), 1);
  EXPECT_EQ(is_near_white(220, 230, 230, 224, 164, 100), 0);
}

// Cluster 0 is the background, already flagged, with 1000 pixels; cluster 1 is the unflagged
// candidate. counts and total are kept in step with the counts inside the clusters.
bleach_state two_clusters(double bg, double other, int32_t other_count) {
  bleach_state st{};
  st.clusters[0] = {bg, bg, bg, 1000};
  st.counts[0] = 1000;
  st.flags[0] = 1;
  st.clusters[1] = {other, other, other, other_count};
  st.counts[1] = other_count;
  st.total = 1000 + other_count;
  return st;
}

bleach_settings defaults() {
  bleach_settings s{};
  s.cluster_distance = 2;
  s.background_share = 15;
  s.brightness_tolerance = 50;
  s.darkness_tolerance = 30;
  s.channel_tolerance = 25;
  s.white_threshold = 224;
  s.light_grey_threshold = 164;
  s.channel_difference = 16;
  s.co_occurrence_threshold = 50;
  s.snap_red = s.snap_green = s.snap_blue = s.snap_grey = 255;
  return s;
}

// 250 is 20 above 230, within the brightness tolerance of 50, so only the count decides: 400 is
// under half of 1000, 600 is not. 160 lies 40 below 200 and 130 lies 70 below, so only 160 stays
// above the bound of -60.
TEST(BackgroundBleach, AbsorptionStages) {
  const struct {
    double bg, other;
    int32_t count;
    bool absorbed;
  } cases[] = {{230, 250, 400, true},   // stage 1: 20 < B
               {230, 250, 600, false},  // not less than half the background
               {200, 160, 100, true},   // stage 2: -60 < -40, equal differences
               {200, 130, 100, false}};
  for (const auto& c : cases) {
    bleach_state st = two_clusters(c.bg, c.other, c.count);
    absorb_near_background_clusters(defaults(), &st);
    EXPECT_EQ(st.flags[1] == 1, c.absorbed) << c.other;
    if (c.absorbed) {
      EXPECT_EQ(st.clusters[1].level1, c.bg);
    }
  }
  // Stage 2 needs the channel differences to agree within C / 4.
  bleach_state st = two_clusters(200, 160, 100);
  // C is 25, so the differences may part by about 6. They are now -40, -40 and -50, 10 apart, with
  // all else as in the absorbed case above.
  st.clusters[1].level2 = 150;
  absorb_near_background_clusters(defaults(), &st);
  EXPECT_EQ(st.flags[1], 0);
}

struct Page {
  image_record r;
  Page(int32_t w, int32_t h, int32_t samples = 3) {
    init_image_record(&r);
    alloc_image(&r, samples * 8, samples, w, h, 300, 300, 0, 1);
  }
  ~Page() { free_image_record(&r); }
  uint8_t* at(int32_t x, int32_t y) { return r.rows[y] + size_t(x) * r.samples_per_pixel; }
  page_quad quad() const { return whole_page_quad(r.width, r.height); }
};

// A pale textured paper (tint plus noise of a few levels), dark text and a
// saturated picture; the figures: every paper pixel ends at one colour, and
// print and picture pixels are unchanged.
TEST(BackgroundBleach, TintedPaperBecomesOneColour) {
  const struct {
    uint8_t tint[3];
    int32_t snap;
    bool white;
  } cases[] = {{{200, 215, 235}, 0, false}, {{205, 230, 215}, 1, true}, {{210, 222, 232}, 1, true}};
  for (const auto& c : cases) {
    Page page(400, 300);
    // The fixed seed repeats the noise from run to run. Levels stay within 196 to 239, so the cast
    // below cannot wrap.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-4, 4);
    std::vector<uint8_t> kind(400 * 300, 0);  // 0 paper, 1 print, 2 picture
    for (int32_t y = 0; y < 300; ++y)
      for (int32_t x = 0; x < 400; ++x) {
        uint8_t* p = page.at(x, y);
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(c.tint[k] + noise(rng));
        // The print ends before x = 200 and the picture starts at 250, so no pixel belongs to
        // both.
        if (y % 20 < 8 && x % 10 < 6 && x > 20 && x < 200) {
          p[0] = p[1] = p[2] = 20;
          kind[y * 400 + x] = 1;
        }
        if (x >= 250 && x < 350 && y >= 50 && y < 150) {
          p[0] = 30, p[1] = static_cast<uint8_t>(40 + (x - 250)), p[2] = static_cast<uint8_t>(120 + (y - 50));
          kind[y * 400 + x] = 2;
        }
      }
    Page before(400, 300);
    copy_image_pixels(page.r, &before.r);
    bleach_settings s = defaults();
    s.snap_to_white = c.snap;
    ASSERT_EQ(bleach_page(s, page.quad(), &page.r), 0);
    int64_t kept = 0, content = 0;
    std::vector<uint32_t> colours;
    for (int32_t y = 0; y < 300; ++y)
      for (int32_t x = 0; x < 400; ++x) {
        const uint8_t* p = page.at(x, y);
        if (kind[y * 400 + x] == 0) {
          // One integer per paper pixel, so that sorting and removing equal neighbours leaves one
          // entry per distinct colour.
          colours.push_back(p[0] | p[1] << 8 | p[2] << 16);
        } else {
          ++content;
          kept += std::equal(p, p + 3, before.at(x, y));
        }
      }
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    EXPECT_EQ(colours.size(), 1u) << int(c.tint[0]);
    if (c.white) {
      EXPECT_EQ(colours[0], 0xFFFFFFu);
    }
    // There are 12840 print and 10000 picture pixels, so at most 114 of the 22840 may change.
    EXPECT_GE(double(kept) / content, 0.995) << int(c.tint[0]);
  }
}

TEST(BackgroundBleach, SingleColourPageAndBitonalPage) {
  Page page(50, 40, 1);
  fill_image(&page.r, 100);
  ASSERT_EQ(bleach_page(defaults(), page.quad(), &page.r), 0);
  EXPECT_EQ(page.r.rows[10][10], 103);  // top of the value's cell
  image_record bitonal;
  init_image_record(&bitonal);
  alloc_image(&bitonal, 1, 1, 16, 16, 300, 300, 0, 1);
  EXPECT_EQ(bleach_page(defaults(), page.quad(), &bitonal), 0);
  free_image_record(&bitonal);
}

TEST(BackgroundBleach, CoOccurrenceAbove100MergesNothing) {
  // Left half 230, right half 200: both flagged, touching along one column.
  Page page(100, 40, 1);
  // Two-pixel runs of 232 and 200 alternate along a row and swap on the next. In row 5 column 0
  // holds 232 and column 2 holds 200, the pair compared below.
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 100; ++x) page.r.rows[y][x] = static_cast<uint8_t>(((x / 2 + y) % 2) ? 232 : 200);
  bleach_settings s = defaults();
  s.co_occurrence_threshold = 101;
  // Bleaching works in place, so the second threshold needs its own copy of the same pixels.
  Page copy(100, 40, 1);
  copy_image_pixels(page.r, &copy.r);
  ASSERT_EQ(bleach_page(s, page.quad(), &page.r), 0);
  EXPECT_NE(page.r.rows[5][0], page.r.rows[5][2]);
  s.co_occurrence_threshold = 10;
  ASSERT_EQ(bleach_page(s, copy.quad(), &copy.r), 0);
  EXPECT_EQ(copy.r.rows[5][0], copy.r.rows[5][2]);
}

}  // namespace
