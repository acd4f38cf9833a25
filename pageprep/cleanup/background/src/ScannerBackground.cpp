// Scanner-background detection and fill; see ScannerBackground.h.
#include "pageprep/ScannerBackground.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "pageprep/AttributeStore.h"
#include "pageprep/Components.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/SharedSettingKeys.h"

namespace {

// The mask is stored under this key only when one was built, so a missing entry is an ordinary
// state: the fill ends with 0 and paints nothing.
constexpr const char* kMaskKey = "CSBkgDet.Scanner_Bkg_Fill_Mask.Image";
// Set to 1 once a side has been handled, even if it got no mask, so a later run does not measure
// it again. Only the exact value 1 counts as done.
constexpr const char* kDetectDoneKey = "CSBkgDet.Processing_Done.Bool";

using pageprep::SettingInfo;
using pageprep::SettingType;
using FillRow = pageprep::SettingRow<scanner_bkg_fill_settings>;
using DetectRow = pageprep::SettingRow<scanner_bkg_detect_settings>;

// A switch or the fill's kind is only compared: any value means something.
constexpr double kAnyLow = -pageprep::kAnyInt - 1, kAnyHigh = pageprep::kAnyInt;

// Kept out of the fill rows because it has no field in the settings: it is read alone, before
// anything else is loaded, and it also switches the detection.
constexpr SettingInfo kFillSwitchInfo{
    "CSBkgFil.Enable", SettingType::kBool, 0, kAnyLow, kAnyHigh, "Fill the scanner's backing around the page."};
// Each row ties a key to its field. The same table serves the loading of the settings and the list
// of setting infos, so a key added here reaches both.
constexpr FillRow kFillRows[] = {
    pageprep::setting_row("CSBkgFil.Fill_Type.Int", SettingType::kInt, kAnyLow, kAnyHigh, "How the backing is filled.",
                          &scanner_bkg_fill_settings::Fill_Type),
    // The page colour the page detection found.
    pageprep::byte_setting("CSkewDetect.Page_Red.Byte", "The page's colour, red.",
                           &scanner_bkg_fill_settings::page_red),
    pageprep::byte_setting("CSkewDetect.Page_Green.Byte", "The page's colour, green.",
                           &scanner_bkg_fill_settings::page_green),
    pageprep::byte_setting("CSkewDetect.Page_Blue.Byte", "The page's colour, blue.",
                           &scanner_bkg_fill_settings::page_blue),
    pageprep::byte_setting("CSkewDetect.Page_Gray.Byte", "The page's colour, grey.",
                           &scanner_bkg_fill_settings::page_gray),
    pageprep::byte_setting("CSBkgFil.Fill_Color_Red.Byte", "Fill colour, red.", &scanner_bkg_fill_settings::fill_red),
    pageprep::byte_setting("CSBkgFil.Fill_Color_Green.Byte", "Fill colour, green.",
                           &scanner_bkg_fill_settings::fill_green),
    pageprep::byte_setting("CSBkgFil.Fill_Color_Blue.Byte", "Fill colour, blue.",
                           &scanner_bkg_fill_settings::fill_blue),
    pageprep::byte_setting("CSBkgFil.Fill_Color_Gray.Byte", "Fill colour, grey.",
                           &scanner_bkg_fill_settings::fill_gray),
};

// Read before the edge cleanup switch, because Do_Contour is then combined with that switch and a
// later read would overwrite the result.
constexpr DetectRow kDetectRows[] = {
    pageprep::flag_setting("CSBkgDet.Protect_Pictures.Bool", "Keep pictures out of the backing mask.",
                           &scanner_bkg_detect_settings::Protect_Pictures),
    pageprep::flag_setting("CSBkgDet.Do_Contour.Bool", "Trace the page's contour (with the edge cleanup on).",
                           &scanner_bkg_detect_settings::Do_Contour),
};
// Has no field of its own; its value is folded into Do_Contour when the settings are loaded.
constexpr SettingInfo kEdgeCleanupInfo{"EdgeCleanup.enable",       SettingType::kBool, 0, kAnyLow, kAnyHigh,
                                       "The border cleanup is on."};
constexpr DetectRow kDetectMeasureRows[] = {
    // A level difference, a distance in pixels and a weight of levels, as
    // the blank-page stage holds its copies of the same settings.
    pageprep::level_setting("CSBkgDet.Scanner_Bkg_Diff.Int",
                            "Level difference from the backing that still counts as backing.",
                            &scanner_bkg_detect_settings::Scanner_Bkg_Diff),
    pageprep::pixels_setting("CSBkgDet.Scanner_Bkg_Fill_Dist.Int", "Distance the fill reaches past the mask.",
                             &scanner_bkg_detect_settings::Scanner_Bkg_Fill_Dist),
    pageprep::pixels_setting("CSBkgDet.Scanner_Bkg_Picture_Reject_Coe.Int",
                             "Weight that rejects pictures from the mask.",
                             &scanner_bkg_detect_settings::Scanner_Bkg_Picture_Reject_Coe),
};

// The table is used only when the stored block is exactly one table long.
int32_t read_gamma(int32_t image_bag, int32_t* has_gamma, uint8_t* table) {
  // One byte longer than a table, so that a stored block of 257 bytes still fits and is told from
  // a table by its size.
  uint8_t block[kGammaTableSize + 1];
  int32_t size = kGammaTableSize + 1;
  const int32_t r = get_attribute_buffer(image_bag, kToneTableKey, kAttributeValue, block, &size);
  *has_gamma = 0;
  // Any other status or size leaves has_gamma at 0 and the caller's table untouched, and the side
  // is then handled without a tone table.
  if ((r == 0 || r == 1) && size == kGammaTableSize) {
    std::memcpy(table, block, kGammaTableSize);
    *has_gamma = 1;
  }
  // Only negative results are errors here; positive ones are turned into 0 so that callers can
  // pass the value on.
  return r < 0 ? r : 0;
}

// Takes the channels in the order blue, green, red. The weights add up to 10, so equal channels
// keep their level; {10, 20, 30} gives (140 + 60 + 10) / 10 = 21.
int32_t gray_of(const uint8_t* c) { return (7 * c[1] + 2 * c[2] + c[0]) / 10; }

}  // namespace

