// The health-target module: enable rule, settings, results, the per-side and
// per-page drivers and the pipeline entry. See HealthTarget.h.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/HealthTarget.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/SettingsTable.h"

namespace {

using pageprep::kLevelReach;
using pageprep::kMaxPixelsAt300;
using pageprep::level_setting;
using pageprep::pixels_setting;
using pageprep::SettingInfo;
using pageprep::SettingType;
using Row = pageprep::SettingRow<health_settings>;

// The ranges, by what a setting is: a count, width, gap or step in pixels
// within kMaxPixelsAt300 (a row step and the rows to match at least 1, as
// the search steps by the one and needs the other), a level or share within
// kLevelReach, a switch or a resolution that is only compared any value.
// The doubles: a distance or spread of the rollers in pixels within
// kMaxPixelsAt300, a score's scale within kLevelReach (the scores run
// 0..100; beyond that scale one fault is the end of every score).
constexpr double kAnyLow = -pageprep::kAnyInt - 1, kAnyHigh = pageprep::kAnyInt;
// The search reaches this many inches down the page at most: beyond any
// sheet, and rows (inches times the resolution) stay far within 32 bits.
constexpr double kMostInches = 100;

// The member pointer ties a key to its field, so one table serves both reading in Rql_LoadSettings
// and publishing in append_setting_infos.
constexpr Row int_row(const char* key, int32_t health_settings::*field, double lo, double hi, const char* meaning) {
  return pageprep::setting_row(key, SettingType::kInt, lo, hi, meaning, field);
}
constexpr Row double_row(const char* key, double health_settings::*field, double lo, double hi, const char* meaning) {
  return pageprep::setting_row(key, lo, hi, meaning, field);
}

constexpr SettingInfo kEnableInfo{"CHealth.Enable", SettingType::kBool, 0,
                                  kAnyLow,          kAnyHigh,           "Analyse the scanner's health target."};
constexpr SettingInfo kPortraitInfo{
    "CHealth.BarcodeStringPortrait.Str",  SettingType::kText, 0, pageprep::kNoRangeLo, pageprep::kNoRangeHi,
    "The target's barcode text, upright."};
constexpr SettingInfo kLandscapeInfo{
    "CHealth.BarcodeStringLandscape.Str", SettingType::kText, 0, pageprep::kNoRangeLo, pageprep::kNoRangeHi,
    "The target's barcode text, turned."};

// A new setting needs a field in health_settings and a row in one of the three tables; the row's
// place also sets its place in the published list.
constexpr Row kTargetRows[] = {
    int_row("CHealth.NumReqMatches.Int", &health_settings::NumReqMatches, 1, kMaxPixelsAt300,
            "Rows that must match the barcode."),
    int_row("CHealth.TopInchsToCheck.Int", &health_settings::TopInchsToCheck, 0, kMostInches,
            "Inches from the top searched."),
    int_row("CHealth.MinAllowedDPI.Int", &health_settings::MinAllowedDPI, kAnyLow, kAnyHigh,
            "Least resolution analysed."),
    pixels_setting("CHealth.ThickLineWidth.Int", "Width of a thick bar.", &health_settings::ThickLineWidth),
    pixels_setting("CHealth.ThickLineGap.Int", "Gap beside a thick bar.", &health_settings::ThickLineGap),
    pixels_setting("CHealth.Delta.Int", "Tolerance of a bar width.", &health_settings::Delta),
    level_setting("CHealth.GapThrBlack.Int", "Level of a black bar.", &health_settings::GapThrBlack),
    level_setting("CHealth.GapThrWhite.Int", "Level of a white gap.", &health_settings::GapThrWhite),
    int_row("CHealth.Step.Int", &health_settings::Step, 1, kMaxPixelsAt300, "Row step of the search."),
    int_row("CHealth.SegmentLength.Int", &health_settings::SegmentLength, 0, kMaxPixelsAt300,
            "Length of a measured segment."),
    level_setting("CHealth.UsablePercentage.Int", "Per cent of segments usable.", &health_settings::UsablePercentage),
    pixels_setting("CHealth.MinSegments.Int", "Least segments measured.", &health_settings::MinSegments),
};
constexpr Row kRollerRows[] = {
    double_row("CHealth.MaxHealthyDistToLine.Double", &health_settings::MaxHealthyDistToLine, 0, kMaxPixelsAt300,
               "Most distance to the fitted line of healthy rollers."),
    double_row("CHealth.MaxHealthyAngleSpread.Double", &health_settings::MaxHealthyAngleSpread, 0, kMaxPixelsAt300,
               "Most angle spread of healthy rollers."),
    double_row("CHealth.MaxHealthyStretchSpread.Double", &health_settings::MaxHealthyStretchSpread, 0, kMaxPixelsAt300,
               "Most stretch spread of healthy rollers."),
    double_row("CHealth.LineDistScaler.Double", &health_settings::LineDistScaler, -kLevelReach, kLevelReach,
               "Scale of the line distance score."),
    double_row("CHealth.AngleSpreadScaler.Double", &health_settings::AngleSpreadScaler, -kLevelReach, kLevelReach,
               "Scale of the angle spread score."),
    double_row("CHealth.StretchSpreadScaler.Double", &health_settings::StretchSpreadScaler, -kLevelReach, kLevelReach,
               "Scale of the stretch spread score."),
};
constexpr Row kScoreRows[] = {
    level_setting("CHealth.MaxHealthyBkgDiff.Int", "Most backing difference of a uniform scan.",
                  &health_settings::MaxHealthyBkgDiff),
    level_setting("CHealth.UniformityScaler.Int", "Scale of the uniformity score.", &health_settings::UniformityScaler),
    pixels_setting("CHealth.MaxHealthyNumStreaks.Int", "Most streaks of a clear scan.",
                   &health_settings::MaxHealthyNumStreaks),
    level_setting("CHealth.ClarityScaler.Int", "Scale of the clarity score.", &health_settings::ClarityScaler),
};
// In reading order: a double that is not finite keeps its default.
constexpr std::span<const Row> kSettingRows[] = {kTargetRows, kRollerRows, kScoreRows};

// This mark is put on the image's bag and read by read_side. The next one is put on the side's bag
// along with the results and is what Rql_LoadResults asks for first.
constexpr const char* kDoneKey = "CHealth.Processing_Done.Bool";
constexpr const char* kAnalysisDoneKey = "CHealth.Analysis_Done.Bool";
constexpr const char* kFoundKey = "CHealth.FoundHealthTarget.Bool";
constexpr const char* kStatusKey = "CHealth.AnalysisStatus.Int";
constexpr const char* kValidKey = "CHealth.DataValidStatus.Int";
constexpr const char* kUniformityKey = "CHealth.Uniformity.Int";
constexpr const char* kClarityKey = "CHealth.Clarity.Int";
constexpr const char* kRollersKey = "CHealth.Rollers.Int";
constexpr const char* kLineDistKey = "CHealth.RollersMaxLineDist.Double";
constexpr const char* kAngleSpreadKey = "CHealth.RollersAngleSpread.Double";
constexpr const char* kStretchSpreadKey = "CHealth.RollersStretchSpread.Double";
constexpr const char* kVertStretchKey = "CHealth.RollersVertStretch.Double";

// Start value of the line distance and the two spreads. There a small number means healthy
// rollers, so a 0 would pass for a perfect measurement.
constexpr double kUnmeasured = 99.0;

// Clearing the field first and copying at most one byte less than its size keeps the last byte 0,
// which strncpy alone does not ensure; a longer text is cut.
void copy_text(char* field, const char* text) {
  std::memset(field, 0, kHealthTextBytes);
  std::strncpy(field, text, kHealthTextBytes - 1);
}

// A 1-bit row must equal the reference byte for byte. Deeper rows are sampled at every eighth
// pixel, by its first byte, and may differ by 5: a reference of 200 accepts 195 to 205.
bool row_is_uniform(const image_record& image, int32_t y, uint8_t reference) {
  const uint8_t* row = image.rows[y];
  if (image.bits_per_pixel == 1) {
    // Only full bytes are compared, so up to seven pixels at the right end are ignored and an
    // image narrower than 8 pixels counts as uniform.
    for (int32_t k = 0; k < image.width / 8; ++k)
      if (row[k] != reference) return false;
    return true;
  }
  const int32_t step = std::max(1, image.bits_per_pixel / 8);
  for (int32_t x = 0; x < image.width; x += 8) {
    const int32_t v = row[static_cast<size_t>(x) * step];
    if (v - reference > 5 || reference - v > 5) return false;
  }
  return true;
}

// One side's share of the analysis.
int32_t analyze_one_side(const health_settings& settings, image_record image, health_results* results, int32_t* found) {
  *found = 0;
  int32_t r = check_health_image(image);
  if (r < 0) return r;
  // The image record came by value, so the shorter height holds for this side's analysis only and
  // the caller's record keeps its own.
  trim_uniform_bottom_rows(&image);
  // A sheet that is uniform to the top holds no target; that is no failure.
  if (image.height == 0) return 0;
  uint8_t threshold = 128;
  char text[kHealthTextBytes] = {};
  int32_t box[4];
  double width = 0;
  // The threshold and decoded text go on to analyze_health_target, whose line trace thresholds the
  // page by the one and picks its direction by the other.
  r = find_top_target_barcodes(settings, image, found, &threshold, text, box, &width);
  if (r < 0) return r;
  results->target_found = *found;
  if (*found != 1) return r;
  if (image.bits_per_pixel > 1) return analyze_health_target(settings, image, results, threshold, text);
  // A found 1-bit target cannot be measured: say so instead of leaving
  // scores of 0 that read like a failed scanner.
  results->data_valid_status = kHealthBitonalImage;
  return r;
}

}  // namespace

