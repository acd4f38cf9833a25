// The blank-page detection module CBlkPage: its enable rule with the two
// remembered values, the settings with their sensitivity scaling, the
// per-page driver and the pipeline entry. See BlankPages.h.
#include <cmath>
#include <cstring>
#include <new>

#include "pageprep/AttributeStore.h"
#include "pageprep/BlankPages.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/SharedSettingKeys.h"
#include "pageprep/Timing.h"
#include "pageprep/page_detect_results.h"

namespace {

// Judges the current and the opposite side of a sheet as blank or not and stores the verdicts in
// the attribute bags. Rql_ProcessProc hands the enable rule and run to the module driver. The
// enable rule compares sensitivity and holes flag with two process-wide values, so it both reads
// and changes shared state. In run, each side's bag is read first, then its detection results,
// settings and holes are loaded, because the settings depend on the scanner background found
// earlier. detect_blank_pages then tests private copies of the images, and the done marks are
// written after the verdicts are stored.
constexpr const char* kBlankKey = "Nivra.Blank.Page.Is.Blank";
constexpr const char* kDetectOnlyKey = "Nivra.Blank.Page.Detect.Only";
constexpr const char* kIsDetectOnlyKey = "Nivra.Blank.Page.Is.Detect.Only";
constexpr const char* kDeletionKey = "Nivra.Blank.Page.Deletion.Enable";
constexpr const char* kSensitivityKey = "Nivra.Blank.Page.Content.Sensitivity";
constexpr const char* kJudgedKey = "CBlkPage.Blank_Page_Detection_Done.Bool";
constexpr const char* kHardwareKey = kHardwareAvailableKey;
constexpr const char* kDoneKey = "CBlkPage.Processing_Done.Bool";
constexpr int32_t kNeutralSensitivity = 128;
// Lies outside the sensitivity levels 0..255 and outside the holes flag's 0 and 1, so the first
// check after start or after a reset sees both as changed.
constexpr int32_t kNotRemembered = 999;

// Live for the process: a change of either makes the module judge again a
// page that the caller marked as judged.
int32_t g_remembered_sensitivity = kNotRemembered;
int32_t g_remembered_holes = kNotRemembered;

// Folds the two hole options into one flag: ignore 0 and fill 2 give 1, both 0 give 0. The enable
// rule and Rql_LoadSettings both go through here, so they agree on what counts as a change. When a
// read fails, *holes keeps its former value.
int32_t read_holes_flag(int32_t bag, int32_t* holes) {
  int32_t ignore = 0, fill = 0;
  int32_t r = get_attribute_int(bag, kIgnoreHolesKey, kAttributeValue, &ignore);
  if (r < 0) return r;
  if ((r = get_attribute_int(bag, kFillHolesKey, kAttributeValue, &fill)) < 0) return r;
  *holes = (ignore | fill) != 0 ? 1 : 0;
  return 0;
}

// Moves a setting by scaler times d, with the movement cut toward zero before it is added. With
// scaler -45/127 and d = 64 the product is about -22.7, so a field of 100 becomes 78.
int32_t scaled(int32_t field, double scaler, int32_t d) {
  const double moved = std::trunc(scaler * d);
  const double v = field + moved;
  // Written as a negation so that a NaN also ends at 0. A negative field becomes 0 here even when
  // d is 0.
  if (!(v > 0)) return 0;
  // The upper bound is tested while the value is still a double, since converting a double beyond
  // the int32_t range is undefined.
  return v > 2147483647.0 ? 2147483647 : static_cast<int32_t>(v);
}

using pageprep::flag_setting;
using pageprep::kLevelReach;
using pageprep::level_setting;
using pageprep::pixels_setting;
using pageprep::setting_row;
using pageprep::SettingInfo;
using pageprep::SettingType;
using Row = pageprep::SettingRow<blank_page_settings>;

// The defaults are the record's own (blank_page_settings). Levels and
// level differences are held within kLevelReach, distances in pixels at
// 300 dpi within kMaxPixelsAt300, flags are kept as given.
//
// Counts of edge and black pixels per 300 x 300 dpi, scaled by both
// resolutions in 32 bits.
constexpr double kMostPixelCount = 100000;
// The row holds a range but no default; an absent key leaves the value that the record was
// initialised with.
constexpr Row count_row(const char* key, const char* meaning, int32_t blank_page_settings::*field) {
  return setting_row(key, SettingType::kInt, -kMostPixelCount, kMostPixelCount, meaning, field);
}

// Read before the holes flag, in lookup order.
constexpr Row kLeadingRows[] = {
    flag_setting("CBlkPage.Scanner_Bkg_Detect.Bool", "1: paint the scanner background before judging",
             &blank_page_settings::scanner_bkg_detect),
    level_setting("CBlkPage.Scanner_Bkg_Diff.Int", "level difference from the scanner background",
              &blank_page_settings::scanner_bkg_diff),
    pixels_setting("CBlkPage.Scanner_Bkg_Fill_Dist.Int", "reach of the scanner background fill",
               &blank_page_settings::scanner_bkg_fill_dist),
    pixels_setting("CBlkPage.Scanner_Bkg_Picture_Reject_Coe.Int",
                   "coefficient that keeps pictures out of the scanner background",
                   &blank_page_settings::scanner_bkg_picture_reject),
    flag_setting("Nivra.Blank.Page.Detect.Bleed.Through", "1: check for bleed-through",
                 &blank_page_settings::bleed_through),
};
// Read after the holes flag, in lookup order.
constexpr Row kTrailingRows[] = {
    flag_setting("CBlkPage.Ignore_Corners.Bool", "1: leave the page corners out", &blank_page_settings::ignore_corners),
    count_row("CBlkPage.Min_Count_Edge.Int", "edge pixels that make content", &blank_page_settings::edge_limit),
    count_row("CBlkPage.Min_Count_Black.Int", "black pixels that make content", &blank_page_settings::black_limit),
    pixels_setting("CBlkPage.Step_In.Int", "margin left out inside the page", &blank_page_settings::step_in),
    pixels_setting("CBlkPage.Run.Int", "run length of an edge", &blank_page_settings::run),
    level_setting("CBlkPage.Color_Edge.Int", "colour difference of an edge", &blank_page_settings::colour_edge),
    level_setting("CBlkPage.Scanner_Bkg_Thr.Int", "level difference from the scanner background",
              &blank_page_settings::scanner_bkg_thr),
    level_setting("CBlkPage.Page_Bkg_Thr.Int", "level difference from the page background",
                  &blank_page_settings::page_bkg_thr),
    level_setting("CBlkPage.Page_Color_Edge_Thr.Int", "colour edge on the page background",
              &blank_page_settings::page_colour_edge_thr),
    pixels_setting("CBlkPage.X_Look_Dist_1.Int", "first search distance of the side alignment",
               &blank_page_settings::look_dist_1),
    pixels_setting("CBlkPage.X_Look_Dist_2.Int", "second search distance of the side alignment",
               &blank_page_settings::look_dist_2),
    pixels_setting("CBlkPage.Match_Block_Width.Int", "width of a matched block", &blank_page_settings::block_width),
    pixels_setting("CBlkPage.Match_Block_Height.Int", "height of a matched block", &blank_page_settings::block_height),
    pixels_setting("CBlkPage.Min_Block_Count.Int", "matched blocks the alignment needs",
                   &blank_page_settings::block_count),
    pixels_setting("CBlkPage.Max_Speck_Size.Int", "largest speck left out", &blank_page_settings::speck_size),
    setting_row("CBlkPage.Max_Stretch_Factor.Double", -kLevelReach, kLevelReach, "largest stretch between the sides",
                &blank_page_settings::stretch_factor),
    level_setting("CBlkPage.Bright_Thr.Int", "level above which a pixel is bright", &blank_page_settings::bright_thr),
    level_setting("CBlkPage.BT_Edge_Thr.Int", "edge level of bleed-through", &blank_page_settings::bt_edge_thr),
    level_setting("CBlkPage.BT_Gray_Thr.Int", "grey level of bleed-through", &blank_page_settings::bt_grey_thr),
    pixels_setting("CBlkPage.BT_Radius.Int", "radius of the bleed-through check", &blank_page_settings::bt_radius),
};

// The sensitivity is a level 0..255 around the neutral 128.
constexpr SettingInfo kSensitivity{kSensitivityKey, SettingType::kInt, kNeutralSensitivity, 0, 255,
                                   "how readily a page has content: 0..255, 128 neutral"};

// The change of the scaled settings per step of sensitivity; beyond a
// thousand per step every value is at its range's end already.
struct blank_scalers {
  // Edge and black counts have separate scalers for the two directions, while the other settings
  // share one for both.
  double edge_above, edge_below, black_above, black_below, speck, colour_edge, scanner_bkg, page_bkg, page_colour_edge,
      bright, bt_edge, bt_grey, bt_radius;
};
using ScalerRow = pageprep::SettingRow<blank_scalers>;
constexpr double kMostScaler = 1000;
// Unlike the rows of blank_page_settings, a scaler row carries its default in its SettingInfo, so
// the defaults have to be applied to the record before the bag is read. The pointer for an integer
// field stays null because the scalers are doubles.
constexpr ScalerRow scaler_row(const char* key, double value, double blank_scalers::*field) {
  return ScalerRow{SettingInfo{key, SettingType::kDouble, value, -kMostScaler, kMostScaler,
                               "change per step of sensitivity"},
                   nullptr, field};
}
// The negative defaults lower the limits as sensitivity rises, so less ink is enough to make
// content. At sensitivity 0, d is -128 and the edge limit rises by trunc(125.98) = 125, the black
// limit by trunc(1108.66) = 1108. A scaler of 0 leaves its setting unmoved by sensitivity unless
// the bag supplies another value.
constexpr ScalerRow kScalerRows[] = {
    scaler_row("CBlkPage.Pos_Min_Count_Edge_Scaler.Double", -45.0 / 127, &blank_scalers::edge_above),
    scaler_row("CBlkPage.Neg_Min_Count_Edge_Scaler.Double", -125.0 / 127, &blank_scalers::edge_below),
    scaler_row("CBlkPage.Pos_Min_Count_Black_Scaler.Double", -270.0 / 127, &blank_scalers::black_above),
    scaler_row("CBlkPage.Neg_Min_Count_Black_Scaler.Double", -1100.0 / 127, &blank_scalers::black_below),
    scaler_row("CBlkPage.Max_Speck_Size_Scaler.Double", -12.0 / 127, &blank_scalers::speck),
    scaler_row("CBlkPage.Color_Edge_Scaler.Double", 0, &blank_scalers::colour_edge),
    scaler_row("CBlkPage.Scanner_Bkg_Thr_Scaler.Double", 0, &blank_scalers::scanner_bkg),
    scaler_row("CBlkPage.Page_Bkg_Thr_Scaler.Double", 0, &blank_scalers::page_bkg),
    scaler_row("CBlkPage.Page_Color_Edge_Thr_Scaler.Double", 0, &blank_scalers::page_colour_edge),
    scaler_row("CBlkPage.Bright_Thr_Scaler.Double", 0, &blank_scalers::bright),
    scaler_row("CBlkPage.Bt_Edge_Thr_Scaler.Double", 0, &blank_scalers::bt_edge),
    scaler_row("CBlkPage.Bt_Gray_Thr_Scaler.Double", 0, &blank_scalers::bt_grey),
    scaler_row("CBlkPage.Bt_Radius_Scaler.Double", 0, &blank_scalers::bt_radius),
};

// A setting that the sensitivity moves: its row and its scalers above and
// below the neutral level.
struct ScaledSetting {
  // Points into kTrailingRows and supplies both the field to move and the range to hold it in, so
  // the range is stated in one place.
  const Row* row;
  // Also used at exactly 128, where d is 0 and the choice makes no difference.
  double blank_scalers::*above;
  // May name the same scaler as above; the sign of d then gives the direction. For the speck size,
  // sensitivity 192 moves it by -6 and 64 by +6.
  double blank_scalers::*below;
};
// Searches the trailing rows alone. A field listed among the leading rows gives null, which the
// static_assert below turns into a build error.
constexpr const Row* row_of(int32_t blank_page_settings::*field) {
  for (const Row& row : kTrailingRows)
    if (row.int_field == field) return &row;
  return nullptr;
}
constexpr ScaledSetting kScaledSettings[] = {
    {row_of(&blank_page_settings::edge_limit), &blank_scalers::edge_above, &blank_scalers::edge_below},
    {row_of(&blank_page_settings::black_limit), &blank_scalers::black_above, &blank_scalers::black_below},
    {row_of(&blank_page_settings::speck_size), &blank_scalers::speck, &blank_scalers::speck},
    {row_of(&blank_page_settings::colour_edge), &blank_scalers::colour_edge, &blank_scalers::colour_edge},
    {row_of(&blank_page_settings::scanner_bkg_thr), &blank_scalers::scanner_bkg, &blank_scalers::scanner_bkg},
    {row_of(&blank_page_settings::page_bkg_thr), &blank_scalers::page_bkg, &blank_scalers::page_bkg},
    {row_of(&blank_page_settings::page_colour_edge_thr), &blank_scalers::page_colour_edge,
     &blank_scalers::page_colour_edge},
    {row_of(&blank_page_settings::bright_thr), &blank_scalers::bright, &blank_scalers::bright},
    {row_of(&blank_page_settings::bt_edge_thr), &blank_scalers::bt_edge, &blank_scalers::bt_edge},
    {row_of(&blank_page_settings::bt_grey_thr), &blank_scalers::bt_grey, &blank_scalers::bt_grey},
    {row_of(&blank_page_settings::bt_radius), &blank_scalers::bt_radius, &blank_scalers::bt_radius},
};
// Rql_LoadSettings dereferences each row without a test, so a row dropped from kTrailingRows or
// moved to kLeadingRows has to stop the build.
static_assert([] {
  for (const ScaledSetting& scaled_setting : kScaledSettings)
    if (scaled_setting.row == nullptr) return false;
  return true;
}(), "every scaled setting has its row");

}  // namespace

