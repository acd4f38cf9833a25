// The blank-page detection module CBlkPage: its enable rule with the two
// remembered values, the settings with their sensitivity scaling, the
// per-page driver and the pipeline entry. See BlankPages.h.
#include <cmath>
#include <cstring>
#include <new>

#include "pageprep/AttributeStore.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/BlankPages.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/Timing.h"
#include "pageprep/page_detect_results.h"

namespace {

constexpr const char* kBlankKey = "Nivra.Blank.Page.Is.Blank";
constexpr const char* kDetectOnlyKey = "Nivra.Blank.Page.Detect.Only";
constexpr const char* kIsDetectOnlyKey = "Nivra.Blank.Page.Is.Detect.Only";
constexpr const char* kDeletionKey = "Nivra.Blank.Page.Deletion.Enable";
constexpr const char* kSensitivityKey = "Nivra.Blank.Page.Content.Sensitivity";
constexpr const char* kJudgedKey = "CBlkPage.Blank_Page_Detection_Done.Bool";
constexpr const char* kHardwareKey = "SystemConfig.NivraHardwareAvailable";
constexpr const char* kDoneKey = "CBlkPage.Processing_Done.Bool";
constexpr int32_t kNeutralSensitivity = 128;
// The sensitivity is a level 0..255 around the neutral 128.
constexpr int32_t kLeastSensitivity = 0;
constexpr int32_t kMostSensitivity = 255;
constexpr int32_t kNotRemembered = 999;

// Live for the process: a change of either makes the module judge again a
// page that the caller marked as judged.
int32_t g_remembered_sensitivity = kNotRemembered;
int32_t g_remembered_holes = kNotRemembered;

int32_t read_holes_flag(int32_t bag, int32_t* holes) {
  int32_t ignore = 0, fill = 0;
  int32_t r = get_attribute_int(bag, "Nivra.Ignore.Holes.Enable", kAttributeValue, &ignore);
  if (r < 0) return r;
  if ((r = get_attribute_int(bag, "Nivra.Fill.Holes.Enable", kAttributeValue, &fill)) < 0) return r;
  *holes = (ignore | fill) != 0 ? 1 : 0;
  return 0;
}

int32_t scaled(int32_t field, double scaler, int32_t d) {
  const double moved = std::trunc(scaler * d);
  const double v = field + moved;
  if (!(v > 0)) return 0;
  return v > 2147483647.0 ? 2147483647 : static_cast<int32_t>(v);
}

}  // namespace

namespace CBlkPage {

int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag, side_bag = kFrontSideBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  if ((r = get_current_side_bag(bag, 1, &side_bag)) < 0) return r;
  int32_t detect_only = 0;
  if ((r = get_attribute_int(side_bag, kDetectOnlyKey, kAttributeValue, &detect_only)) < 0) return r;
  if ((r = put_attribute_int(side_bag, kIsDetectOnlyKey, kAttributeValue, detect_only)) < 0) return r;
  int32_t deletion = 0;
  if ((r = get_attribute_int(image_bag, kDeletionKey, kAttributeValue, &deletion)) < 0) return r;
  if (deletion == 0) {
    if ((r = put_attribute_int(side_bag, kBlankKey, kAttributeValue, 0)) < 0) return r;
    if ((r = put_attribute_int(side_bag, kIsDetectOnlyKey, kAttributeValue, 0)) < 0) return r;
    if ((r = put_attribute_int(side_bag, kJudgedKey, kAttributeValue, 0)) < 0) return r;
    g_remembered_sensitivity = kNotRemembered;
    g_remembered_holes = kNotRemembered;
    return 0;
  }
  bool changed = false;
  int32_t sensitivity = kNeutralSensitivity;
  if ((r = get_attribute_int(image_bag, kSensitivityKey, kAttributeValue, &sensitivity)) < 0) return r;
  if (sensitivity != g_remembered_sensitivity) {
    changed = true;
    g_remembered_sensitivity = sensitivity;
  }
  int32_t holes = 0;
  if ((r = read_holes_flag(image_bag, &holes)) < 0) return r;
  if (holes != g_remembered_holes) {
    changed = true;
    g_remembered_holes = holes;
  }
  int32_t judged = 0, hardware = 0;
  if ((r = get_attribute_int(image_bag, kJudgedKey, kAttributeValue, &judged)) < 0) return r;
  if ((r = get_attribute_int(image_bag, kHardwareKey, kAttributeValue, &hardware)) < 0) return r;
  *enabled = (judged != 0 && !changed && hardware == 0) ? 0 : 1;
  return 0;
}