health_settings default_health_settings() {
  health_settings s;
  copy_text(s.portrait_text, "*ZELKORH10P*");
  copy_text(s.landscape_text, "*ZELKORH10L*");
  copy_text(s.header_text, "*ZELKOR-HT-V1.00*");
  return s;
}

// Deleting a null pointer does nothing and the record is zeroed at the end, so a half-allocated
// trace and a second call both work. The trace must be zeroed before its arrays are allocated.
void free_target_trace(target_trace* trace) {
  for (int32_t*& e : trace->edge) delete[] e;
  std::memset(trace, 0, sizeof(*trace));
}

// Walks up from the bottom while rows match the first byte of the lowest one. The height becomes
// the index of the first row that differs, which is itself cut: with 3300 rows, uniform from 3200
// on, the height becomes 3199. A page uniform throughout gets height 0, which analyze_one_side
// takes as no target.
void trim_uniform_bottom_rows(image_record* image) {
  if (image->height <= 0 || image->rows == nullptr) return;
  const uint8_t reference = image->rows[image->height - 1][0];
  int32_t y = image->height - 1;
  while (y >= 0 && row_is_uniform(*image, y, reference)) --y;
  image->height = y < 0 ? 0 : y;
}

namespace CHealth {

// Both attributes come from the current image's bag. The module is enabled only by a switch of
// exactly 1 and a done mark other than 1; when a read fails, enabled stays 0 and the code is
// returned.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  int32_t on = 0, done = 0;
  if ((r = get_attribute_int(image_bag, kEnableInfo.key, kAttributeValue, &on)) < 0) return r;
  if ((r = get_attribute_int(image_bag, kAnalysisDoneKey, kAttributeValue, &done)) < 0) return r;
  *enabled = on == 1 && done != 1 ? 1 : 0;
  return 0;
}

