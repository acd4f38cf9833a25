// Loading of the page-detection settings of one side; see
// page_detect_settings.h and PageDetectSettings.h.
#include "pageprep/PageDetectSettings.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/ScanBacking.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/SharedSettingKeys.h"

namespace {

// Fills the page-detection record of one scanned side from attribute bags and can list the
// settings behind it. Constant tables pair a key, a default and a range with a record field; a
// Loader walks them in order and tries side and colour variants of a key before its plain form.
// Some values depend on others, so load_page_detect_settings keeps a fixed order: requests,
// rotation, edge search, side fit, search image, then choice, offsets, fit, cut and shadows. The
// first store failure stops further reading and is returned, leaving the record partly filled. The
// second-pass deltas go through the same Loader into their own record.
constexpr const char* kPrefix = "CSkewDetect";
// Must equal the length of kPrefix: read_side_setting compares this many characters and then uses
// it to index the one that follows.
constexpr size_t kPrefixLength = 11;
// The neutral threshold. normalize_bkg_thresholds takes a threshold above it as a floor for the
// backing range, one below it as a ceiling, and exactly 128 as undecided.
constexpr uint8_t kMiddle = 128;
// Distances and row counts in pixels; the searches scale and add them to
// image sizes in 32 bits.
constexpr int32_t kMostPixels = static_cast<int32_t>(pageprep::kMaxPixelsAt300);
// The grey-level difference a shadow may show.
constexpr int32_t kMostLevels = 255;
// Angles and angle limits in degrees: within one turn.
constexpr double kMostDegrees = 360;
// The penalties weigh a candidate outline's faults against its support:
// beyond this one fault outweighs any support a page can show.
constexpr double kMostPenalty = 1e6;
// Fitting margins in inches: beyond any sheet.
constexpr double kMostInches = 100;
// Turns in hundredths of a degree: one turn either way.
constexpr double kMostHundredths = 36000;
// The operator's requests, which the scanner-completion decision reads too.
constexpr const char* kAutoCropKey = "auto_crop";
// Neither request key starts with kPrefix, so the side lookup would report both as missing. The
// tables therefore read them from the job bag, while GetRqlEnableFromAttributeStore reads the same
// two names from an image bag.
constexpr const char* kAutoDeskewKey = "auto_deskew";

// The three overloads choose the store's getter by the type of the value pointer, which lets
// read_side_setting and Loader::value be written once. A field of a further type needs its own
// overload here before a row can use it.
int32_t get_typed(int32_t bag, const char* key, const char* field, int32_t* value) {
  return get_attribute_int(bag, key, field, value);
}
int32_t get_typed(int32_t bag, const char* key, const char* field, uint8_t* value) {
  return get_attribute_byte(bag, key, field, value);
}
int32_t get_typed(int32_t bag, const char* key, const char* field, double* value) {
  return get_attribute_double(bag, key, field, value);
}

// Looks a key up from the most specific name to the plainest. For CSkewDetect.conf_low on a grey
// front side it tries CSkewDetect.front.gray.conf_low, CSkewDetect.front.conf_low,
// CSkewDetect.gray.conf_low and then CSkewDetect.conf_low. When both a side name and a colour name
// are stored, the side name wins because it is tried first.
template <typename T>
int32_t read_side_setting(int32_t bag, int32_t is_front, int32_t is_color, const char* key, const char* field,
                          T* value) {
  // A key without the prefix is reported missing without asking the store, even if the bag holds
  // it; such a key needs the image or job lookup. The comparison is exact, including case.
  if (std::strncmp(key, kPrefix, kPrefixLength) != 0) return kAttributeNotFound;
  // The dot after the prefix is optional in the key passed in, and the first three candidates put
  // it back. Indexing is in bounds because the prefix has matched, so this character is at worst
  // the closing zero.
  const std::string name =
      key[kPrefixLength] == '.' ? std::string(key + kPrefixLength + 1) : std::string(key + kPrefixLength);
  const std::string side = is_front != 0 ? "front" : "back";
  const std::string colour = is_color != 0 ? "color" : "gray";
  const std::string prefix = kPrefix;
  const std::string candidates[] = {prefix + "." + side + "." + colour + "." + name, prefix + "." + side + "." + name,
                                    prefix + "." + colour + "." + name, key};
  for (const std::string& candidate : candidates) {
    const int32_t r = get_typed(bag, candidate.c_str(), field, value);
    // A failure ends the search just as a hit does. Otherwise a store error under a specific name
    // would be hidden by a value found under a more general one.
    if (r != kAttributeNotFound) return r;
  }
  return kAttributeNotFound;
}

void apply_bound(uint8_t t, bool raise, uint8_t* low, uint8_t* high) {
  for (int k = 0; k < 3; ++k) {
    low[k] = raise ? std::max(t, low[k]) : std::min(t, low[k]);
    high[k] = raise ? std::max(t, high[k]) : std::min(t, high[k]);
  }
}

using pageprep::kNoRangeHi;
using pageprep::kNoRangeLo;
using pageprep::SettingInfo;
using pageprep::SettingType;
using Settings = page_detect_settings;
using Deltas = page_detect_delta_settings;

// Where a page-detection setting is looked up: the side/colour names in the
// image bag (for the current side, or always the front's), the image bag
// itself, or the job bag.
enum class Lookup : uint8_t { kSide, kFrontSide, kImage, kJob };

// A row of the page detection's tables: the setting, where it is looked up
// and, for the few whose default is another setting's value, that field.
template <typename Record>
struct PageDetectRow {
  // Carries the info and one member pointer of the type the row was built for. The pointers of the
  // other types stay null, which is how Loader::rows tells what to read.
  pageprep::SettingRow<Record> row;
  Lookup where = Lookup::kSide;
  // Null when the default is a fixed number. Otherwise the field is taken from the record at the
  // moment this row is reached, so the row that fills it has to stand earlier in the table. Rows
  // with double and byte fields ignore it.
  int32_t Record::*default_from = nullptr;
};

// The integer settings are counts, steps, distances in pixels, levels,
// shares and confidences that the searches compare with or add to image
// sizes, and switches: unless a row says otherwise, one is held within
// kMostPixels either way, where every sum and product with a page size
// stays within 32 bits and no count or distance reaches beyond a page.
constexpr double kMostLow = -kMostPixels, kMostHigh = kMostPixels;
// The default is kept as a double because one info type serves ints, switches, bytes and doubles;
// a 32-bit integer survives the trip exactly. The range applies to the default as well, so a
// preset outside lo..hi would not reach the record unchanged.
template <typename Record>
constexpr PageDetectRow<Record> int_row(const char* key, int32_t Record::*field, int32_t preset, const char* meaning,
                                        Lookup where = Lookup::kSide, double lo = kMostLow, double hi = kMostHigh) {
  return {{SettingInfo{key, SettingType::kInt, static_cast<double>(preset), lo, hi, meaning}, field}, where};
}
// Has no default for the lookup, unlike int_row: a switch's row must name its bag.
template <typename Record>
constexpr PageDetectRow<Record> bool_row(const char* key, int32_t Record::*field, int32_t preset, const char* meaning,
                                         Lookup where) {
  // A switch is only compared with 1: any value means something.
  return {{SettingInfo{key, SettingType::kBool, static_cast<double>(preset), -pageprep::kAnyInt - 1, pageprep::kAnyInt,
                       meaning},
           field},
          where};
}
// Has no lookup parameter, so these settings go through the side and colour names of the image
// bag. The limits have no default either, since the units differ between pixels, degrees, inches
// and penalties. The null fills the place of the integer field.
template <typename Record>
constexpr PageDetectRow<Record> double_row(const char* key, double Record::*field, double preset, const char* meaning,
                                           double lo, double hi) {
  return {{SettingInfo{key, SettingType::kDouble, preset, lo, hi, meaning}, nullptr, field}};
}
// The range 0..255 covers whatever a byte can hold, so holding the value to it changes nothing; it
// is there for the listed info.
template <typename Record>
constexpr PageDetectRow<Record> byte_row(const char* key, uint8_t Record::*field, uint8_t preset, const char* meaning) {
  return {
      {SettingInfo{key, SettingType::kByte, static_cast<double>(preset), 0, 255, meaning}, nullptr, nullptr, field}};
}
// A distance or row count in pixels, held within lo..kMostPixels.
template <typename Record>
constexpr PageDetectRow<Record> pixels_row(const char* key, int32_t Record::*field, int32_t preset, const char* meaning,
                                           int32_t lo) {
  // Leaves the lower limit to the caller: 0 suits widths and row counts, while the cut offsets
  // pass -kMostPixels because a negative offset moves the cut inward.
  return int_row(key, field, preset, meaning, Lookup::kSide, lo, kMostPixels);
}
// A row whose default is the value another field has by then.
template <typename Record>
constexpr PageDetectRow<Record> defaults_to(PageDetectRow<Record> row, int32_t Record::*from) {
  // The row comes in by value, so this works on a copy and can wrap a row builder inside a
  // constexpr table. The number given to the wrapped row remains in its info, where the listing
  // shows it, but Loader::rows does not use it.
  row.default_from = from;
  return row;
}
// Builds an info without a record field, for settings that a function reads by hand because they
// go into a local, take a default worked out while loading, or are read under a condition.
constexpr SettingInfo int_info(const char* key, int32_t preset, const char* meaning, double lo = kMostLow,
                               double hi = kMostHigh) {
  return SettingInfo{key, SettingType::kInt, static_cast<double>(preset), lo, hi, meaning};
}
constexpr SettingInfo byte_info(const char* key, uint8_t preset, const char* meaning) {
  return SettingInfo{key, SettingType::kByte, static_cast<double>(preset), 0, 255, meaning};
}

// Reads settings one after another; after the first store failure nothing
// more is read or written and the failure is kept.
class Loader {
 public:
  // The bags and both flags stay fixed for the loader's life, so one loader serves one side of one
  // image. Both flags count as set when they are not zero.
  Loader(int32_t image_bag, int32_t job_bag, int32_t is_front, int32_t is_color)
      : image_bag_(image_bag), job_bag_(job_bag), is_front_(is_front), is_color_(is_color) {}