// Writes low and high only when it returns true. The light-backing test uses the first channel's
// median as measured, before the tone table: with a difference of 32, a median of 95 goes on and
// 96 is refused.
bool scanner_bkg_range(const scanner_bkg_detect_settings& s, const image_record& image, const scanner_bkg_info& info,
                       uint8_t low[3], uint8_t high[3]) {
  // Without samples nothing is known of the backing.
  if (info.num <= 0) return false;
  // A light backing is not masked.
  if (info.median[0] >= int64_t{128} - s.Scanner_Bkg_Diff) return false;
  uint8_t lo[3], hi[3], mid[3];
  // From here on the statistics are the values after the side's tone table, if it has one; the raw
  // ones are not used again.
  for (int c = 0; c < 3; ++c) {
    lo[c] = s.has_gamma ? s.gamma[info.min[c]] : info.min[c];
    hi[c] = s.has_gamma ? s.gamma[info.max[c]] : info.max[c];
    mid[c] = s.has_gamma ? s.gamma[info.median[c]] : info.median[c];
  }
  // Held in 64 bits so that the margins and sums below cannot overflow, whatever difference was
  // set.
  const int64_t d = s.Scanner_Bkg_Diff;
  // The backing was measured in colour but the image is grey, so the three channel statistics must
  // be joined into one grey level before a range is made.
  const bool gray_from_colour = info.bitdepth == 24 && image.bits_per_pixel == 8;
  const int channels = image.bits_per_pixel == 8 ? 1 : 3;
  auto clip = [](int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); };
  // With more than 32 samples the range runs from the smallest to the largest value, widened by a
  // quarter of the difference: 10 to 40 with a difference of 32 becomes 2 to 48. With 32 or fewer
  // it is the median plus and minus the whole difference: a median of 20 gives 0 to 52, the lower
  // end being clipped from -12.
  if (info.num > 32) {
    const int64_t margin = d * 25 / 100;
    if (gray_from_colour) {
      low[0] = clip(gray_of(lo) - margin);
      high[0] = clip(gray_of(hi) + margin);
    } else {
      for (int c = 0; c < channels; ++c) {
        low[c] = clip(lo[c] - margin);
        high[c] = clip(hi[c] + margin);
      }
    }
  } else if (gray_from_colour) {
    low[0] = clip(gray_of(mid) - d);
    high[0] = clip(gray_of(mid) + d);
  } else {
    for (int c = 0; c < channels; ++c) {
      low[c] = clip(mid[c] - d);
      high[c] = clip(mid[c] + d);
    }
  }
  // For a grey image the unused entries repeat the first, so all three are set whenever the
  // function returns true.
  for (int c = channels; c < 3; ++c) {
    low[c] = low[0];
    high[c] = high[0];
  }
  return true;
}