namespace CBlkPage {

// Decides whether the page has to be judged and updates the remembered values on the way, so
// calling it twice for one page can give two answers. With 128 remembered, a judged page at 140 is
// enabled; the next call at 140 finds no change. Every error return leaves *enabled at 0.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag, side_bag = kFrontSideBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  if ((r = get_current_side_bag(bag, 1, &side_bag)) < 0) return r;
  int32_t detect_only = 0;
  if ((r = get_attribute_int(side_bag, kDetectOnlyKey, kAttributeValue, &detect_only)) < 0) return r;
  // Copied before the deletion switch is looked at; the disabled branch below overwrites it with
  // 0.
  if ((r = put_attribute_int(side_bag, kIsDetectOnlyKey, kAttributeValue, detect_only)) < 0) return r;
  int32_t deletion = 0;
  if ((r = get_attribute_int(image_bag, kDeletionKey, kAttributeValue, &deletion)) < 0) return r;
  // With deletion off, the side's results are cleared so that no earlier verdict stays in its bag.
  // Forgetting both remembered values makes the next page with deletion on count as changed, even
  // if it is marked as judged.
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
  // Stored as soon as it differs, so one change forces one new judgement. The holes flag is
  // compared separately below, even when this test has already found a change; otherwise its old
  // value would remain and trigger again on a later page.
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
  // The module is skipped when the page is judged, nothing changed and the hardware flag is 0.
  // Judged 1 with hardware 1 still enables it, as does judged 0 with any hardware value.
  int32_t judged = 0, hardware = 0;
  if ((r = get_attribute_int(image_bag, kJudgedKey, kAttributeValue, &judged)) < 0) return r;
  if ((r = get_attribute_int(image_bag, kHardwareKey, kAttributeValue, &hardware)) < 0) return r;
  *enabled = (judged != 0 && !changed && hardware == 0) ? 0 : 1;
  return 0;
}