  // Callers test this before they use a value just read or derive another from it, because after a
  // failure value() leaves its target as it was.
  bool ok() const { return result_ >= 0; }
  // Gives the first failure code or 0, so that positive codes from the store do not leak out as a
  // result.
  int32_t result() const { return result_ < 0 ? result_ : 0; }

  // One setting into *field, preset to `preset` and held to the row's range
  // when it has one; returns whether the key was found.
  template <typename T>
  bool value(const SettingInfo& info, Lookup where, T* field, T preset) {
    // Comes before the preset is written. A field reached after a failure therefore keeps what the
    // caller had in it, and does not even receive its default.
    if (!ok()) return false;
    *field = preset;
    // The preset is already in the field at this point, and a lookup that finds nothing is relied
    // on to leave it there.
    int32_t r = kAttributeNotFound;
    switch (where) {
      case Lookup::kSide:
        r = read_side_setting(image_bag_, is_front_, is_color_, info.key, kAttributeValue, field);
        break;
      case Lookup::kFrontSide:
        // Passes 1 for the side whatever side is being loaded, while the colour is still the
        // loader's own. Both sides then read the same trust settings.
        r = read_side_setting(image_bag_, 1, is_color_, info.key, kAttributeValue, field);
        break;
      case Lookup::kImage:
        r = get_typed(image_bag_, info.key, kAttributeValue, field);
        break;
      case Lookup::kJob:
        r = get_typed(job_bag_, info.key, kAttributeValue, field);
        break;
    }
    // A row with lo above hi has no range and skips this step. The check also covers the preset,
    // so a default borrowed from another field is held to this row's limits, and not just to those
    // of the field it came from.
    if (info.lo <= info.hi) {
      *field = pageprep::setting_within(*field, static_cast<T>(info.lo), static_cast<T>(info.hi));
    }
    // The result is false both for a missing key and for a failure. A caller that wants to act on
    // a missing key has to ask ok() as well, as read_search_image does.
    return keep(r);
  }
  // With the row's own default.
  template <typename T>
  bool value(const SettingInfo& info, Lookup where, T* field) {
    // The cast returns the double in the info to the field's own type; the defaults of int and
    // byte rows were whole numbers of that type to begin with.
    return value(info, where, field, static_cast<T>(info.default_value));
  }
  // The rows in table order into the record.
  template <typename Record>
  void rows(std::span<const PageDetectRow<Record>> table, Record* record) {
    // There is no early exit after a failure: value() then does nothing, so the remaining rows
    // pass without effect. This is why the loading functions can call rows() several times in a
    // row and look at the result once.
    for (const PageDetectRow<Record>& r : table) {
      const SettingInfo& info = r.row.info;
      if (r.row.int_field != nullptr) {
        // With default_from set, the preset is the borrowed field's value after its own lookup. If
        // thr_streak_color_edge was read as 20 and no grey key is stored, thr_streak_gray_edge
        // becomes 20 and not the 16 in its row.
        const int32_t preset =
            r.default_from != nullptr ? record->*r.default_from : static_cast<int32_t>(info.default_value);
        value(info, r.where, &(record->*r.row.int_field), preset);
      }
      if (r.row.double_field != nullptr) value(info, r.where, &(record->*r.row.double_field));
      if (r.row.byte_field != nullptr) value(info, r.where, &(record->*r.row.byte_field));
    }
  }
  // Writes to the job bag under the same rule as reading: nothing is stored after an earlier
  // failure, and a failing write becomes the loader's result.
  void put_job(const char* key, int32_t value) {
    if (ok()) keep(put_attribute_int(job_bag_, key, kAttributeValue, value));
  }

 private:
  // Records a negative code and reports whether the key was there. The callers test ok() before
  // they touch the store, so a recorded failure is not replaced by a later one.
  bool keep(int32_t r) {
    if (r < 0) result_ = r;
    return r == kAttributeFound;
  }