// The first side decides for both: if it is absent or 1-bit, the second gets no mask either. A
// side without a usable range keeps its mask record as it came and counts as success.
int32_t build_scanner_bkg_masks(int32_t two_sides, scanner_bkg_detect_settings s1, image_record* image1,
                                scanner_bkg_info info1, image_record* mask1, scanner_bkg_detect_settings s2,
                                image_record* image2, scanner_bkg_info info2, image_record* mask2) {
  if (image1 == nullptr || image1->bits_per_pixel == 1) return 0;
  auto build = [](const scanner_bkg_detect_settings& s, const image_record& image, const scanner_bkg_info& info,
                  image_record* mask) {
    uint8_t low[3], high[3];
    if (!scanner_bkg_range(s, image, info, low, high)) return 0;
    // The mask is grown only while Do_Contour is on, which after loading also requires the edge
    // cleanup; otherwise the distance is 0.
    const int32_t distance = s.Do_Contour == 0 ? 0 : s.Scanner_Bkg_Fill_Dist;
    return build_color_range_mask(s.Protect_Pictures, distance, image, low, high, s.Scanner_Bkg_Picture_Reject_Coe,
                                  mask);
  };
  int32_t r = build(s1, *image1, info1, mask1);
  // An error on the first side ends the work before the second is looked at.
  if (r < 0) return r;
  if (two_sides == 1 && image2 != nullptr && mask2 != nullptr && image2->bits_per_pixel > 1)
    r = build(s2, *image2, info2, mask2);
  return r;
}

// Checks the image but not the mask, so the caller must bring a mask record it has obtained. The
// checks come before any painting, so a refused image is unchanged.
int32_t fill_scanner_background(scanner_bkg_fill_settings s, image_record mask, image_record* image) {
  if (image->x_dpi <= 0 || image->y_dpi <= 0) return -3;
  if (image->width <= 0 || image->height <= 0 || image->rows == nullptr) return -4;
  // Bytes one row must hold: a 1-bit row is rounded up to whole bytes, so 45 pixels need 6, while
  // 45 pixels of 24 bits need 135. The 64-bit arithmetic keeps a large width from overflowing.
  const int64_t needed =
      image->bits_per_pixel == 1 ? (int64_t{image->width} + 7) / 8 : int64_t{image->bits_per_pixel / 8} * image->width;
  if (needed > image->bytes_per_row) return -5;
  const bool gray = image->bits_per_pixel == 8;
  // In the order blue, green, red, like the image's channels; grey images get the same level in
  // all three.
  uint8_t colour[3];
  switch (s.Fill_Type) {
    case 1:
      colour[0] = colour[1] = colour[2] = 255;
      break;
    case 2:
      colour[0] = colour[1] = colour[2] = 0;
      break;
    case 3:
      if (gray) {
        colour[0] = colour[1] = colour[2] = s.page_gray;
      } else {
        colour[0] = s.page_blue;
        colour[1] = s.page_green;
        colour[2] = s.page_red;
      }
      // Only the page colour goes through the tone table. White, black and a set fill colour are
      // painted as they are.
      if (s.has_gamma)
        for (uint8_t& c : colour) c = s.gamma[c];
      break;
    // Every value other than 1, 2 and 3 means the set fill colour, so an unexpected type is not an
    // error.
    default:
      if (gray) {
        colour[0] = colour[1] = colour[2] = s.fill_gray;
      } else {
        colour[0] = s.fill_blue;
        colour[1] = s.fill_green;
        colour[2] = s.fill_red;
      }
  }
  paint_mask_color(mask, colour, image);
  return 0;
}

namespace CSBkgFil {

// The switch is set to 0 first, so a failure to find the current image bag leaves it off.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  r = get_attribute_int(image_bag, kFillSwitchInfo.key, kAttributeValue, enabled);
  return r < 0 ? r : 0;
}