// Fills *s in layers: the record's defaults, the bag's values, then the movement by sensitivity.
// The bag here is the side's image bag. On a negative return *s may be partly filled and should
// not be used.
int32_t Rql_LoadSettings(int32_t bag, int32_t scanner_bkg_is_black, blank_page_settings* s) {
  *s = blank_page_settings{};
  int32_t r = pageprep::read_setting_rows<blank_page_settings>(bag, kLeadingRows, s);
  if (r < 0) return r;
  // Has to follow the leading rows, which would otherwise set the flag again. Any value other than
  // 1 for the scanner background switches its detection off, whatever the bag asks for.
  if (scanner_bkg_is_black != 1) s->scanner_bkg_detect = 0;
  if ((r = read_holes_flag(bag, &s->holes)) < 0) return r;
  if ((r = pageprep::read_setting_rows<blank_page_settings>(bag, kTrailingRows, s)) < 0) return r;
  int32_t sensitivity = kNeutralSensitivity;
  if ((r = pageprep::read_int_setting(bag, kSensitivity, &sensitivity)) < 0) return r;
  blank_scalers scalers{};
  // Applied before the bag is read, so that a scaler missing from the bag keeps its default
  // instead of the 0 from the initialisation.
  pageprep::apply_setting_defaults<blank_scalers>(kScalerRows, &scalers);
  if ((r = pageprep::read_setting_rows<blank_scalers>(bag, kScalerRows, &scalers)) < 0) return r;
  // Each scaled setting moves by its scaler per step of sensitivity away
  // from the neutral level, and is held to its own range again.
  const int32_t d = sensitivity - kNeutralSensitivity;
  // Selects the scaler for the direction of the move. At sensitivity 192, d = 64 and the edge
  // limit changes by -22; at 100, d = -28 and -125/127 * -28 = 27.6 gives +27.
  const bool positive = sensitivity >= kNeutralSensitivity;
  for (const ScaledSetting& scaled_setting : kScaledSettings) {
    const double scaler = scalers.*(positive ? scaled_setting.above : scaled_setting.below);
    // Refers to the value loaded from the trailing rows and changes it in place, so this loop has
    // to run after them and once per load. A second pass would move the settings twice.
    int32_t& field = s->*scaled_setting.row->int_field;
    field = static_cast<int32_t>(pageprep::setting_within(static_cast<double>(scaled(field, scaler, d)),
                                                          scaled_setting.row->info.lo, scaled_setting.row->info.hi));
  }
  return 0;
}