  int32_t image_bag_;
  int32_t job_bag_;
  int32_t is_front_;
  int32_t is_color_;
  // Stays 0 until a store call fails, then holds that negative code for the rest of the loader's
  // life; there is no way to reset it.
  int32_t result_ = 0;
};

// The tables, in the order the loader reads them. Most keys take the
// "CSkewDetect." side/colour lookup; a few are read from the job or image bag
// as named.

// What the operator asked for.
constexpr PageDetectRow<Settings> kRequestRows[] = {
    int_row(kAutoCropKey, &Settings::auto_crop, 0, "Cut the page out of its backing.", Lookup::kJob),
    int_row(kAutoDeskewKey, &Settings::auto_deskew, 0, "Straighten the page.", Lookup::kJob),
    int_row("CSkewDetect.page_already_deskewed_and_cropped", &Settings::page_already_deskewed_and_cropped, 0,
            "The page comes straight and cut: nothing to detect."),
};
// Read after the scanner's own processing has been looked up. read_requests then combines
// auto_deskew_content with auto_deskew, so the values in the record can differ from the stored
// ones.
constexpr PageDetectRow<Settings> kMethodRows[] = {
    int_row("auto_deskew_edges", &Settings::auto_deskew_edges, 1, "Straighten by the page's edges.", Lookup::kJob),
    int_row("auto_deskew_content", &Settings::auto_deskew_content, 0, "Straighten by the page's content.",
            Lookup::kJob),
};

// The scanner's own processing, read from the current image bag (each 0
// when missing).
constexpr SettingInfo kVeryLongDocInfo =
    int_info("Qvxscsi.DocSetup.VeryLongDoc.Enable", 0, "The scanner is in very-long-document mode.");
constexpr SettingInfo kScannerDeskewedInfo =
    int_info("QvxScsi.Deskew.Complete", 0, "The scanner has straightened the page.");
constexpr SettingInfo kScannerCroppedInfo = int_info("QvxScsi.AutoCrop.Complete", 0, "The scanner has cut the page.");
// This info and the three before it are used in loading for their keys alone:
// GetRqlEnableFromAttributeStore fetches the integers directly, without a Loader. Their defaults
// and ranges matter just for the listing, and changing them here does not change what is read.
constexpr SettingInfo kHardwareInfo =
    int_info(kHardwareAvailableKey, 0, "The scanner's own processing is there (0 or 1).");

// The requested rotation, in hundredths of a degree.
// The backing the operator expects, read by the module before the loader
// (ScanBacking.h).
constexpr SettingInfo kScanBackingInfo = int_info(
    kScanBackingKey, kAnyBacking, "The scans' backing: 0 any, 1 dark (a scan showing none is kept whole), 2 light.",
    kAnyBacking, kLightBacking);
// The limits are in hundredths, so 36000 is one full turn. Together with a polar turn of the same
// range the requested rotation can reach 720 degrees either way.
constexpr SettingInfo kRotateInfo =
    int_info("rotate_angle", 0, "A turn to add, in hundredths of a degree.", -kMostHundredths, kMostHundredths);
// When this is not 0 the polar angle in the job bag is not added, as the turn would otherwise be
// made twice.
constexpr SettingInfo kPolarDoneInfo =
    int_info("QvxScsi.PolarRotation.Complete", 0, "The scanner has made the polar turn itself.");
// The default 0 equals the value written back after use, so a cleared key and a missing one mean
// the same to the next side.
constexpr SettingInfo kPolarInfo =
    int_info("polar_rotate_angle", 0, "A one-time turn, in hundredths of a degree, cleared after use.",
             -kMostHundredths, kMostHundredths);
// Hundredths of a degree, 1 when not given (the deskew module's default).
constexpr SettingInfo kPassthroughInfo =
    int_info(kPassthroughAngleKey, 1, "Angles below this, in hundredths of a degree, count as straight.",
             -kMostHundredths, kMostHundredths);

// The edge search and the background statistics.
constexpr PageDetectRow<Settings> kEdgeRows[] = {
    int_row("CSkewDetect.min_num_edge_neighbors_black_bkg", &Settings::min_num_edge_neighbors_black_bkg, 10,
            "Edge points a point needs beside it on a dark backing."),
    int_row("CSkewDetect.min_num_edge_neighbors_white_bkg", &Settings::min_num_edge_neighbors_white_bkg, 2,
            "Edge points a point needs beside it on a light backing."),
    byte_row("CSkewDetect.bright_window", &Settings::bright_window, 250,
             "The level from which backing counts as bright."),
    int_row("CSkewDetect.max_median_diff", &Settings::max_median_diff, 12, "Most median difference within backing."),
    int_row("CSkewDetect.max_sigma_diff", &Settings::max_sigma_diff, 10, "Most spread difference within backing."),
    byte_row("CSkewDetect.max_bkg_gray_diff", &Settings::max_bkg_gray_diff, 24, "Most grey difference within backing."),
    int_row("CSkewDetect.thr_streak_color_edge", &Settings::thr_streak_color_edge, 16,
            "The edge strength of a streak in colour."),
    // Defaults to the colour value.
    defaults_to(int_row("CSkewDetect.thr_streak_gray_edge", &Settings::thr_streak_gray_edge, 16,
                        "The edge strength of a streak in grey (default: the colour value)."),
                &Settings::thr_streak_color_edge),
    int_row("CSkewDetect.thr_streak_conf_percent", &Settings::thr_streak_conf_percent, 10,
            "Per cent of rows a streak must show in."),
    int_row("CSkewDetect.gray_stats_error_sum_thr_white_bkg", &Settings::gray_stats_error_sum_thr_white_bkg, 56,
            "Grey statistics error limit on a light backing."),
    int_row("CSkewDetect.color_stats_error_sum_thr_white_bkg", &Settings::color_stats_error_sum_thr_white_bkg, 60,
            "Colour statistics error limit on a light backing."),
    int_row("CSkewDetect.gray_stats_error_sum_thr_black_bkg", &Settings::gray_stats_error_sum_thr_black_bkg, 96,
            "Grey statistics error limit on a dark backing."),
    int_row("CSkewDetect.color_stats_error_sum_thr_black_bkg", &Settings::color_stats_error_sum_thr_black_bkg, 96,
            "Colour statistics error limit on a dark backing."),
    int_row("CSkewDetect.bw_black_skip", &Settings::bw_black_skip, 7, "Bitonal search step on a dark backing."),
    int_row("CSkewDetect.bw_white_skip", &Settings::bw_white_skip, 2, "Bitonal search step on a light backing."),
    pixels_row("CSkewDetect.max_streak_width", &Settings::max_streak_width, 13, "The widest streak, in pixels.", 0),
    int_row("CSkewDetect.step_white_bkg", &Settings::step_white_bkg, 4, "Search step on a light backing."),
    int_row("CSkewDetect.step_black_bkg", &Settings::step_black_bkg, 16, "Search step on a dark backing."),
    int_row("CSkewDetect.thr_lms_crop", &Settings::thr_lms_crop, 30, "Edge strength for the line fit of the cut."),
    int_row("CSkewDetect.thr_crop_crop", &Settings::thr_crop_crop, 18, "Edge strength for the cut itself."),
    double_row("CSkewDetect.lms_tube_width.double", &Settings::lms_tube_width, 10.0,
               "Width of the band around a fitted line, in pixels.", 0, kMostPixels),
    int_row("CSkewDetect.conf_low", &Settings::conf_low, 40, "Confidence below which a side is weak."),
    int_row("CSkewDetect.max_corner_sigma1", &Settings::max_corner_sigma1, 55, "Most corner spread, first test."),
    int_row("CSkewDetect.max_corner_sigma2", &Settings::max_corner_sigma2, 65, "Most corner spread, second test."),
    int_row("CSkewDetect.min_corner_perc", &Settings::min_corner_perc, 80, "Least per cent of corners that agree."),
    int_row("CSkewDetect.min_bkg_votes", &Settings::min_bkg_votes, 125, "Least votes for a backing kind."),
    int_row("CSkewDetect.min_bkg_vote_diff", &Settings::min_bkg_vote_diff, 125, "Least vote lead of a backing kind."),
    int_row("CSkewDetect.stats_bkg_corner_samples", &Settings::stats_bkg_corner_samples, 32,
            "Samples per corner for the backing statistics."),
    int_row("CSkewDetect.page_rect_conf", &Settings::page_rect_conf, 0, "Confidence given to a page rectangle."),
    int_row("CSkewDetect.min_page_rect_support", &Settings::min_page_rect_support, 20,
            "Least support of a page rectangle."),
};

// The side fit, read after the pass-through angle.
constexpr PageDetectRow<Settings> kSideFitRows[] = {
    double_row("CSkewDetect.shear_angle.double", &Settings::shear_angle, 0.01, "Angle below which a shear is ignored.",
               0, kMostDegrees),
    double_row("CSkewDetect.lms_outside_margin.double", &Settings::lms_outside_margin, 2.0,
               "Margin outside a fitted line, in pixels.", -kMostPixels, kMostPixels),
    double_row("CSkewDetect.max_side_angle_diff.double", &Settings::max_side_angle_diff, 0.25,
               "Most angle difference of opposite sides, in degrees.", 0, kMostDegrees),
    int_row("CSkewDetect.max_side_height_diff", &Settings::max_side_height_diff, 20,
            "Most height difference of sides."),
    int_row("CSkewDetect.max_side_width_diff", &Settings::max_side_width_diff, 20, "Most width difference of sides."),
    int_row("CSkewDetect.perc_packed_height_for_streak", &Settings::perc_packed_height_for_streak, 10,
            "Per cent of the height a streak must fill."),
    pixels_row("CSkewDetect.num_lines_check_streaks", &Settings::num_lines_check_streaks, 10,
               "Rows looked at for streaks.", 0),
    byte_row("CSkewDetect.white_bkg_threshold", &Settings::white_bkg_threshold, 128,
             "The level that parts light backing from dark (first threshold group)."),
};

// The threshold groups' low and high bytes: one grey pair for 8-bit images,
// a pair per channel (red, green, blue) for 24-bit ones; first for the image
// itself ("org_"), then for the difference image.
constexpr SettingInfo kOrgGrayThresholds[2] = {
    byte_info("CSkewDetect.org_dark_gray_bkg_threshold", 0, "Darkest backing level, grey."),
    byte_info("CSkewDetect.org_bright_gray_bkg_threshold", 255, "Brightest backing level, grey."),
};
// The order is fixed by read_threshold_ranges, which takes entry 2c as the low byte and 2c + 1 as
// the high byte of channel c, counted red, green, blue. Entries 2 and 3 are therefore green's
// pair.
constexpr SettingInfo kOrgColourThresholds[6] = {
    byte_info("CSkewDetect.org_dark_red_bkg_threshold", 0, "Darkest backing level, red."),
    byte_info("CSkewDetect.org_bright_red_bkg_threshold", 255, "Brightest backing level, red."),
    byte_info("CSkewDetect.org_dark_green_bkg_threshold", 0, "Darkest backing level, green."),
    byte_info("CSkewDetect.org_bright_green_bkg_threshold", 255, "Brightest backing level, green."),
    byte_info("CSkewDetect.org_dark_blue_bkg_threshold", 0, "Darkest backing level, blue."),
    byte_info("CSkewDetect.org_bright_blue_bkg_threshold", 255, "Brightest backing level, blue."),
};
// The low defaults are 129 here against 0 for the image itself, which matches the lowest threshold
// read_search_image lets through for the difference image. The default range is thus 129..255,
// wholly above the middle.
constexpr SettingInfo kDiffGrayThresholds[2] = {
    byte_info("CSkewDetect.dark_gray_bkg_threshold", 129, "Darkest backing level in the difference image, grey."),
    byte_info("CSkewDetect.bright_gray_bkg_threshold", 255, "Brightest backing level in the difference image, grey."),
};
constexpr SettingInfo kDiffColourThresholds[6] = {
    byte_info("CSkewDetect.dark_red_bkg_threshold", 129, "Darkest backing level in the difference image, red."),
    byte_info("CSkewDetect.bright_red_bkg_threshold", 255, "Brightest backing level in the difference image, red."),
    byte_info("CSkewDetect.dark_green_bkg_threshold", 129, "Darkest backing level in the difference image, green."),
    byte_info("CSkewDetect.bright_green_bkg_threshold", 255, "Brightest backing level in the difference image, green."),
    byte_info("CSkewDetect.dark_blue_bkg_threshold", 129, "Darkest backing level in the difference image, blue."),
    byte_info("CSkewDetect.bright_blue_bkg_threshold", 255, "Brightest backing level in the difference image, blue."),
};

// Which image the search looks at.
constexpr SettingInfo kUseImageInfo =
    int_info("CSkewDetect.use_image", 0, "0 the image itself, 1 a difference image, 2 its bitonal form.");
// Looked up when use_image is stored under none of its names. A stored use_image of 0 therefore
// wins over a nonzero value here.
constexpr SettingInfo kUseBinarizedInfo =
    int_info("CSkewDetect.use_binarized_image", 0, "Search the bitonal form (when use_image is not given).");
// Read when the search uses the difference image, and not otherwise. The default 129 is also the
// least value that remains after loading.
constexpr SettingInfo kDiffThresholdInfo = byte_info("CSkewDetect.white_bkg_threshold_diff_image", 129,
                                                     "The level that parts backing in the difference image.");

// The choice among candidate outlines, the corners and the cut.
constexpr PageDetectRow<Settings> kChoiceRows[] = {
    int_row("CSkewDetect.max_edge_jump_mult", &Settings::max_edge_jump_mult, 10, "Most edge jump, as a multiple."),
    int_row("CSkewDetect.large_page_perimeter", &Settings::large_page_perimeter, 4500, "Perimeter of a large page."),
    int_row("CSkewDetect.medium_page_perimeter", &Settings::medium_page_perimeter, 3000, "Perimeter of a medium page."),
    int_row("CSkewDetect.min_num_lms_edges", &Settings::min_num_lms_edges, 75, "Least edge points for a line fit."),
    int_row("CSkewDetect.min_perc_angle_conf_diff", &Settings::min_perc_angle_conf_diff, 80,
            "Least per cent lead of the chosen angle."),
    double_row("CSkewDetect.penalty_off_width.double", &Settings::penalty_off_width, 50.0,
               "Penalty for an outline off the page width.", 0, kMostPenalty),
    double_row("CSkewDetect.penalty_below_bot.double", &Settings::penalty_below_bot, 10.0,
               "Penalty for an outline below the bottom.", 0, kMostPenalty),
    double_row("CSkewDetect.penalty_above_top.double", &Settings::penalty_above_top, 10.0,
               "Penalty for an outline above the top.", 0, kMostPenalty),
    // The same key once more, for the second candidate, with its own default.
    double_row("CSkewDetect.penalty_below_bot.double", &Settings::penalty_below_bot_second, 5.0,
               "Penalty for an outline below the bottom (second candidate; default 5).", 0, kMostPenalty),
    int_row("CSkewDetect.reconcile_angles", &Settings::reconcile_angles, 1, "Bring the two sides' angles together."),
    int_row("CSkewDetect.reconcile_crop", &Settings::reconcile_crop, 1, "Bring the two sides' cuts together."),
    int_row("CSkewDetect.correct_width", &Settings::correct_width, 0, "Correct the width from the other side."),
    int_row("CSkewDetect.correct_height", &Settings::correct_height, 1, "Correct the height from the other side."),
    int_row("CSkewDetect.band_left", &Settings::band_left, 0, "Left band left out of the search."),
    int_row("CSkewDetect.band_top", &Settings::band_top, 0, "Top band left out of the search."),
    int_row("CSkewDetect.single_bkg_check", &Settings::single_bkg_check, 1, "Check for a single backing kind.",
            Lookup::kImage),
    bool_row("CSkewDetect.preserve_page_corners_black.Bool", &Settings::preserve_page_corners_black, 0,
             "Keep torn corners on a dark backing.", Lookup::kImage),
    bool_row("CSkewDetect.preserve_page_corners_white.Bool", &Settings::preserve_page_corners_white, 1,
             "Keep torn corners on a light backing.", Lookup::kImage),
    bool_row("CSkewDetect.remove_mid_top_bottom_edges.Bool", &Settings::remove_mid_top_bottom_edges, 0,
             "Leave out the middle of the top and bottom edges.", Lookup::kImage),
    int_row("CSkewDetect.corner_mask_rad.Int", &Settings::corner_mask_rad, 0, "Radius of the corner mask.",
            Lookup::kImage),
    int_row("CSkewDetect.page_detect_contrast_thr", &Settings::page_detect_contrast_thr, 100,
            "Least contrast between page and backing."),
};

// How far the cut lies outside the found outline, in pixels.
constexpr PageDetectRow<page_detect_offsets> kOffsetRows[] = {
    pixels_row("CSkewDetect.offsets.left", &page_detect_offsets::left, 2, "Cut this far outside the left side.",
               -kMostPixels),
    pixels_row("CSkewDetect.offsets.right", &page_detect_offsets::right, 2, "Cut this far outside the right side.",
               -kMostPixels),
    pixels_row("CSkewDetect.offsets.top", &page_detect_offsets::top, 2, "Cut this far outside the top.", -kMostPixels),
    pixels_row("CSkewDetect.offsets.bottom", &page_detect_offsets::bottom, 2, "Cut this far outside the bottom.",
               -kMostPixels),
};

// Shifts, the trust in each side, fitting to a page size and the least
// confidences.
constexpr PageDetectRow<Settings> kFitRows[] = {
    int_row("CSkewDetect.dx", &Settings::dx, 0, "Shift of the outline across, in pixels."),
    int_row("CSkewDetect.dy", &Settings::dy, 0, "Shift of the outline down, in pixels."),
    // Read with the front side's names on either side.
    int_row("CSkewDetect.trust_front_side", &Settings::trust_front_side, 1, "Trust the front side's outline.",
            Lookup::kFrontSide),
    int_row("CSkewDetect.trust_back_side", &Settings::trust_back_side, 1, "Trust the back side's outline.",
            Lookup::kFrontSide),
    int_row("CSkewDetect.fit_to_page", &Settings::fit_to_page, 5, "How the outline is fitted to a page size."),
    double_row("CSkewDetect.fit_to_page_x_margin.double", &Settings::fit_to_page_x_margin, 0.25,
               "Fitting margin across, in inches.", 0, kMostInches),
    double_row("CSkewDetect.fit_to_page_y_margin.double", &Settings::fit_to_page_y_margin, 0.25,
               "Fitting margin down, in inches.", 0, kMostInches),
    double_row("CSkewDetect.max_alt_to_page_angle_diff.double", &Settings::max_alt_to_page_angle_diff, 15.0,
               "Most angle between the content's and the page's, in degrees.", 0, kMostDegrees),
    int_row("CSkewDetect.thr_alt_edge", &Settings::thr_alt_edge, 48, "Edge strength for the content angle."),
    int_row("CSkewDetect.min_ok_skew_confidence", &Settings::min_ok_skew_confidence, -1,
            "Least confidence to straighten (-1: any)."),
    int_row("CSkewDetect.min_ok_alt_angle_confidence", &Settings::min_ok_alt_angle_confidence, -1,
            "Least confidence of the content angle (-1: any)."),
};

// The least confidence of a cut side: one value for all four, which each
// side's own key overrides.
constexpr SettingInfo kCropConfidenceInfo =
    int_info("CSkewDetect.min_ok_crop_confidence", -1, "Least confidence to cut a side (-1: any).");
// The -1 in these rows is what the listing shows. On loading, read_crop_confidences puts the
// common value in its place in a copy of each row.
constexpr PageDetectRow<Settings> kCropConfidenceRows[] = {
    int_row("CSkewDetect.min_ok_crop_confidence_top", &Settings::min_ok_crop_confidence_top, -1,
            "Least confidence to cut the top (default: min_ok_crop_confidence)."),
    int_row("CSkewDetect.min_ok_crop_confidence_bottom", &Settings::min_ok_crop_confidence_bottom, -1,
            "Least confidence to cut the bottom (default: min_ok_crop_confidence)."),
    int_row("CSkewDetect.min_ok_crop_confidence_left", &Settings::min_ok_crop_confidence_left, -1,
            "Least confidence to cut the left side (default: min_ok_crop_confidence)."),
    int_row("CSkewDetect.min_ok_crop_confidence_right", &Settings::min_ok_crop_confidence_right, -1,
            "Least confidence to cut the right side (default: min_ok_crop_confidence)."),
};

// The cut: sides needed, overscan and the level cutoffs of the filler.
constexpr PageDetectRow<Settings> kCutRows[] = {
    int_row("CSkewDetect.min_ok_crop_sides", &Settings::min_ok_crop_sides, 2, "Least sides cut with confidence."),
    int_row("CSkewDetect.overscan", &Settings::overscan, 1, "The scan reaches past the page."),
    double_row("CSkewDetect.overscan_angle_thr.double", &Settings::overscan_angle_thr, 1.0,
               "Angle from which overscan is judged, in degrees.", 0, kMostDegrees),
    int_row("CSkewDetect.do_cutoffs", &Settings::do_cutoffs, 0, "Judge the filler by the level cutoffs."),
    int_row("CSkewDetect.gray_bright_cutoff", &Settings::gray_bright_cutoff, 235, "Bright filler cutoff, grey."),
    int_row("CSkewDetect.gray_dark_cutoff", &Settings::gray_dark_cutoff, 48, "Dark filler cutoff, grey."),
    int_row("CSkewDetect.color_bright_red_cutoff", &Settings::color_bright_red_cutoff, 220,
            "Bright filler cutoff, red."),
    int_row("CSkewDetect.color_bright_green_cutoff", &Settings::color_bright_green_cutoff, 235,
            "Bright filler cutoff, green."),
    int_row("CSkewDetect.color_bright_blue_cutoff", &Settings::color_bright_blue_cutoff, 200,
            "Bright filler cutoff, blue."),
    int_row("CSkewDetect.color_dark_red_cutoff", &Settings::color_dark_red_cutoff, 96, "Dark filler cutoff, red."),
    int_row("CSkewDetect.color_dark_green_cutoff", &Settings::color_dark_green_cutoff, 96,
            "Dark filler cutoff, green."),
    int_row("CSkewDetect.color_dark_blue_cutoff", &Settings::color_dark_blue_cutoff, 96, "Dark filler cutoff, blue."),
    int_row("CSkewDetect.filler_variability", &Settings::filler_variability, 0, "How much the filler may vary."),
};

// Shadow removal: one switch for all sides, which each side's own key
// overrides.
constexpr SettingInfo kRemoveShadowsInfo =
    int_info("CSkewDetect.Remove_Shadows", 0, "Remove the shadows on all sides.");
// The order left, right, top, bottom must match the array of field pointers in read_shadows, which
// pairs the two by index. The default 0 is not used there, as the common switch supplies the
// preset.
constexpr SettingInfo kShadowSideInfos[4] = {
    int_info("CSkewDetect.Remove_Shadows_Left.Int", 0, "Remove the left shadow (default: Remove_Shadows)."),
    int_info("CSkewDetect.Remove_Shadows_Right.Int", 0, "Remove the right shadow (default: Remove_Shadows)."),
    int_info("CSkewDetect.Remove_Shadows_Top.Int", 0, "Remove the top shadow (default: Remove_Shadows)."),
    int_info("CSkewDetect.Remove_Shadows_Bottom.Int", 0, "Remove the bottom shadow (default: Remove_Shadows)."),
};
// Shadow_Step has a range that starts at 1, so a stored 0 or negative step does not reach the
// record. The level step and the distance may be 0.
constexpr PageDetectRow<Settings> kShadowRows[] = {
    int_row("CSkewDetect.Shadow_Diff", &Settings::Shadow_Diff, 16, "Least level step of a shadow.", Lookup::kSide, 0,
            kMostLevels),
    int_row("CSkewDetect.Shadow_Step", &Settings::Shadow_Step, 2, "Step of the shadow search, in pixels.",
            Lookup::kSide, 1, kMostPixels),
    int_row("CSkewDetect.Shadow_Dist", &Settings::Shadow_Dist, 50, "Widest shadow, in pixels.", Lookup::kSide, 0,
            kMostPixels),
    int_row("CSkewDetect.Shadow_Min_Edge_Perc", &Settings::Shadow_Min_Edge_Perc, 25,
            "Least per cent of a side that shows the shadow."),
    int_row("CSkewDetect.Shadow_Min_Side_Count", &Settings::Shadow_Min_Side_Count, 5,
            "Least points of a side in the shadow."),
    int_row("CSkewDetect.Remove_Small_Tabs", &Settings::Remove_Small_Tabs, 0, "Cut off small tabs."),
};

// The deltas by which the second pass loosens the first.
constexpr PageDetectRow<Deltas> kDeltaRows[] = {
    byte_row("CSkewDetect.bright_window_delta", &Deltas::bright_window_delta, 0,
             "Second-pass change of bright_window."),
    byte_row("CSkewDetect.max_bkg_gray_diff_delta", &Deltas::max_bkg_gray_diff_delta, 0,
             "Second-pass change of max_bkg_gray_diff."),
    int_row("CSkewDetect.max_median_diff_delta", &Deltas::max_median_diff_delta, 0,
            "Second-pass change of max_median_diff."),
    int_row("CSkewDetect.max_sigma_diff_delta", &Deltas::max_sigma_diff_delta, 0,
            "Second-pass change of max_sigma_diff."),
    int_row("CSkewDetect.thr_streak_color_edge_delta", &Deltas::thr_streak_color_edge_delta, 0,
            "Second-pass change of thr_streak_color_edge."),
    defaults_to(int_row("CSkewDetect.thr_streak_gray_edge_delta", &Deltas::thr_streak_gray_edge_delta, 0,
                        "Second-pass change of thr_streak_gray_edge (default: the colour value)."),
                &Deltas::thr_streak_color_edge_delta),
    int_row("CSkewDetect.min_num_edge_neighbors_delta_black_bkg", &Deltas::min_num_edge_neighbors_delta_black_bkg, 0,
            "Second-pass change of min_num_edge_neighbors_black_bkg."),
    int_row("CSkewDetect.min_num_edge_neighbors_delta_white_bkg", &Deltas::min_num_edge_neighbors_delta_white_bkg, 0,
            "Second-pass change of min_num_edge_neighbors_white_bkg."),
    int_row("CSkewDetect.gray_stats_error_sum_thr_delta_white_bkg", &Deltas::gray_stats_error_sum_thr_delta_white_bkg,
            0, "Second-pass change of gray_stats_error_sum_thr_white_bkg."),
    int_row("CSkewDetect.color_stats_error_sum_thr_delta_white_bkg", &Deltas::color_stats_error_sum_thr_delta_white_bkg,
            0, "Second-pass change of color_stats_error_sum_thr_white_bkg."),
    int_row("CSkewDetect.gray_stats_error_sum_thr_delta_black_bkg", &Deltas::gray_stats_error_sum_thr_delta_black_bkg,
            0, "Second-pass change of gray_stats_error_sum_thr_black_bkg."),
    int_row("CSkewDetect.color_stats_error_sum_thr_delta_black_bkg", &Deltas::color_stats_error_sum_thr_delta_black_bkg,
            0, "Second-pass change of color_stats_error_sum_thr_black_bkg."),
};

// One threshold group's low and high bytes: a grey pair copied to the three
// channels for 8-bit images, three colour pairs for 24-bit ones.
void read_threshold_ranges(Loader& in, int32_t bits_per_pixel, const SettingInfo (&gray)[2],
                           const SettingInfo (&colour)[6], uint8_t* low, uint8_t* high) {
  // Any depth other than 8 or 24, such as a bitonal image, reads nothing and leaves both arrays as
  // the caller had them.
  if (bits_per_pixel == 8) {
    // The pair goes into locals first and is copied once both reads have worked, so a failure
    // leaves the arrays untouched. In the colour branch the bytes go straight into the arrays, and
    // a failure midway leaves the earlier channels changed.
    uint8_t lo = 0, hi = 0;
    in.value(gray[0], Lookup::kSide, &lo);
    in.value(gray[1], Lookup::kSide, &hi);
    if (!in.ok()) return;
    std::fill(low, low + 3, lo);
    std::fill(high, high + 3, hi);
  } else if (bits_per_pixel == 24) {
    for (int c = 0; c < 3; ++c) {
      // The infos count red, green, blue but the arrays follow the pixel bytes: red, c = 0, goes
      // to index 2, green stays at 1 and blue goes to 0. Green at index 1 is what
      // normalize_bkg_thresholds relies on when it decides by that channel.
      const int k = 2 - c;  // bytes are blue, green, red
      in.value(colour[2 * c], Lookup::kSide, &low[k]);
      in.value(colour[2 * c + 1], Lookup::kSide, &high[k]);
    }
  }
}

// What was asked for, after the scanner's own processing: a page the scanner
// has straightened needs straightening again only by its content.
int32_t read_requests(int32_t bag, Loader& in, Settings* s) {
  // The requests come first because the scanner's state is looked up just for a page not already
  // marked as straight and cut.
  in.rows<Settings>(kRequestRows, s);
  int32_t deskew_done = 0;
  if (in.ok() && s->page_already_deskewed_and_cropped == 0) {
    // Clears its two outputs before anything else, so calling it with the flag already set would
    // lose the stored value; the condition above prevents that. Its failure does not pass through
    // the loader and has to be returned here.
    const int32_t r = CSkwDet::GetRqlEnableFromAttributeStore(bag, &deskew_done, &s->page_already_deskewed_and_cropped);
    if (r < 0) return r;
  }
  in.rows<Settings>(kMethodRows, s);
  if (!in.ok()) return in.result();
  // Content straightening counts as part of auto_deskew and is dropped when that is off, whatever
  // the job bag says.
  if (s->auto_deskew == 0) s->auto_deskew_content = 0;
  // With auto_deskew 1, the scanner's straightening done and no content straightening asked for,
  // auto_deskew becomes 0 and the page is not straightened a second time. With auto_deskew_content
  // 1 it stays 1.
  if (deskew_done != 0 && s->auto_deskew_content == 0) s->auto_deskew = 0;
  return 0;
}

// The requested rotation in degrees; the polar part is used once and cleared
// for the next side.
void read_requested_rotation(Loader& in, Settings* s) {
  int32_t rotate = 0, polar = 0, polar_done = 0;
  in.value(kRotateInfo, Lookup::kJob, &rotate);
  in.value(kPolarDoneInfo, Lookup::kImage, &polar_done);
  // The polar angle stays 0 when the scanner has made the turn, so the sum below then holds the
  // plain rotation alone.
  if (in.ok() && polar_done == 0) in.value(kPolarInfo, Lookup::kJob, &polar);
  if (!in.ok()) return;
  // Dividing by -100 turns hundredths into degrees and reverses the sign. A rotate_angle of 9000
  // with a polar turn of -250 gives 8750 / -100 = -87.5 degrees.
  s->requested_rotation = (static_cast<double>(rotate) + static_cast<double>(polar)) / -100.0;
  // The key is cleared even when the scanner made the turn itself, so a leftover angle does not
  // act on a later side. It happens after the values have been read without failure; a write that
  // fails makes the whole load fail.
  in.put_job(kPolarInfo.key, 0);
}

// The threshold groups and the image the search looks at.
void read_search_image(Loader& in, int32_t bits_per_pixel, Settings* s) {
  // Needs white_bkg_threshold from the side-fit table, which the caller has read by now: the
  // threshold and these two ranges form one group that is normalised together just below.
  read_threshold_ranges(in, bits_per_pixel, kOrgGrayThresholds, kOrgColourThresholds, s->org_dark_bkg_threshold,
                        s->org_bright_bkg_threshold);
  if (!in.ok()) return;
  // The pointer to the threshold stands for a run of seven bytes, so the record must keep the
  // threshold, the three low bytes and the three high bytes next to each other in that order. The
  // same holds for the difference image's group.
  normalize_bkg_thresholds(&s->white_bkg_threshold);

  // value() has already put the default 0 into use_image when the key is missing, so without a
  // nonzero use_binarized_image the search stays with the image itself. The second test keeps a
  // store failure from being taken for a missing key.
  if (!in.value(kUseImageInfo, Lookup::kSide, &s->use_image) && in.ok()) {
    int32_t binarized = 0;
    if (in.value(kUseBinarizedInfo, Lookup::kSide, &binarized) && binarized != 0) s->use_image = 2;
  }
  if (!in.ok()) return;
  // A bitonal image has no grey levels to difference, so this overrides whatever the settings
  // chose.
  if (bits_per_pixel == 1) s->use_image = 2;
  // Unless the difference image is searched, its threshold and ranges are left as they were in the
  // record, neither preset nor read.
  if (s->use_image != 1) return;
  in.value(kDiffThresholdInfo, Lookup::kSide, &s->white_bkg_threshold_diff_image);
  // Keeps this threshold above the middle: a stored 90 or 128 becomes 129, while 130 and up stay.
  // Normalising the group therefore takes its raising branch, and the difference ranges end up at
  // or above this level.
  if (in.ok() && s->white_bkg_threshold_diff_image < 130) s->white_bkg_threshold_diff_image = 129;
  if (in.ok()) {
    read_threshold_ranges(in, bits_per_pixel, kDiffGrayThresholds, kDiffColourThresholds, s->dark_bkg_threshold,
                          s->bright_bkg_threshold);
  }
  if (!in.ok()) return;
  normalize_bkg_thresholds(&s->white_bkg_threshold_diff_image);
}

// Each side's least cut confidence, the common value where its own is
// missing.
void read_crop_confidences(Loader& in, Settings* s) {
  int32_t general = -1;
  in.value(kCropConfidenceInfo, Lookup::kSide, &general);
  // Iterates over copies, since the table is constant and the default has to change. With a common
  // value of 40 and a key of 60 for the top, the top gets 60 and the other three sides get 40;
  // with neither stored they get -1.
  for (PageDetectRow<Settings> row : kCropConfidenceRows) {
    row.row.info.default_value = general;
    // A span of one row reuses the ordinary table reading, including the range check and the rule
    // that nothing is written after a failure.
    in.rows<Settings>({&row, 1}, s);
  }
}

// The shadow switches: each side's own, else the common one; any side on
// turns the common switch on.
void read_shadows(Loader& in, Settings* s) {
  in.value(kRemoveShadowsInfo, Lookup::kSide, &s->Remove_Shadows);
  if (!in.ok()) return;
  // A common value of exactly 1 counts as on for the sides. Another nonzero value, such as 2,
  // gives the sides a preset of 0 although it stays in Remove_Shadows itself.
  const int32_t per_side = s->Remove_Shadows == 1 ? 1 : 0;
  int32_t* const sides[4] = {&s->Remove_Shadows_Left, &s->Remove_Shadows_Right, &s->Remove_Shadows_Top,
                             &s->Remove_Shadows_Bottom};
  // The preset passed here replaces the default in the info. With the common switch on and just
  // the left side's key stored as 0, the left side is 0 and the other three are 1.
  for (int k = 0; k < 4; ++k) in.value(kShadowSideInfos[k], Lookup::kSide, sides[k], per_side);
  if (!in.ok()) return;
  // Lets one side be asked for without the common switch: a left key of 1 alone yields
  // Remove_Shadows 1, with the other sides 0. The reverse does not happen, and a common switch of
  // 1 stays on when the four sides are off.
  if ((s->Remove_Shadows_Left | s->Remove_Shadows_Right | s->Remove_Shadows_Top | s->Remove_Shadows_Bottom) != 0) {
    s->Remove_Shadows = 1;
  }
  in.rows<Settings>(kShadowRows, s);
}

// Copies the infos alone. The bag a row is read from and a default borrowed from another field are
// not part of what the list shows.
template <typename Record>
void append_rows(std::span<const PageDetectRow<Record>> rows, std::vector<SettingInfo>* out) {
  for (const PageDetectRow<Record>& row : rows) out->push_back(row.row.info);
}

}  // namespace