// Stored settings are laid over the built-in ones, so the defaults must be in place first. The
// header text is not among the keys read and keeps its built-in value.
int32_t Rql_LoadSettings(int32_t image_bag, health_settings* s) {
  *s = default_health_settings();
  int32_t r = get_attribute_string(image_bag, kPortraitInfo.key, kAttributeValue, s->portrait_text, kHealthTextBytes);
  if (r < 0) return r;
  if ((r = get_attribute_string(image_bag, kLandscapeInfo.key, kAttributeValue, s->landscape_text, kHealthTextBytes)) <
      0)
    return r;
  for (std::span<const Row> rows : kSettingRows) {
    if ((r = pageprep::read_setting_rows(image_bag, rows, s)) < 0) return r;
  }
  // Fewer than one required row would report a target that was never read,
  // with no threshold for the later steps.
  if (s->NumReqMatches < 1) s->NumReqMatches = 1;
  return 0;
}

void InitResults(health_results* results) {
  *results = health_results{};
  results->max_line_distance = kUnmeasured;
  results->angle_spread = kUnmeasured;
  results->stretch_spread = kUnmeasured;
  results->vertical_stretch = 0.0;
}

// Writes only as far as the results have meaning. Without a target the done mark and the found
// flag are all that is stored; a nonzero analysis_status or data_valid_status is the last value
// written, so no scores follow it. The done mark goes first, which records a side without a target
// as analysed too.
int32_t Rql_SaveResults(int32_t side_bag, health_results h) {
  int32_t r = put_attribute_int(side_bag, kAnalysisDoneKey, kAttributeValue, 1);
  if (r < 0) return r;
  if ((r = put_attribute_int(side_bag, kFoundKey, kAttributeValue, h.target_found)) < 0 || h.target_found != 1)
    return r < 0 ? r : 0;
  if ((r = put_attribute_int(side_bag, kStatusKey, kAttributeValue, h.analysis_status)) < 0 || h.analysis_status != 0)
    return r < 0 ? r : 0;
  if ((r = put_attribute_int(side_bag, kValidKey, kAttributeValue, h.data_valid_status)) < 0 ||
      h.data_valid_status != 0)
    return r < 0 ? r : 0;
  if ((r = put_attribute_int(side_bag, kUniformityKey, kAttributeValue, h.uniformity)) < 0) return r;
  if ((r = put_attribute_int(side_bag, kClarityKey, kAttributeValue, h.clarity)) < 0) return r;
  if ((r = put_attribute_int(side_bag, kRollersKey, kAttributeValue, h.rollers)) < 0) return r;
  if ((r = put_attribute_double(side_bag, kLineDistKey, kAttributeValue, h.max_line_distance)) < 0) return r;
  if ((r = put_attribute_double(side_bag, kAngleSpreadKey, kAttributeValue, h.angle_spread)) < 0) return r;
  if ((r = put_attribute_double(side_bag, kStretchSpreadKey, kAttributeValue, h.stretch_spread)) < 0) return r;
  return put_attribute_double(side_bag, kVertStretchKey, kAttributeValue, h.vertical_stretch);
}