// Starts from the defaults, so nothing of an earlier load stays in the settings.
int32_t Rql_LoadSettings(int32_t image_bag, scanner_bkg_fill_settings* s) {
  *s = scanner_bkg_fill_settings{};
  const int32_t r = pageprep::read_setting_rows<scanner_bkg_fill_settings>(image_bag, kFillRows, s);
  if (r < 0) return r;
  return read_gamma(image_bag, &s->has_gamma, s->gamma);
}

namespace {

// Looks for the mask before loading settings or the image, so a side without one costs a single
// lookup. A missing mask or image is success with nothing painted.
int32_t fill_side(int32_t bag) {
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  image_record mask;
  init_image_record(&mask);
  r = get_image_attribute(image_bag, kMaskKey, &mask);
  if (r != 0 && r != 1) return r < 0 ? r : 0;
  auto settings = std::make_unique<scanner_bkg_fill_settings>();
  if ((r = Rql_LoadSettings(image_bag, settings.get())) < 0) return r;
  image_record image;
  init_image_record(&image);
  r = get_image_attribute(image_bag, kImageKey, &image);
  if (r < 0) return r;
  if (r != kAttributeFound || image.rows == nullptr) return 0;
  r = fill_scanner_background(*settings, mask, &image);
  // Only the painter's own codes are translated; errors of the attribute store are returned above
  // as they come.
  return r < 0 ? map_module_error(r) : 0;
}

}  // namespace

int32_t Rql_ProcessProc(int32_t bag) {
  return run_geometry_module(bag, "CSBkgFil.rql", GetRqlEnableFromAttributeStore, [bag] { return fill_side(bag); });
}

}  // namespace CSBkgFil