// Like its byte and double counterparts, this gives other modules the same name search as the
// tables, but without default, range check or kept failure. The store's code comes back as it is,
// so the caller must set its own default and tell a missing key from an error.
int32_t read_side_setting_int(int32_t bag, int32_t is_front, int32_t is_color, const char* key, const char* field,
                              int32_t* value) {
  return read_side_setting(bag, is_front, is_color, key, field, value);
}
int32_t read_side_setting_byte(int32_t bag, int32_t is_front, int32_t is_color, const char* key, const char* field,
                               uint8_t* value) {
  return read_side_setting(bag, is_front, is_color, key, field, value);
}
int32_t read_side_setting_double(int32_t bag, int32_t is_front, int32_t is_color, const char* key, const char* field,
                                 double* value) {
  return read_side_setting(bag, is_front, is_color, key, field, value);
}

// Makes one group consistent in place: byte 0 is the threshold, bytes 1 to 3 the low ends and 4 to
// 6 the high ends, in blue, green, red order. Afterwards each low end is at or below its high end,
// and the ranges lie on the threshold's side of the middle or, when nothing decides a side, span
// 0..255.
void normalize_bkg_thresholds(uint8_t* group) {
  uint8_t& t = group[0];
  uint8_t* low = group + 1;
  uint8_t* high = group + 4;
  for (int k = 0; k < 3; ++k) {
    // Puts swapped ends in order first, since the tests below compare the low end and the high end
    // of green with the middle. A stored 200..100 is treated as 100..200.
    const uint8_t lo = std::min(low[k], high[k]);
    const uint8_t hi = std::max(low[k], high[k]);
    low[k] = lo;
    high[k] = hi;
  }
  // A threshold off the middle decides by itself. At 150, ranges of 0..255 become 150..255; at 100
  // they become 0..100.
  if (t > kMiddle) {
    apply_bound(t, true, low, high);
  } else if (t < kMiddle) {
    apply_bound(t, false, low, high);
  } else if (low[1] > kMiddle) {
    // With a threshold of exactly 128, a green range wholly above the middle sets it. For ranges
    // of 180..255 in green and 140..255 in red, the threshold becomes 180 and red's low end is
    // raised to 180 too.
    t = low[1];
    apply_bound(t, true, low, high);
  } else if (high[1] < kMiddle) {
    // The mirror case takes green's high end: with 0..60 the threshold becomes 60 and the other
    // channels are lowered to at most 60.
    t = high[1];
    apply_bound(t, false, low, high);
  } else {
    // Green's range touches or spans the middle and the threshold takes no side, so the ranges are
    // given up: 100..200 becomes 0..255 in the three channels and the threshold stays 128.
    std::fill(low, low + 3, uint8_t{0});
    std::fill(high, high + 3, uint8_t{255});
  }
}