// Stops at the same points as Rql_SaveResults, so a key that was not written is not asked for; a
// change to the stages of one needs the same change in the other. A return of 0 does not promise
// scores: look at target_found and both status values.
int32_t Rql_LoadResults(int32_t side_bag, health_results* h) {
  InitResults(h);
  int32_t done = 0;
  int32_t r = get_attribute_int(side_bag, kAnalysisDoneKey, kAttributeValue, &done);
  if (r < 0 || done != 1) return r < 0 ? r : 0;
  if ((r = get_attribute_int(side_bag, kFoundKey, kAttributeValue, &h->target_found)) < 0 || h->target_found != 1)
    return r < 0 ? r : 0;
  if ((r = get_attribute_int(side_bag, kStatusKey, kAttributeValue, &h->analysis_status)) < 0 ||
      h->analysis_status != 0)
    return r < 0 ? r : 0;
  if ((r = get_attribute_int(side_bag, kValidKey, kAttributeValue, &h->data_valid_status)) < 0 ||
      h->data_valid_status != 0)
    return r < 0 ? r : 0;
  if ((r = get_attribute_int(side_bag, kUniformityKey, kAttributeValue, &h->uniformity)) < 0) return r;
  if ((r = get_attribute_int(side_bag, kClarityKey, kAttributeValue, &h->clarity)) < 0) return r;
  if ((r = get_attribute_int(side_bag, kRollersKey, kAttributeValue, &h->rollers)) < 0) return r;
  if ((r = get_attribute_double(side_bag, kLineDistKey, kAttributeValue, &h->max_line_distance)) < 0) return r;
  if ((r = get_attribute_double(side_bag, kAngleSpreadKey, kAttributeValue, &h->angle_spread)) < 0) return r;
  if ((r = get_attribute_double(side_bag, kStretchSpreadKey, kAttributeValue, &h->stretch_spread)) < 0) return r;
  r = get_attribute_double(side_bag, kVertStretchKey, kAttributeValue, &h->vertical_stretch);
  return r < 0 ? r : 0;
}

}  // namespace CHealth

// The front decides: the back is analysed only if two sides are asked for, the front succeeded
// with a target and back_results is given. Otherwise back_results stays as it came and the front's
// code is returned.
int32_t analyze_health_target_sides(int32_t two_sides, health_settings front_settings, image_record front,
                                    health_results* front_results, health_settings back_settings, image_record back,
                                    health_results* back_results) {
  int32_t found = 0;
  int32_t r = analyze_one_side(front_settings, front, front_results, &found);
  if (r < 0 || two_sides != 1 || found != 1 || back_results == nullptr) return r;
  return analyze_one_side(back_settings, back, back_results, &found);
}