int32_t Rql_LoadSettings(int32_t bag, int32_t scanner_bkg_is_black, blank_page_settings* s) {
  *s = blank_page_settings{};
  struct int_key {
    const char* key;
    int32_t* field;
  };
  const int_key before_holes[] = {
      {"CBlkPage.Scanner_Bkg_Detect.Bool", &s->scanner_bkg_detect},
      {"CBlkPage.Scanner_Bkg_Diff.Int", &s->scanner_bkg_diff},
      {"CBlkPage.Scanner_Bkg_Fill_Dist.Int", &s->scanner_bkg_fill_dist},
      {"CBlkPage.Scanner_Bkg_Picture_Reject_Coe.Int", &s->scanner_bkg_picture_reject},
      {"Nivra.Blank.Page.Detect.Bleed.Through", &s->bleed_through},
  };
  const int_key after_holes[] = {
      {"CBlkPage.Ignore_Corners.Bool", &s->ignore_corners},
      {"CBlkPage.Min_Count_Edge.Int", &s->edge_limit},
      {"CBlkPage.Min_Count_Black.Int", &s->black_limit},
      {"CBlkPage.Step_In.Int", &s->step_in},
      {"CBlkPage.Run.Int", &s->run},
      {"CBlkPage.Color_Edge.Int", &s->colour_edge},
      {"CBlkPage.Scanner_Bkg_Thr.Int", &s->scanner_bkg_thr},
      {"CBlkPage.Page_Bkg_Thr.Int", &s->page_bkg_thr},
      {"CBlkPage.Page_Color_Edge_Thr.Int", &s->page_colour_edge_thr},
      {"CBlkPage.X_Look_Dist_1.Int", &s->look_dist_1},
      {"CBlkPage.X_Look_Dist_2.Int", &s->look_dist_2},
      {"CBlkPage.Match_Block_Width.Int", &s->block_width},
      {"CBlkPage.Match_Block_Height.Int", &s->block_height},
      {"CBlkPage.Min_Block_Count.Int", &s->block_count},
      {"CBlkPage.Max_Speck_Size.Int", &s->speck_size},
  };
  const int_key after_stretch[] = {
      {"CBlkPage.Bright_Thr.Int", &s->bright_thr},
      {"CBlkPage.BT_Edge_Thr.Int", &s->bt_edge_thr},
      {"CBlkPage.BT_Gray_Thr.Int", &s->bt_grey_thr},
      {"CBlkPage.BT_Radius.Int", &s->bt_radius},
  };
  int32_t r = 0;
  for (const int_key& k : before_holes)
    if ((r = get_attribute_int(bag, k.key, kAttributeValue, k.field)) < 0) return r;
  if (scanner_bkg_is_black != 1) s->scanner_bkg_detect = 0;
  if ((r = read_holes_flag(bag, &s->holes)) < 0) return r;
  for (const int_key& k : after_holes)
    if ((r = get_attribute_int(bag, k.key, kAttributeValue, k.field)) < 0) return r;
  if ((r = get_attribute_double(bag, "CBlkPage.Max_Stretch_Factor.Double", kAttributeValue, &s->stretch_factor)) < 0)
    return r;
  for (const int_key& k : after_stretch)
    if ((r = get_attribute_int(bag, k.key, kAttributeValue, k.field)) < 0) return r;

  int32_t sensitivity = kNeutralSensitivity;
  if ((r = get_attribute_int(bag, kSensitivityKey, kAttributeValue, &sensitivity)) < 0) return r;
  sensitivity = pageprep::setting_within(sensitivity, kLeastSensitivity, kMostSensitivity);
  struct scaler_key {
    const char* key;
    double value;
  };
  scaler_key scalers[13] = {
      {"CBlkPage.Pos_Min_Count_Edge_Scaler.Double", -45.0 / 127},
      {"CBlkPage.Neg_Min_Count_Edge_Scaler.Double", -125.0 / 127},
      {"CBlkPage.Pos_Min_Count_Black_Scaler.Double", -270.0 / 127},
      {"CBlkPage.Neg_Min_Count_Black_Scaler.Double", -1100.0 / 127},
      {"CBlkPage.Max_Speck_Size_Scaler.Double", -12.0 / 127},
      {"CBlkPage.Color_Edge_Scaler.Double", 0},
      {"CBlkPage.Scanner_Bkg_Thr_Scaler.Double", 0},
      {"CBlkPage.Page_Bkg_Thr_Scaler.Double", 0},
      {"CBlkPage.Page_Color_Edge_Thr_Scaler.Double", 0},
      {"CBlkPage.Bright_Thr_Scaler.Double", 0},
      {"CBlkPage.Bt_Edge_Thr_Scaler.Double", 0},
      {"CBlkPage.Bt_Gray_Thr_Scaler.Double", 0},
      {"CBlkPage.Bt_Radius_Scaler.Double", 0},
  };
  for (scaler_key& k : scalers)
    if ((r = get_attribute_double(bag, k.key, kAttributeValue, &k.value)) < 0) return r;
  // A sensitivity far outside 0 .. 255 would overflow the products' integer
  // part; the products are taken in double and clamped.
  const int32_t d = sensitivity - kNeutralSensitivity;
  const bool positive = sensitivity >= kNeutralSensitivity;
  s->edge_limit = scaled(s->edge_limit, positive ? scalers[0].value : scalers[1].value, d);
  s->black_limit = scaled(s->black_limit, positive ? scalers[2].value : scalers[3].value, d);
  s->speck_size = scaled(s->speck_size, scalers[4].value, d);
  s->colour_edge = scaled(s->colour_edge, scalers[5].value, d);
  s->scanner_bkg_thr = scaled(s->scanner_bkg_thr, scalers[6].value, d);
  s->page_bkg_thr = scaled(s->page_bkg_thr, scalers[7].value, d);
  s->page_colour_edge_thr = scaled(s->page_colour_edge_thr, scalers[8].value, d);
  s->bright_thr = scaled(s->bright_thr, scalers[9].value, d);
  s->bt_edge_thr = scaled(s->bt_edge_thr, scalers[10].value, d);
  s->bt_grey_thr = scaled(s->bt_grey_thr, scalers[11].value, d);
  s->bt_radius = scaled(s->bt_radius, scalers[12].value, d);
  return 0;
}