namespace CSkwDet {
// Decides from the marks left by the scanner whether detection can be skipped or straightening is
// already done. Both outputs are cleared first and set just before a successful return, so they
// are 0 whenever a failure comes back. At most one of them is set.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* deskew_done, int32_t* skip) {
  *skip = 0;
  *deskew_done = 0;
  int32_t image_bag = kFrontImageBag;
  // Asks for the front's image bag whichever side is being loaded, so both sides of a sheet are
  // judged by the same marks.
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  // Folds a missing key into 0 and leaves failures negative, so the checks below deal with errors
  // alone. It holds the bag by reference and must stay after the bag lookup.
  auto read = [&](const char* key, int32_t* value) {
    *value = 0;
    const int32_t got = get_attribute_int(image_bag, key, kAttributeValue, value);
    return got < 0 ? got : 0;
  };
  int32_t auto_deskew = 0, auto_crop = 0, hardware = 0, very_long = 0, deskewed = 0, cropped = 0;
  if ((r = read(kAutoDeskewKey, &auto_deskew)) < 0) return r;
  if ((r = read(kAutoCropKey, &auto_crop)) < 0) return r;
  if ((r = read(kHardwareInfo.key, &hardware)) < 0) return r;
  // Without the scanner's own processing the remaining marks are not consulted, and both outputs
  // stay 0.
  if (hardware == 0) return 0;
  if ((r = read(kVeryLongDocInfo.key, &very_long)) < 0) return r;
  // This mode skips detection whatever was asked for, which is why it is tested before the
  // straightened and cut marks.
  if (very_long != 0) {
    trace_message("Suppressing CEdgeDet due to Very Long Document mode");
    *skip = 1;
    return 0;
  }
  if ((r = read(kScannerDeskewedInfo.key, &deskewed)) < 0) return r;
  if ((r = read(kScannerCroppedInfo.key, &cropped)) < 0) return r;
  // Skipping takes both requests and both marks: cut and straighten asked for, cut and
  // straightened done. If cutting alone was asked for and done, neither output is set and
  // detection goes on.
  if (auto_crop != 0 && cropped != 0) {
    if (auto_deskew == 0) return 0;
    if (deskewed != 0) {
      *skip = 1;
      return 0;
    }
  }
  // Reached, for example, when both were asked for and the scanner has straightened but not cut
  // the page. Detection must still find the outline, so just the straightening is reported as
  // done.
  if (auto_deskew != 0 && deskewed != 0) *deskew_done = 1;
  return 0;
}
}  // namespace CSkwDet