// Each step feeds the next: the barcodes give the frame, trace_target_lines adds the line edges,
// and the roller and score steps work from that trace. A negative code skips the later steps,
// while an incomplete target is reported in results.
int32_t analyze_health_target(health_settings s, image_record image, health_results* results, int32_t threshold,
                              const char* decoded_text) {
  int32_t r = check_health_image(image);
  if (r < 0) return r;
  target_trace trace;
  // The edge pointers must be null before allocation starts, as free_target_trace deletes all of
  // them when one allocation fails.
  std::memset(&trace, 0, sizeof(trace));
  trace.frame[0] = trace.frame[2] = trace.frame[3] = -1;
  int32_t bottom = 0, right = 0, left = 0;
  r = locate_target_barcodes(s, image, trace.frame, &bottom, &right, &left, &trace.barcode_width[0],
                             &trace.barcode_width[1], &trace.barcode_width[2], &trace.barcode_width[3]);
  if (r < 0) return r;
  // The three values are summed as flags: 0 means nothing was located, which takes back the
  // target_found set by analyze_one_side, and 3 means all were.
  if (bottom + right + left == 0) {
    results->target_found = 0;
    return r;
  }
  results->target_found = 1;
  results->analysis_status = 0;
  results->data_valid_status = 0;
  if (bottom + right + left != 3) {
    results->analysis_status = kHealthBarcodesMissing;
    const int64_t w = image.width, h = image.height, xr = image.x_dpi, yr = image.y_dpi;
    // Large enough means 8 by 10.5 inches either way up, at 300 dpi 2400 by 3150 pixels.
    // Resolution is tested apart from this, so the status may carry both reasons.
    const bool portrait = w >= 8 * xr && h >= static_cast<int64_t>(10.5 * static_cast<double>(yr));
    const bool landscape = h >= 8 * yr && w >= static_cast<int64_t>(10.5 * static_cast<double>(xr));
    if (!portrait && !landscape) results->analysis_status = kHealthBarcodesMissing | kHealthImageTooSmall;
    if (image.x_dpi < s.MinAllowedDPI || image.y_dpi < s.MinAllowedDPI)
      results->analysis_status |= kHealthResolutionTooLow;
    return r;
  }
  // The longer side gives enough entries for either dimension. The trailing () below zeroes them,
  // which trace_target_lines depends on, since 0 means no edge.
  const int32_t entries = std::max(image.width, image.height);
  for (int32_t*& e : trace.edge) {
    e = new (std::nothrow) int32_t[static_cast<size_t>(entries)]();
    if (e == nullptr) {
      free_target_trace(&trace);
      return -1;
    }
  }
  trace.edge_columns = 0;
  trace.profile_left = trace.frame[0];
  trace.profile_right = trace.frame[2];
  trace.image_height = image.height;
  r = trace_target_lines(s, image, &trace, threshold, decoded_text);
  if (r >= 0) {
    // Half the expected width, brought from 200 dpi to the image's: a setting of 20 gives 15 at
    // 300 dpi. A traced width below it leaves the rollers unmeasured, yet uniformity and clarity
    // are still scored.
    const int64_t half_width = int64_t{s.ThickLineWidth / 2} * image.x_dpi / 200;
    if (trace.line_width < half_width) {
      results->data_valid_status |= kHealthNoLines;
    } else {
      r = measure_rollers(s, image, &trace, results);
    }
  }
  if (r >= 0) r = score_uniformity_and_clarity(s, image, threshold, &trace, results);
  free_target_trace(&trace);
  return r;
}