int32_t Rql_SaveResults(int32_t side_bag, int32_t verdict) {
  return put_attribute_int(side_bag, kBlankKey, kAttributeValue, verdict);
}

}  // namespace CBlkPage

int32_t detect_blank_pages(int32_t two_sides, blank_side first, blank_side second) {
  image_record copy1, copy2;
  init_image_record(&copy1);
  init_image_record(&copy2);
  struct release {
    image_record* a;
    image_record* b;
    ~release() {
      free_image_record(a);
      free_image_record(b);
    }
  } freed{&copy1, &copy2};
  int32_t v1 = 0, v2 = 0;
  if (first.verdict != nullptr) *first.verdict = 0;
  int32_t r = clone_image(first.image, &copy1);
  if (r < 0) return r;
  r = test_side_blank(first.settings, &copy1, first.quad, first.hole_count, first.holes, first.median, &v1);
  if (first.verdict != nullptr) *first.verdict = v1;
  if (r < 0) return r;
  if (two_sides == 0) return 0;
  if (second.verdict != nullptr) *second.verdict = 0;
  if ((r = clone_image(second.image, &copy2)) < 0) return r;
  r = test_side_blank(second.settings, &copy2, second.quad, second.hole_count, second.holes, second.median, &v2);
  if (second.verdict != nullptr) *second.verdict = v2;
  if (r < 0) return r;
  if (v1 == 0 && v2 == 0 && first.settings.bleed_through == 1) {
    r = check_bleed_through(first.settings, copy1, first.median, first.quad, first.hole_count, first.holes, copy2,
                            second.median, second.quad, second.hole_count, second.holes, &v1, &v2);
    if (first.verdict != nullptr) *first.verdict = v1;
    if (second.verdict != nullptr) *second.verdict = v2;
    return r;
  }
  return 0;
}