// Returns 0 or the first negative store code. On failure the record holds a mix of new and earlier
// values and should not be used; the caller must also supply the storage, since settings that a
// branch skips keep their previous contents.
int32_t load_page_detect_settings(int32_t bag, int32_t bits_per_pixel, int32_t is_front, page_detect_settings* s) {
  trace_enter("load_page_detect_settings");
  // Depth 24 selects the colour names; 8-bit and bitonal images both look under the gray ones.
  const int32_t is_color = bits_per_pixel == 24 ? 1 : 0;
  int32_t image_bag = kFrontImageBag, side_bag = kFrontSideBag, job_bag = kJobBag;
  int32_t r = get_current_image_bag(bag, is_front, &image_bag);
  if (r >= 0) r = get_current_side_bag(bag, is_front, &side_bag);
  // The job bag is a child of the bag passed in, and supplies the operator's requests and turns.
  // The chain of checks stops at the first lookup that fails, before the loader exists.
  if (r >= 0) r = get_child_bag(bag, "ui.bag", kAttributeValue, &job_bag);
  if (r < 0) return r;
  Loader in(image_bag, job_bag, is_front, is_color);

  if ((r = read_requests(bag, in, s)) < 0) return r;
  read_requested_rotation(in, s);
  if (!in.ok()) return in.result();
  in.rows<Settings>(kEdgeRows, s);
  int32_t passthrough = 1;
  in.value(kPassthroughInfo, Lookup::kImage, &passthrough);
  // Hundredths to degrees: the default 1 gives 0.01. The check keeps a failed load from setting
  // the angle out of the local's starting value.
  if (in.ok()) s->passthrough_angle = passthrough / 100.0;
  in.rows<Settings>(kSideFitRows, s);
  if (!in.ok()) return in.result();
  // Has to follow the side-fit table, which supplies the white_bkg_threshold that this call
  // normalises and may change.
  read_search_image(in, bits_per_pixel, s);
  if (!in.ok()) return in.result();
  // From here on the steps follow each other without checks, because a loader that has failed
  // neither reads nor writes; the final result covers them together.
  in.rows<Settings>(kChoiceRows, s);
  in.rows<page_detect_offsets>(kOffsetRows, &s->offsets);
  in.rows<Settings>(kFitRows, s);
  read_crop_confidences(in, s);
  in.rows<Settings>(kCutRows, s);
  read_shadows(in, s);
  return in.result();
}

