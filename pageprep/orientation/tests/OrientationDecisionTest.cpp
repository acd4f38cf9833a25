// The side decision: vote rules, model choice, borrowing between sides, the
// patch rendering, the visiting order and the model table's user models.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pageprep/ImageRecord.h"
#include "pageprep/OrientationModels.h"
#include "pageprep/SideOrientation.h"
#include "pageprep/TextComponents.h"

namespace {

double activation_of(int32_t s) { return tarn::netengine::activation(s) / 4096.0; }

// A 1-bit image of the given size, white, with the rectangles given in black.
struct BitImage {
  image_record record;
  BitImage(int32_t w, int32_t h, int32_t dpi = 200) {
    init_image_record(&record);
    alloc_image(&record, 1, 1, w, h, dpi, dpi, 0, 1);
    fill_image(&record, 0xFF);
  }
  ~BitImage() { free_image_record(&record); }
  void black(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) record.rows[y][x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
  }
};

// A letter-like component of four strokes on a 200 x 200 page, rendered
// into its patch.
void draw_sample_component(BitImage& page, uint8_t field[kFieldSize * kFieldSize]) {
  page.black(40, 40, 48, 120);
  page.black(40, 40, 100, 50);
  page.black(70, 80, 110, 86);
  page.black(90, 60, 96, 130);
  render_component_patch(page.record, 40, 40, 119, 130, field);
}

struct VoteCase {
  int32_t votes[4];
  int32_t force;
  int32_t decided;
  int32_t orientation;
  int32_t confidence;
};

// The decision and the confidence as detect_orientation finishes a side.
TEST(OrientationVotes, DecisionAndConfidence) {
  const VoteCase cases[] = {
      {{10, 0, 9, 0}, 1, 0, 0, 52},  // 90 % opposite votes exceed Latin's 85: undecided, forced
      {{10, 0, 9, 0}, 0, 0, 0, 0},   // the same unforced: confidence 0
      {{10, 5, 0, 0}, 1, 1, 0, 66},  // 50 % cross votes stay below 95 (and below 60)
      {{0, 3, 20, 0}, 1, 1, 2, 86},
      {{0, 0, 0, 0}, 1, 0, 0, 0},    // no votes: orientation 0, confidence 0
      {{7, 0, 0, 0}, 0, 0, 0, 0},    // below Min_Acceptance_Count
  };
  for (int32_t cross : {60, 95}) {
    orientation_settings s = default_orientation_settings();
    s.Max_Cross_Perc[1] = cross;
    for (const VoteCase& c : cases) {
      int32_t value = -1;
      EXPECT_EQ(decide_orientation_votes(c.votes, &value, s, 1), c.decided) << c.votes[0] << "," << c.votes[1];
      if (c.force) value &= 3;
      EXPECT_EQ(value & 3, c.orientation);
      EXPECT_EQ(orientation_confidence(c.votes, value), c.confidence) << c.votes[0] << "," << c.votes[1];
    }
  }
}

TEST(OrientationVotes, CrossVotesAtTheLimitAreUndecided) {
  orientation_settings s = default_orientation_settings();
  s.Max_Cross_Perc[1] = 60;
  const int32_t at_limit[4] = {10, 0, 0, 6};
  int32_t value = 0;
  EXPECT_EQ(decide_orientation_votes(at_limit, &value, s, 1), 0);
  EXPECT_EQ(value, 4);
}

TEST(OrientationModelChoice, MostDecisiveModelWinsAndEmptyModelsHaveNoRatio) {
  orientation_settings s = default_orientation_settings();
  orientation_votes table{};
  // Latin: 30 votes at 1 and 4 elsewhere (ratio 0.13); Korean: 9 at 3 and 1
  // elsewhere (ratio 0.11), decided as well: the smaller ratio wins.
  const int32_t latin[4] = {2, 30, 0, 2};
  const int32_t korean[4] = {0, 1, 0, 9};
  std::memcpy(table.votes[1], latin, sizeof latin);
  std::memcpy(table.votes[3], korean, sizeof korean);
  int32_t o = -1, slot = -1;
  EXPECT_EQ(choose_orientation_model(table, &o, &slot, s), 1);
  EXPECT_EQ(slot, 3);
  EXPECT_EQ(o, 3);
  // An undecided model (Greek, by an opposite limit of 0) does not replace a
  // decided one, however small its ratio (1 / 30).
  std::memset(table.votes[3], 0, sizeof korean);
  const int32_t greek[4] = {1, 0, 30, 0};
  std::memcpy(table.votes[5], greek, sizeof greek);
  s.Max_Opp_Perc[5] = 0;
  EXPECT_EQ(choose_orientation_model(table, &o, &slot, s), 1);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(o, 1);
  // Min_Acceptance_Count 0: models without votes take part without a ratio.
  orientation_votes empty{};
  s.Min_Acceptance_Count = 0;
  EXPECT_EQ(choose_orientation_model(empty, &o, &slot, s), 0);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(o, 4);
}

TEST(OrientationVisiting, StepAvoidsMultiplesOf997) {
  EXPECT_EQ(component_visiting_step(1994), 991);
  EXPECT_EQ(component_visiting_step(997), 991);
  EXPECT_EQ(component_visiting_step(1993), 997);
  EXPECT_EQ(component_visiting_step(5), 997);
  // Every component of 1994 is visited once.
  std::vector<int> seen(1994);
  for (int64_t t = 0; t < 1994; ++t) ++seen[(t * component_visiting_step(1994)) % 1994];
  for (int v : seen) ASSERT_EQ(v, 1);
}

TEST(OrientationPatch, TwentyPixelComponentRendersUnscaledAndTurned) {
  BitImage page(64, 64);
  // A 20 x 20 box with an L: left column and bottom row.
  page.black(10, 5, 10, 24);
  page.black(10, 24, 29, 24);
  uint8_t field[kFieldSize * kFieldSize];
  render_component_patch(page.record, 10, 5, 29, 24, field);
  // Turned a quarter clockwise: source column i is patch row i, source row j
  // patch column 19 - j. The left column (x 0) becomes patch row 0; the
  // bottom row (y 19) patch column 0.
  for (int32_t r = 0; r < 20; ++r)
    for (int32_t c = 0; c < 20; ++c) {
      const bool ink = r == 0 || c == 0;
      ASSERT_EQ(field[(2 + r) * 24 + 2 + c], ink ? 255 : 0) << r << "," << c;
    }
  for (int32_t i = 0; i < 24; ++i) {
    EXPECT_EQ(field[i], 0);
    EXPECT_EQ(field[23 * 24 + i], 0);
  }
}

TEST(OrientationPatch, FortyByTenComponentFillsColumnsEightToTwelve) {
  BitImage page(64, 32);
  page.black(4, 6, 43, 15);
  uint8_t field[kFieldSize * kFieldSize];
  render_component_patch(page.record, 4, 6, 43, 15, field);
  for (int32_t r = 0; r < 20; ++r)
    for (int32_t c = 0; c < 20; ++c)
      ASSERT_EQ(field[(2 + r) * 24 + 2 + c], c >= 8 && c <= 12 ? 255 : 0) << r << "," << c;
}

// Turning a patch a quarter clockwise turns its features by the engine's
// rule (up to the rounding of the shifted sums), which the averaged
// evaluations rely on.
TEST(OrientationFeatures, QuarterTurnedPatchGivesQuarterTurnedFeatures) {
  ASSERT_EQ(load_builtin_models(), 0);
  BitImage page(200, 200);
  uint8_t field[kFieldSize * kFieldSize];
  draw_sample_component(page, field);
  uint8_t turned[kFieldSize * kFieldSize];
  for (int32_t y = 0; y < kFieldSize; ++y)
    for (int32_t x = 0; x < kFieldSize; ++x) turned[y * kFieldSize + x] = field[(kFieldSize - 1 - x) * kFieldSize + y];
  orientation_buffers buffers;
  ASSERT_EQ(allocate_orientation_buffers(page.record, &buffers), 0);
  int16_t a[kFeatureInputs], b[kFeatureInputs];
  field_window_features(field, buffers, a);
  field_window_features(turned, buffers, b);
  tarn::netengine::rotate_feature_vector(a);
  int32_t nonzero = 0;
  for (int32_t k = 0; k < kFeatureInputs; ++k) {
    EXPECT_NEAR(a[k], b[k], 1) << k;
    nonzero += b[k] != 0;
  }
  EXPECT_GT(nonzero, 100);
  free_orientation_buffers(&buffers);
}

TEST(OrientationScores, ScoreQuadShiftsByJ) {
  double v[4] = {0.1, 0.2, 0.3, 0.4};
  rotate_score_quad(v, 1);
  EXPECT_DOUBLE_EQ(v[0], 0.2);
  EXPECT_DOUBLE_EQ(v[3], 0.1);
  rotate_score_quad(v, 3);
  EXPECT_DOUBLE_EQ(v[0], 0.1);
}

// A classifier that ignores its input: one layer, bias weights 1 (bias 256,
// shift 8 + 0 - 8), so every score is activation(256) / 4096.
std::vector<uint8_t> constant_classifier() {
  std::vector<uint8_t> b;
  auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  for (uint32_t v : {580u, 144u, 16u, 3u, 3u, 4u, 4u, 1u, 1u, 148u, 144u}) word(v);
  word(5);
  for (char c : {'U', 'R', 'D', 'L', '\0'}) b.push_back(static_cast<uint8_t>(c));
  word(1);
  for (uint32_t v : {0u, 144u, 1u, 144u, 144u, 144u, 4u, 0u, 0u, 8u}) word(v);
  for (int n = 0; n < 4; ++n)
    for (int k = 0; k < 145; ++k) {
      b.push_back(k == 0 ? 1 : 0);
      b.push_back(0);
    }
  return b;
}

// Only models that judge complex script are evaluated on a complex
// component: with a simple-script model alone nothing is evaluated.
TEST(OrientationScores, SimpleScriptModelsAreNotEvaluatedOnComplexComponents) {
  ASSERT_EQ(load_builtin_models(), 0);
  const std::vector<uint8_t> blob = constant_classifier();
  ASSERT_EQ(load_user_model_blob(blob.data(), blob.size(), 11, 0), 0);
  ASSERT_EQ(load_user_model_blob(blob.data(), blob.size(), 12, 1), 0);
  orientation_settings s = default_orientation_settings();
  s.enabled_models = 1u << 10;  // User3, simple script only
  BitImage page(100, 100);
  page.black(10, 10, 40, 40);
  uint8_t field[kFieldSize * kFieldSize];
  render_component_patch(page.record, 10, 10, 40, 40, field);
  orientation_buffers buffers;
  ASSERT_EQ(allocate_orientation_buffers(page.record, &buffers), 0);
  const double expected = activation_of(256);
  double scores[kVoteRows][4];
  ASSERT_EQ(score_component_patch(field, s, 1, scores, buffers), 0);
  for (const auto& row : scores)
    for (double v : row) EXPECT_EQ(v, 0.0);
  ASSERT_EQ(score_component_patch(field, s, 0, scores, buffers), 0);
  for (double v : scores[11]) EXPECT_DOUBLE_EQ(v, expected);
  // User4 also judges complex components.
  s.enabled_models = 1u << 11;
  ASSERT_EQ(score_component_patch(field, s, 1, scores, buffers), 0);
  for (double v : scores[12]) EXPECT_DOUBLE_EQ(v, expected);
  free_orientation_buffers(&buffers);
}

// Run j of the averaged evaluation sees the features turned j quarter turns,
// so any averaging count gives the scores of the first four turns weighted
// by how often each occurs: (N / 4 x 4-run sum + r-run sum) / N with
// r = N mod 4. Counts far beyond four (as a setting may give) cost no more
// than four runs.
TEST(OrientationScores, AveragingCountBeyondFourWeighsTheFourTurns) {
  ASSERT_EQ(load_builtin_models(), 0);
  BitImage page(200, 200);
  uint8_t field[kFieldSize * kFieldSize];
  draw_sample_component(page, field);
  orientation_buffers buffers;
  ASSERT_EQ(allocate_orientation_buffers(page.record, &buffers), 0);
  orientation_settings s = default_orientation_settings();
  double sums[5][kVoteRows][4] = {};  // sums[r]: the sum over the first r runs
  for (int32_t runs = 1; runs <= 4; ++runs) {
    s.Num_Act_To_Avg = runs;
    double scores[kVoteRows][4];
    ASSERT_EQ(score_component_patch(field, s, 0, scores, buffers), 0);
    for (int32_t row = 0; row < kVoteRows; ++row)
      for (int32_t k = 0; k < 4; ++k) sums[runs][row][k] = scores[row][k] * runs;
  }
  bool any_score = false;
  for (int32_t runs : {5, 6, 7, 8, 1000003, INT32_MAX}) {
    s.Num_Act_To_Avg = runs;
    double scores[kVoteRows][4];
    ASSERT_EQ(score_component_patch(field, s, 0, scores, buffers), 0);
    for (int32_t row = 0; row < kVoteRows; ++row)
      for (int32_t k = 0; k < 4; ++k) {
        const double expected = (double(runs / 4) * sums[4][row][k] + sums[runs % 4][row][k]) / runs;
        EXPECT_NEAR(scores[row][k], expected, 1e-12) << runs << " " << row << " " << k;
        any_score = any_score || scores[row][k] != 0.0;
      }
  }
  EXPECT_TRUE(any_score);
  free_orientation_buffers(&buffers);
}

TEST(OrientationSides, BlankPageWithNoComponentsIsForcedToZero) {
  BitImage page(400, 300);
  orientation_settings s = default_orientation_settings();
  orientation_result r{7, 7};
  int32_t votes[4] = {1, 1, 1, 1};
  ASSERT_EQ(detect_orientation(page.record, s, &r, votes, nullptr), 0);
  EXPECT_EQ(r.orientation, 0);
  EXPECT_EQ(r.confidence, 0);
  for (int32_t v : votes) EXPECT_EQ(v, 0);
}

TEST(OrientationSides, ErrorsOfTheSettingsAndTheImage) {
  BitImage page(64, 64);
  orientation_settings s = default_orientation_settings();
  orientation_result r{};
  s.Speed_Accuracy = 0;
  EXPECT_EQ(detect_orientation(page.record, s, &r, nullptr, nullptr), kOrientBadSpeed);
  s = default_orientation_settings();
  image_record short_rows = page.record;
  short_rows.bytes_per_row = 4;  // 32 pixels of 64
  EXPECT_EQ(detect_orientation(short_rows, s, &r, nullptr, nullptr), kOrientShortRows);
  // An enabled user model whose file name was left at its default.
  s.enabled_models |= 1u << (kFirstUserSlot - 1);
  std::snprintf(s.user_model_file[0], kModelFileNameSize, "%s", kUnusedModelFile);
  EXPECT_EQ(detect_orientation(page.record, s, &r, nullptr, nullptr), kModelUnreadable);
  EXPECT_EQ(orientation_model_table().in_use[kFirstUserSlot], 0);
}

// The user model reader: the first file that loads stays; malformed and
// missing files give -4 and leave the slot out of use.
TEST(OrientationUserModels, LoadOnceAndRefuseMalformedFiles) {
  const std::string dir = ::testing::TempDir();
  const orientation_blob latin = builtin_orientation_blob(1);
  const orientation_blob features = builtin_orientation_blob(0);
  auto write = [&](const std::string& name, const uint8_t* data, size_t size) {
    std::ofstream out(dir + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return dir + name;
  };
  const std::string good = write("user_good.blob", latin.data, latin.size);
  const std::string cut = write("user_cut.blob", latin.data, latin.size - 1);
  const std::string wrong_kind = write("user_features.blob", features.data, features.size);
  std::vector<uint8_t> bad_shift(latin.data, latin.data + latin.size);
  // First record's shift A (the tenth word of the record after header,
  // label count, 5 label bytes and the record count).
  bad_shift[11 * 4 + 4 + 5 + 4 + 9 * 4] = 40;
  const std::string shifted = write("user_shift.blob", bad_shift.data(), bad_shift.size());
  std::vector<uint8_t> huge(latin.data, latin.data + latin.size);
  huge[9 * 4 + 2] = 0x10;  // header word 9 (units): 1 << 20 and more
  const std::string huge_work = write("user_huge.blob", huge.data(), huge.size());

  for (const std::string& path : {cut, wrong_kind, shifted, huge_work, dir + "missing.blob", dir}) {
    EXPECT_EQ(load_user_model_file(path.c_str(), 10, 0), kModelUnreadable) << path;
    EXPECT_EQ(orientation_model_table().in_use[10], 0) << path;
  }
  EXPECT_EQ(load_user_model_file(good.c_str(), 10, 1), 0);
  EXPECT_EQ(orientation_model_table().in_use[10], 1);
  EXPECT_EQ(orientation_model_table().slots[10].user_value, 1);

  // Enabled through the settings: a loaded slot is not read again, even
  // from another (here: missing) file.
  orientation_settings s = default_orientation_settings();
  s.enabled_models |= 1u << 9;
  std::snprintf(s.user_model_file[1], kModelFileNameSize, "%s", (dir + "missing.blob").c_str());
  EXPECT_EQ(load_orientation_models(s), 0);
}

}  // namespace