namespace CHealth {
namespace {

// Carries one side from reading through analysis to saving. A side that is not read keeps present
// false, so run treats it as missing.
struct side_input {
  int32_t image_bag = 0;
  bool present = false;
  bool done = false;
  image_record image{};
  health_settings settings;
  health_results results{};
};

int32_t read_side(int32_t image_bag, side_input* side) {
  side->image_bag = image_bag;
  init_image_record(&side->image);
  int32_t done = 0;
  int32_t r = get_attribute_int(image_bag, kDoneKey, kAttributeValue, &done);
  if (r < 0) return r;
  side->done = done == 1;
  r = get_image_attribute(image_bag, kImageKey, &side->image);
  if (r < 0) return r;
  side->present = r == kAttributeFound && side->image.rows != nullptr;
  return 0;
}

// Settings come from the side's own bag, so front and back may differ. The results are reset first
// because an analysis may stop early and leave fields untouched.
int32_t prepare_side(side_input* side) {
  InitResults(&side->results);
  return Rql_LoadSettings(side->image_bag, &side->settings);
}

// Results go to the side's bag, the done mark to the image's. The mark is written last, so a
// failed save leaves the side unmarked.
int32_t save_side(const side_input& side) {
  const int32_t side_bag = side.image_bag == kFrontImageBag ? kFrontSideBag : kBackSideBag;
  const int32_t r = Rql_SaveResults(side_bag, side.results);
  if (r < 0) return r;
  return put_attribute_int(side.image_bag, kDoneKey, kAttributeValue, 1);
}

int32_t run(int32_t bag) {
  int32_t current_bag = kFrontImageBag, other_bag = kBackImageBag, front = 1;
  int32_t r = get_current_image_bag(bag, 1, &current_bag);
  if (r >= 0) r = get_current_image_bag(bag, 0, &other_bag);
  if (r >= 0) r = get_front_current_flag(bag, &front);
  if (r < 0) return r;
  side_input current, other;
  // Equal bags mean a single image: the front flag decides which of the two sides it is read as,
  // and the other stays absent. Otherwise the same image would pass for both front and back.
  if (current_bag != other_bag || front == 1) r = read_side(current_bag, &current);
  if (r >= 0 && (current_bag != other_bag || front != 1)) r = read_side(other_bag, &other);
  if (r < 0) return r;
  // One missing done mark has both sides analysed again, because the back is looked at only after
  // the front's target was found in the same call.
  if (current.present && other.present && !(current.done && other.done)) {
    if ((r = prepare_side(&current)) < 0 || (r = prepare_side(&other)) < 0) return r;
    // a is the front whichever side is current, since analyze_health_target_sides lets its first
    // image decide.
    side_input& a = front == 1 ? current : other;
    side_input& b = front == 1 ? other : current;
    r = analyze_health_target_sides(1, a.settings, a.image, &a.results, b.settings, b.image, &b.results);
    // A failed analysis saves nothing, so neither side is marked done by this run.
    if (r < 0) return map_module_error(r);
    if ((r = save_side(current)) < 0) return r;
    return save_side(other);
  }
  // Reached with one side present, with none, or with both already done. A current side that is
  // present but done ends the run without a look at the other.
  side_input* one = nullptr;
  if (current.present)
    one = current.done ? nullptr : &current;
  else if (other.present && !other.done)
    one = &other;
  if (one == nullptr) return 0;
  if ((r = prepare_side(one)) < 0) return r;
  // With two_sides at 0 the back arguments only fill the call.
  r = analyze_health_target_sides(0, one->settings, one->image, &one->results, one->settings, one->image, nullptr);
  if (r < 0) return map_module_error(r);
  return save_side(*one);
}

}  // namespace

int32_t Rql_ProcessProc(int32_t bag) {
  return run_geometry_module(bag, "CHealth.rql", GetRqlEnableFromAttributeStore, [bag] { return run(bag); });
}

// The tables state no defaults; each is taken from default_health_settings, so a default is
// changed in one place. The text rows go out unchanged, and their 0 is not the text in use.
void append_setting_infos(std::vector<SettingInfo>* out) {
  const health_settings defaults = default_health_settings();
  for (const SettingInfo& one : {kEnableInfo, kPortraitInfo, kLandscapeInfo}) out->push_back(one);
  for (std::span<const Row> rows : kSettingRows) {
    for (const Row& row : rows) {
      SettingInfo info = row.info;
      // A row points at either an int or a double field. Both branches meet as double, which holds
      // a 32-bit integer exactly.
      info.default_value = row.int_field != nullptr ? defaults.*row.int_field : defaults.*row.double_field;
      out->push_back(info);
    }
  }
  // The side's done mark, which a caller may set to skip the analysis.
  out->push_back(SettingInfo{kAnalysisDoneKey, SettingType::kBool, 0, kAnyLow, kAnyHigh, "The side is analysed."});
  out->push_back(SettingInfo{kDoneKey, SettingType::kBool, 0, kAnyLow, kAnyHigh, "The module has run on the side."});
}

}  // namespace CHealth