namespace CBlkPage {
namespace {

struct side_input {
  int32_t image_bag = 0;
  int32_t side_bag = 0;
  bool present = false;
  bool done = false;
  image_record image{};
  blank_page_settings settings;
  page_quad quad{};
  uint8_t median[3] = {0, 0, 0};
  punch_hole_results* holes = nullptr;
  int32_t verdict = 0;
};

int32_t read_side(int32_t image_bag, side_input* side) {
  side->image_bag = image_bag;
  init_image_record(&side->image);
  int32_t done = 0;
  int32_t r = get_attribute_int(image_bag, kDoneKey, kAttributeValue, &done);
  if (r < 0) return r;
  side->done = done != 0;
  r = get_image_attribute(image_bag, kImageKey, &side->image);
  if (r < 0 && r != kNoSuchBag) return r;
  side->present = r == kAttributeFound && side->image.rows != nullptr;
  return 0;
}

int32_t prepare_side(int32_t bag, int32_t which, side_input* side) {
  int32_t r = get_current_side_bag(bag, which, &side->side_bag);
  if (r < 0) return r;
  auto* detect = new (std::nothrow) page_detect_results;
  if (detect == nullptr) return map_module_error(kPpNoMemory);
  std::memset(detect, 0, sizeof(*detect));
  r = load_page_detect_results(side->side_bag, 0, detect, side->image);
  if (r >= 0) {
    side->quad = detect->page;
    const uint8_t* m = detect->scanner_bkg.median;
    const bool colour = side->image.samples_per_pixel >= 3;
    for (int32_t k = 0; k < 3; ++k) side->median[k] = colour ? m[k] : m[0];
    r = Rql_LoadSettings(side->image_bag, detect->scanner_bkg.is_black, &side->settings);
  }
  delete detect;
  if (r < 0) return r;
  return CHoleDet::Rql_LoadResults(side->side_bag, side->holes);
}

blank_side as_blank_side(side_input& side, bool with_verdict) {
  return {side.settings, side.image, side.quad, side.median, side.holes->holes_found, side.holes->holes,
          with_verdict ? &side.verdict : nullptr};
}

int32_t mark_done(const side_input& side) { return put_attribute_int(side.image_bag, kDoneKey, kAttributeValue, 1); }

int32_t run(int32_t bag) {
  int32_t current_bag = kFrontImageBag, other_bag = kBackImageBag, front = 1;
  int32_t r = get_current_image_bag(bag, 1, &current_bag);
  if (r < 0) return r;
  if ((r = get_current_image_bag(bag, 0, &other_bag)) < 0) return r;
  if ((r = get_front_current_flag(bag, &front)) < 0) return r;
  // Neither bag is read when the side flag names no side.
  if (current_bag == other_bag) return 0;
  auto* holes = new (std::nothrow) punch_hole_results[2];
  if (holes == nullptr) return map_module_error(kPpNoMemory);
  struct release {
    punch_hole_results* p;
    ~release() { delete[] p; }
  } freed{holes};
  side_input a, b;
  a.holes = &holes[0];
  b.holes = &holes[1];
  if ((r = read_side(current_bag, &a)) < 0) return r;
  if ((r = read_side(other_bag, &b)) < 0) return r;
  if (a.present && b.present && (!a.done || !b.done)) {
    if ((r = prepare_side(bag, 1, &a)) < 0) return r;
    if ((r = prepare_side(bag, 0, &b)) < 0) return r;
    side_input& f = front == 1 ? a : b;
    side_input& k = front == 1 ? b : a;
    const int32_t d = detect_blank_pages(1, as_blank_side(f, true), as_blank_side(k, true));
    if (d < 0) return map_module_error(d);
    if ((r = Rql_SaveResults(a.side_bag, a.verdict)) < 0) return r;
    if ((r = Rql_SaveResults(b.side_bag, b.verdict)) < 0) return r;
    if ((r = mark_done(a)) < 0) return r;
    return mark_done(b);
  }
  side_input* one = a.present && !a.done ? &a : (b.present && !b.done ? &b : nullptr);
  if (one == nullptr) return 0;
  if ((r = prepare_side(bag, one == &a ? 1 : 0, one)) < 0) return r;
  const int32_t d = detect_blank_pages(0, as_blank_side(*one, true), as_blank_side(*one, false));
  if (d < 0) return map_module_error(d);
  if ((r = Rql_SaveResults(one->side_bag, one->verdict)) < 0) return r;
  return mark_done(*one);
}

}  // namespace

int32_t Rql_ProcessProc(int32_t bag) {
  return run_geometry_module(bag, "CBlkPage.rql", GetRqlEnableFromAttributeStore, [bag] { return run(bag); });
}

}  // namespace CBlkPage