// Takes the bag that holds the settings directly, with no lookup of the current image or job bag,
// and hands it to the loader for both roles. The side is fixed at 0, so the search tries the back
// names and then the colour and plain ones.
int32_t load_page_detect_delta_settings(int32_t bag, int32_t is_color, page_detect_delta_settings* d) {
  Loader in(bag, bag, 0, is_color != 0 ? 1 : 0);
  in.rows<Deltas>(kDeltaRows, d);
  return in.result();
}

// Appends to the list without clearing it, in an order that differs from the loading order. The
// infos appear as the tables hold them, so defaults borrowed from other settings show the row's
// own number, and CSkewDetect.penalty_below_bot.double comes twice, with 10 and with 5. A new
// setting read outside the tables has to be added here by hand.
void append_page_detect_setting_infos(std::vector<SettingInfo>* out) {
  append_rows<Settings>(kRequestRows, out);
  append_rows<Settings>(kMethodRows, out);
  for (const SettingInfo& info : {kVeryLongDocInfo, kScannerDeskewedInfo, kScannerCroppedInfo, kHardwareInfo,
                                  kRotateInfo, kPolarDoneInfo, kPolarInfo, kPassthroughInfo, kScanBackingInfo}) {
    out->push_back(info);
  }
  append_rows<Settings>(kEdgeRows, out);
  append_rows<Settings>(kSideFitRows, out);
  // Each pointer refers to a whole array of two, so *group + 2 is its end. The counts here and in
  // the colour loop must follow the array sizes.
  for (const auto* group : {&kOrgGrayThresholds, &kDiffGrayThresholds}) out->insert(out->end(), *group, *group + 2);
  for (const auto* group : {&kOrgColourThresholds, &kDiffColourThresholds}) {
    out->insert(out->end(), *group, *group + 6);
  }
  for (const SettingInfo& info :
       {kUseImageInfo, kUseBinarizedInfo, kDiffThresholdInfo, kCropConfidenceInfo, kRemoveShadowsInfo}) {
    out->push_back(info);
  }
  append_rows<Settings>(kChoiceRows, out);
  append_rows<page_detect_offsets>(kOffsetRows, out);
  append_rows<Settings>(kFitRows, out);
  append_rows<Settings>(kCropConfidenceRows, out);
  append_rows<Settings>(kCutRows, out);
  out->insert(out->end(), kShadowSideInfos, kShadowSideInfos + 4);
  append_rows<Settings>(kShadowRows, out);
  append_rows<Deltas>(kDeltaRows, out);
}