// Adds to *out without clearing it, in the order in which Rql_LoadSettings reads the tables. The
// two shared hole keys are not part of the list, as they are read outside the tables.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out) {
  pageprep::append_setting_infos<blank_page_settings>(kLeadingRows, out);
  pageprep::append_setting_infos<blank_page_settings>(kTrailingRows, out);
  out->push_back(kSensitivity);
  pageprep::append_setting_infos<blank_scalers>(kScalerRows, out);
}

// A verdict of 1 means blank and 0 means content. Zero is written as well, so it replaces the
// verdict of an earlier run.
int32_t Rql_SaveResults(int32_t side_bag, int32_t verdict) {
  return put_attribute_int(side_bag, kBlankKey, kAttributeValue, verdict);
}

}  // namespace CBlkPage

// Tests one or two sides and, when both have content, may check them for bleed-through. The tests
// paint holes and scanner background into the image they get, hence the clones. With two_sides 0
// the function returns before it uses second.
int32_t detect_blank_pages(int32_t two_sides, blank_side first, blank_side second) {
  image_record copy1, copy2;
  // Both records are initialised before the guard exists, because its destructor frees both on
  // every return, including those where copy2 was not cloned.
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
  // Set before the clone, so a side whose clone fails reads as not blank.
  if (first.verdict != nullptr) *first.verdict = 0;
  int32_t r = clone_image(first.image, &copy1);
  if (r < 0) return r;
  r = test_side_blank(first.settings, &copy1, first.quad, first.hole_count, first.holes, first.median, &v1);
  // Stored before r is checked. A test that rejects its input early leaves v1 at its initial 0, so
  // the caller still gets a defined verdict.
  if (first.verdict != nullptr) *first.verdict = v1;
  if (r < 0) return r;
  if (two_sides == 0) return 0;
  if (second.verdict != nullptr) *second.verdict = 0;
  if ((r = clone_image(second.image, &copy2)) < 0) return r;
  r = test_side_blank(second.settings, &copy2, second.quad, second.hole_count, second.holes, second.median, &v2);
  if (second.verdict != nullptr) *second.verdict = v2;
  if (r < 0) return r;
  // Runs only if both sides were found to have content: verdicts 1 and 0 skip it. The first side's
  // settings govern the check for both sides, so the order of the arguments matters. It works on
  // the copies as the two tests left them, painted areas included.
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

// What run gathers about one side. The image bag holds the picture and the done mark, the side bag
// the detection results and the verdict. holes is borrowed from the array that run owns.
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

// Fills in what decides whether the side takes part. A missing bag at the image read is no error
// but leaves present false, as does an image without rows; other negative codes are passed on.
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

// Loads what the test needs for a side already read by read_side. which is 1 for the current side
// and 0 for the other, and has to match the image bag in side.
int32_t prepare_side(int32_t bag, int32_t which, side_input* side) {
  int32_t r = get_current_side_bag(bag, which, &side->side_bag);
  if (r < 0) return r;
  auto* detect = new (std::nothrow) page_detect_results;
  if (detect == nullptr) return map_module_error(kPpNoMemory);
  std::memset(detect, 0, sizeof(*detect));
  // The steps up to the delete collect their status in r instead of returning, so that detect is
  // released on success and failure alike.
  r = load_page_detect_results(side->side_bag, 0, detect, side->image);
  if (r >= 0) {
    side->quad = detect->page;
    const uint8_t* m = detect->scanner_bkg.median;
    const bool colour = side->image.samples_per_pixel >= 3;
    // A grey side has one channel, so its first median is repeated: 200, 10, 10 becomes 200, 200,
    // 200.
    for (int32_t k = 0; k < 3; ++k) side->median[k] = colour ? m[k] : m[0];
    r = Rql_LoadSettings(side->image_bag, detect->scanner_bkg.is_black, &side->settings);
  }
  delete detect;
  if (r < 0) return r;
  return CHoleDet::Rql_LoadResults(side->side_bag, side->holes);
}

// The result points into side for the median, the holes and the verdict, so side has to outlive
// its use. Without a verdict pointer nothing is written back.
blank_side as_blank_side(side_input& side, bool with_verdict) {
  return {side.settings, side.image, side.quad, side.median, side.holes->holes_found, side.holes->holes,
          with_verdict ? &side.verdict : nullptr};
}

// Called after the verdicts are stored, so that a failed save does not leave a side marked as
// done.
int32_t mark_done(const side_input& side) { return put_attribute_int(side.image_bag, kDoneKey, kAttributeValue, 1); }

// Judges both sides together when both are present, otherwise the one that is there. Errors from
// the bags are returned as they are, while codes from detect_blank_pages go through
// map_module_error.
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
  // One side not yet done is enough to judge both. A front judged alone earlier is judged again
  // once its back is present, because bleed-through needs the two together.
  if (a.present && b.present && (!a.done || !b.done)) {
    if ((r = prepare_side(bag, 1, &a)) < 0) return r;
    if ((r = prepare_side(bag, 0, &b)) < 0) return r;
    // The front goes first whichever side is current, so the front's settings govern the
    // bleed-through check. Both names are references, so the verdicts still land in a and b for
    // the saves below.
    side_input& f = front == 1 ? a : b;
    side_input& k = front == 1 ? b : a;
    const int32_t d = detect_blank_pages(1, as_blank_side(f, true), as_blank_side(k, true));
    if (d < 0) return map_module_error(d);
    if ((r = Rql_SaveResults(a.side_bag, a.verdict)) < 0) return r;
    if ((r = Rql_SaveResults(b.side_bag, b.verdict)) < 0) return r;
    if ((r = mark_done(a)) < 0) return r;
    return mark_done(b);
  }
  // Reached with at most one side present, or with both present and done. In the latter case, and
  // when the single side is done, one is null and nothing is written.
  side_input* one = a.present && !a.done ? &a : (b.present && !b.done ? &b : nullptr);
  if (one == nullptr) return 0;
  if ((r = prepare_side(bag, one == &a ? 1 : 0, one)) < 0) return r;
  // The second argument only fills the parameter: the same side without a verdict pointer, which
  // two_sides 0 leaves unused.
  const int32_t d = detect_blank_pages(0, as_blank_side(*one, true), as_blank_side(*one, false));
  if (d < 0) return map_module_error(d);
  if ((r = Rql_SaveResults(one->side_bag, one->verdict)) < 0) return r;
  return mark_done(*one);
}

}  // namespace

// The lambda keeps bag by value, so run works on the same bag that the enable rule is given.
int32_t Rql_ProcessProc(int32_t bag) {
  return run_geometry_module(bag, "CBlkPage.rql", GetRqlEnableFromAttributeStore, [bag] { return run(bag); });
}

}  // namespace CBlkPage