namespace CSBkgDet {

// The order matters: the switches, then the edge cleanup that limits Do_Contour, then the measures
// and the tone table. The first negative result ends the load with the settings partly filled.
int32_t Rql_LoadSettings(int32_t image_bag, scanner_bkg_detect_settings* s) {
  *s = scanner_bkg_detect_settings{};
  int32_t r = pageprep::read_setting_rows<scanner_bkg_detect_settings>(image_bag, kDetectRows, s);
  if (r < 0) return r;
  int32_t edge_cleanup = 0;
  if ((r = get_attribute_int(image_bag, kEdgeCleanupInfo.key, kAttributeValue, &edge_cleanup)) < 0) return r;
  s->Do_Contour &= edge_cleanup;
  if ((r = pageprep::read_setting_rows<scanner_bkg_detect_settings>(image_bag, kDetectMeasureRows, s)) < 0) return r;
  return read_gamma(image_bag, &s->has_gamma, s->gamma);
}

namespace {

// One side's state during a run. The mask belongs to this record until save_side hands it to the
// store; present means that the image was found and has rows.
struct side_input {
  int32_t image_bag = 0;
  bool present = false;
  bool done = false;
  image_record image{};
  image_record mask{};
  scanner_bkg_detect_settings settings;
  scanner_bkg_info info{};
};

// Both records are initialised before the first possible return, so the mask can be released
// whatever happens later.
int32_t read_side(int32_t image_bag, side_input* side) {
  side->image_bag = image_bag;
  init_image_record(&side->image);
  init_image_record(&side->mask);
  int32_t done = 0;
  int32_t r = get_attribute_int(image_bag, kDetectDoneKey, kAttributeValue, &done);
  if (r < 0) return r;
  side->done = done == 1;
  r = get_image_attribute(image_bag, kImageKey, &side->image);
  if (r < 0) return r;
  side->present = r == kAttributeFound && side->image.rows != nullptr;
  return 0;
}

int32_t side_bag_of(const side_input& side) { return side.image_bag == kFrontImageBag ? kFrontSideBag : kBackSideBag; }

// The results are zeroed before loading, so if no samples are filled in, the sample count stays 0
// and the side gets no mask.
int32_t prepare_side(side_input* side) {
  int32_t r = Rql_LoadSettings(side->image_bag, &side->settings);
  if (r < 0) return r;
  auto detect = std::make_unique<page_detect_results>();
  std::memset(detect.get(), 0, sizeof(page_detect_results));
  r = load_page_detect_results(side_bag_of(*side), 0, detect.get(), side->image);
  if (r < 0) return r;
  side->info = detect->scanner_bkg;
  return 0;
}

// Stores the mask (an empty one leaves the bag without a mask) and the done flag.
int32_t save_side(side_input* side) {
  if (side->mask.rows != nullptr) {
    const int32_t r = put_image_attribute(side_bag_of(*side), kMaskKey, &side->mask);
    if (r < 0) return r;
    // Emptying the record gives up ownership; without this, the release at the end of the run
    // would free blocks that the store still uses.
    init_image_record(&side->mask);  // the store holds the blocks now
  }
  // Set last, so a mask that could not be stored does not leave its side marked as done.
  return put_attribute_int(side->image_bag, kDetectDoneKey, kAttributeValue, 1);
}

// Reads the sides, then takes one of two paths: both sides together when both are present and at
// least one is not done, or else the single side that still needs work. Returns before the masks
// are built need no release, as the masks are still empty.
int32_t run(int32_t bag) {
  int32_t current_bag = kFrontImageBag, other_bag = kBackImageBag, front = 1;
  int32_t r = get_current_image_bag(bag, 1, &current_bag);
  if (r >= 0) r = get_current_image_bag(bag, 0, &other_bag);
  if (r >= 0) r = get_front_current_flag(bag, &front);
  if (r < 0) return r;
  side_input current, other;
  auto release = [&](int32_t result) {
    free_image_record(&current.mask);
    free_image_record(&other.mask);
    return result;
  };
  // When both lookups name the same bag, only one of the two is read, chosen by the front flag, so
  // the same image is not handled as two sides.
  if (current_bag != other_bag || front == 1) r = read_side(current_bag, &current);
  if (r >= 0 && (current_bag != other_bag || front != 1)) r = read_side(other_bag, &other);
  if (r < 0) return r;
  // If only one of two present sides is done, both are measured and stored again.
  if (current.present && other.present && !(current.done && other.done)) {
    if ((r = prepare_side(&current)) < 0 || (r = prepare_side(&other)) < 0) return r;
    // The builder takes the front side first, whichever side is current, because its first side
    // decides whether any mask is made.
    side_input& a = front == 1 ? current : other;
    side_input& b = front == 1 ? other : current;
    r = build_scanner_bkg_masks(1, a.settings, &a.image, a.info, &a.mask, b.settings, &b.image, b.info, &b.mask);
    if (r < 0) return release(map_module_error(r));
    if ((r = save_side(&current)) < 0) return release(r);
    // The saving runs before the release, as it is the argument of the call. Masks that were
    // stored are empty by then, so only those still owned here are freed.
    return release(save_side(&other));
  }
  side_input* one = nullptr;
  // If both sides are present here, both are done, so testing the current one is enough to end
  // with nothing to do.
  if (current.present)
    one = current.done ? nullptr : &current;
  else if (other.present && !other.done)
    one = &other;
  if (one == nullptr) return 0;
  if ((r = prepare_side(one)) < 0) return r;
  // The settings and info are repeated only to fill the second side's parameters; with two_sides
  // at 0 and null pointers they are not used.
  r = build_scanner_bkg_masks(0, one->settings, &one->image, one->info, &one->mask, one->settings, nullptr, one->info,
                              nullptr);
  if (r < 0) return release(map_module_error(r));
  return release(save_side(one));
}

// The detection runs on the same switch as the fill.
int32_t enabled_with_fill(int32_t bag, int32_t* enabled) {
  return CSBkgFil::GetRqlEnableFromAttributeStore(bag, enabled);
}

}  // namespace

int32_t Rql_ProcessProc(int32_t bag) {
  return run_geometry_module(bag, "CSBkgDet.rql", enabled_with_fill, [bag] { return run(bag); });
}

// Lists the keys of both modules, the detection's in the order in which they are loaded, then the
// fill's switch and rows, and last the done flag, which belongs to no settings struct.
void append_setting_infos(std::vector<SettingInfo>* out) {
  pageprep::append_setting_infos<scanner_bkg_detect_settings>(kDetectRows, out);
  out->push_back(kEdgeCleanupInfo);
  pageprep::append_setting_infos<scanner_bkg_detect_settings>(kDetectMeasureRows, out);
  out->push_back(kFillSwitchInfo);
  pageprep::append_setting_infos<scanner_bkg_fill_settings>(kFillRows, out);
  out->push_back(SettingInfo{kDetectDoneKey, SettingType::kBool, 0, kAnyLow, kAnyHigh, "The backing mask is made."});
}

}  // namespace CSBkgDet