// Undoes the naming of read_side_setting: CSkewDetect.front.gray.conf_low and
// CSkewDetect.gray.conf_low both become CSkewDetect.conf_low. A key without the prefix and its dot
// comes back unchanged. Otherwise the prefix is returned in the spelling used here.
std::string page_detect_base_key(std::string_view key) {
  const std::string_view prefix = "CSkewDetect.";
  if (key.size() < prefix.size() || !names_equal(key.substr(0, prefix.size()), prefix)) return std::string(key);
  std::string_view rest = key.substr(prefix.size());
  // At most a side, then at most a colour, in the order the lookup tries.
  for (const std::initializer_list<std::string_view> names :
       {std::initializer_list<std::string_view>{"front.", "back."},
        std::initializer_list<std::string_view>{"color.", "gray."}}) {
    // Side names are taken off before colour names, once each. In CSkewDetect.gray.front.x just
    // the colour goes, leaving CSkewDetect.front.x, because that order is not one the lookup
    // builds.
    for (std::string_view name : names) {
      // The strict comparison leaves at least one character of name, so CSkewDetect.front. is
      // returned whole and not cut down to the bare prefix. It also keeps the substring within the
      // text.
      if (rest.size() > name.size() && names_equal(rest.substr(0, name.size()), name)) {
        rest.remove_prefix(name.size());
        // Leaves the inner loop alone, so a repeated side such as front.back. loses its first part
        // and keeps the second.
        break;
      }
    }
  }
  return std::string(prefix) + std::string(rest);
}
