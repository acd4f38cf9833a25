// The border crop module CBrdCrop; see BorderCrop.h.
#include "pageprep/BorderCrop.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/BitRunCopy.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/Timing.h"

namespace {

// Cuts a margin off the page, cuts it to a rectangle from the host, or does both. Rql_ProcessProc
// hands run_geometry_module an enable test and a step that loads the settings and passes the
// current image through crop_border, which copies the kept rectangle into a newly allocated image.
// The enable test and the loader both rely on GetEdgeCleanupFlags, so they judge the margin by the
// same switches. Failures travel up as negative codes, and the tables of keys and presets serve
// both the loading and the listing of settings.
constexpr int32_t kNoResolution = -3;
constexpr int32_t kNoSize = -4;
constexpr int32_t kRowsTooShort = -5;
constexpr int32_t kBadRectangle = -9;
constexpr int32_t kBitCopyFailed = -10;
constexpr int32_t kProrateBase = 200;

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Folds every non-negative code into 0, so that callers can chain reads on r == 0 and still pass a
// negative code on.
int32_t read_int(int32_t bag, const char* key, int32_t* value) {
  const int32_t r = get_attribute_int(bag, key, kAttributeValue, value);
  return r < 0 ? r : 0;
}

using pageprep::SettingInfo;
using pageprep::SettingType;
using Row = pageprep::SettingRow<border_crop_settings>;

// A switch is only compared with 1: any value means something. The margin
// is a distance in pixels within kMaxPixelsAt300. The clip rectangle takes
// any value: its corner and sides are added in 64 bits and the sums held
// within 32, and a rectangle beside or beyond the page clips to nothing
// more than the page.
constexpr double kAnyLow = -pageprep::kAnyInt - 1, kAnyHigh = pageprep::kAnyInt;
constexpr SettingInfo flag_info(const char* key, double preset, const char* meaning) {
  return SettingInfo{key, SettingType::kBool, preset, kAnyLow, kAnyHigh, meaning};
}
constexpr SettingInfo int_info(const char* key, double preset, const char* meaning, double lo, double hi) {
  return SettingInfo{key, SettingType::kInt, preset, lo, hi, meaning};
}

// The border cleanup runs after the page was straightened by its edges and
// cut, unless the scanner did it.
constexpr SettingInfo kDeskewInfo = flag_info("auto_deskew", 0, "Straighten the page.");
constexpr SettingInfo kEdgesInfo = flag_info("auto_deskew_edges", 1, "Straighten by the page's edges.");
constexpr SettingInfo kCropInfo = flag_info("auto_crop", 0, "Cut the page out of its backing.");
constexpr SettingInfo kCleanupInfo = flag_info("EdgeCleanup.enable", 0, "Cut a margin off the page's border.");
constexpr SettingInfo kScannerDoneInfo =
    flag_info("QvxScsi.Edge.Cleanup.Complete", 0, "The scanner has cleaned the border itself.");
constexpr Row kMarginRows[] = {
    Row{flag_info("CBrdCrop.Crop_Dist_Prorate_for_DPI.BOOL", 0, "Scale the margin by the resolution (200 dpi: 1)."),
        &border_crop_settings::prorate_for_dpi},
    Row{int_info("CBrdCrop.Crop_Dist.Int", 8, "The margin cut off, in pixels.", -pageprep::kMaxPixelsAt300,
                 pageprep::kMaxPixelsAt300),
        &border_crop_settings::crop_distance},
};
// The host's clip rectangle, used when all four are given.
constexpr SettingInfo kManualClipInfo =
    flag_info("Nivra.ManualClip.Enable", 0, "Cut the page to the host's rectangle.");
// The order left, top, width, height must match the clip array in Rql_LoadSettings, which pairs
// the two by index.
constexpr SettingInfo kClipInfos[4] = {
    int_info("Nivra.ManualClip.Left", 0, "Left of the clip rectangle, in pixels.", kAnyLow, kAnyHigh),
    int_info("Nivra.ManualClip.Top", 0, "Top of the clip rectangle, in pixels.", kAnyLow, kAnyHigh),
    int_info("Nivra.ManualClip.Width", 0, "Width of the clip rectangle, in pixels.", kAnyLow, kAnyHigh),
    int_info("Nivra.ManualClip.Height", 0, "Height of the clip rectangle, in pixels.", kAnyLow, kAnyHigh),
};

int32_t ui_bag_of(int32_t bag, int32_t* ui_bag) { return get_child_bag(bag, "ui.bag", kAttributeValue, ui_bag); }

}  // namespace

int32_t border_crop_distance(border_crop_settings settings, image_record image) {
  if (settings.prorate_for_dpi != 1) return settings.crop_distance;
  // Worked in 64 bits, with the fraction dropped: a margin of 8 becomes 12 at 300 dpi and 9 at 240
  // dpi.
  return saturate(int64_t{settings.crop_distance} * image.x_dpi / kProrateBase);
}

// More than one inch must remain in each direction after both margins. At 300 dpi with a margin of
// 12, both sides must exceed 324 pixels.
int32_t border_crop_fits(border_crop_settings settings, image_record image) {
  const int64_t d = border_crop_distance(settings, image);
  return (image.width > image.x_dpi + 2 * d && image.height > image.y_dpi + 2 * d) ? 1 : 0;
}

// Works on a rectangle whose right and bottom are exclusive. When neither margin nor clip applies
// it returns 0 and leaves result untouched, so a zero return alone doesn't mean that an image was
// made.
int32_t crop_border(border_crop_settings settings, image_record image, image_record* result) {
  if (image.x_dpi < 1 || image.y_dpi < 1) return kNoResolution;
  if (image.width < 1 || image.height < 1) return kNoSize;
  // The row must hold all its pixels before any is copied: 1001 one-bit pixels need 126 bytes,
  // while deeper images count one byte per sample.
  const int64_t needed =
      image.bits_per_pixel == 1 ? (int64_t{image.width} + 7) / 8 : int64_t{image.samples_per_pixel} * image.width;
  if (needed > image.bytes_per_row) return kRowsTooShort;
  const int64_t d = border_crop_distance(settings, image);
  // A page too small for the margin isn't an error; the margin is left out and a clip may still
  // apply.
  const bool margin = settings.auto_crop_active == 1 && border_crop_fits(settings, image) == 1;
  const bool clip = settings.manual_clip == 1;
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  if (margin && clip) {
    left = settings.clip_left + d;
    top = settings.clip_top + d;
    right = settings.clip_right + d;
    bottom = settings.clip_bottom + d;
  } else if (margin) {
    left = d;
    top = d;
    right = image.width - d;
    bottom = image.height - d;
  } else if (clip) {
    left = settings.clip_left;
    top = settings.clip_top;
    right = settings.clip_right;
    bottom = settings.clip_bottom;
  } else {
    return 0;
  }
  // An empty rectangle or one that crosses the page border is refused before anything is
  // allocated. On a page 1000 wide, right may be 1000 but not 1001.
  if (left < 0 || left >= right || right > image.width || top < 0 || top >= bottom || bottom > image.height) {
    return kBadRectangle;
  }
  // The narrowing is exact, since the check above has bounded both differences by the page size.
  const int32_t width = static_cast<int32_t>(right - left), height = static_cast<int32_t>(bottom - top);
  int32_t r = alloc_image(result, image.bits_per_pixel, image.samples_per_pixel, width, height, image.x_dpi,
                          image.y_dpi, image.reserved, 1);
  if (r != 0) return r;
  for (int32_t k = 0; k < height; ++k) {
    const uint8_t* in = image.rows[top + k];
    uint8_t* out = result->rows[k];
    if (image.bits_per_pixel >= 8) {
      const size_t step = static_cast<size_t>(image.samples_per_pixel);
      std::memcpy(out, in + step * static_cast<size_t>(left), step * static_cast<size_t>(width));
    } else if (left % 8 == 0) {
      // With left on a byte boundary whole bytes can be copied; when width isn't a multiple of 8,
      // the last byte also brings along source bits beyond the width.
      std::memcpy(out, in + left / 8, static_cast<size_t>(width + 7) / 8);
    } else {
      // Otherwise the first pixel lies inside a byte: left = 19 starts at byte 2, bit 3.
      const int32_t offset = static_cast<int32_t>(left % 8);
      if (copy_bit_run(in + left / 8, out, offset, width, offset) != 0) return kBitCopyFailed;
    }
  }
  return 0;
}

namespace CBrdCrop {

// Yields 1 only if straightening by edges, cropping and cleanup are all exactly 1 and the scanner
// hasn't cleaned the border. The edges switch comes from the ui bag, the other four from the image
// bag. The first failing read ends the chain and leaves the decision at 0.
int32_t GetEdgeCleanupFlags(int32_t image_bag, int32_t ui_bag, int32_t* decision) {
  *decision = 0;
  int32_t deskew = 0, edges = 1, crop = 0, cleanup = 0, scanner_done = 0;
  int32_t r = read_int(image_bag, kDeskewInfo.key, &deskew);
  if (r == 0) r = read_int(ui_bag, kEdgesInfo.key, &edges);
  if (r == 0) r = read_int(image_bag, kCropInfo.key, &crop);
  if (r == 0) r = read_int(image_bag, kCleanupInfo.key, &cleanup);
  if (r == 0) r = read_int(image_bag, kScannerDoneInfo.key, &scanner_done);
  if (r < 0) return r;
  *decision = (deskew == 1 && edges == 1 && crop == 1 && cleanup == 1 && scanner_done == 0) ? 1 : 0;
  return 0;
}

// Either the host's clip or the margin decision is enough to enable the module. On an error the
// flag stays 0 and the code is returned.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag, ui_bag = bag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r >= 0) r = ui_bag_of(bag, &ui_bag);
  if (r < 0) return r;
  int32_t manual = 0, decision = 0;
  r = read_int(ui_bag, kManualClipInfo.key, &manual);
  if (r == 0) r = GetEdgeCleanupFlags(image_bag, ui_bag, &decision);
  if (r < 0) return r;
  *enabled = (manual == 1 || decision == 1) ? 1 : 0;
  return 0;
}

int32_t Rql_LoadSettings(int32_t bag, border_crop_settings* settings) {
  // Zeroing comes first because auto_crop_active and the clip rectangle are written only under
  // conditions below.
  std::memset(settings, 0, sizeof(*settings));
  int32_t image_bag = kFrontImageBag, ui_bag = bag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r >= 0) r = ui_bag_of(bag, &ui_bag);
  if (r < 0) return r;
  int32_t decision = 0;
  r = GetEdgeCleanupFlags(image_bag, ui_bag, &decision);
  if (r < 0) return r;
  pageprep::apply_setting_defaults<border_crop_settings>(kMarginRows, settings);
  // Without the decision the margin keeps its presets but auto_crop_active stays 0, so crop_border
  // doesn't apply it.
  if (decision == 1) {
    if ((r = pageprep::read_setting_rows<border_crop_settings>(image_bag, kMarginRows, settings)) < 0) return r;
    // The range allows negative distances, but only a positive one switches the margin on.
    settings->auto_crop_active = settings->crop_distance > 0 ? 1 : 0;
  }
  r = read_int(ui_bag, kManualClipInfo.key, &settings->manual_clip);
  if (r < 0) return r;
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t* const clip[4] = {&left, &top, &width, &height};
  bool all = true;
  for (int k = 0; k < 4 && all; ++k) {
    // Reading stops at the first value not found, and the rectangle then stays all zero, which
    // crop_border refuses as empty if the clip is switched on.
    all = get_attribute_int(ui_bag, kClipInfos[k].key, kAttributeValue, clip[k]) == kAttributeFound;
  }
  if (all) {
    settings->clip_left = left;
    settings->clip_top = top;
    // Width and height become exclusive edges: left 100 and width 2000 give right 2100. A sum
    // beyond 32 bits is held at the limit instead of wrapping.
    settings->clip_right = saturate(int64_t{left} + width);
    settings->clip_bottom = saturate(int64_t{top} + height);
  }
  return 0;
}

int32_t Rql_ProcessProc(int32_t bag) {
  return run_geometry_module(bag, "CBrdCrop.rql", GetRqlEnableFromAttributeStore, [bag]() {
    border_crop_settings settings;
    const int32_t r = Rql_LoadSettings(bag, &settings);
    if (r < 0) return r;
    // The inner lambda refers to the local settings, so the crop has to run before this step
    // returns.
    return transform_current_image(
        bag, [&settings](const image_record& image, image_record* out) { return crop_border(settings, image, out); });
  });
}

void append_setting_infos(std::vector<SettingInfo>* out) {
  // These switches and the clip values are read one by one, outside the row table, so a new one
  // must be listed here by hand; a new row in kMarginRows is picked up below.
  for (const SettingInfo& info :
       {kDeskewInfo, kEdgesInfo, kCropInfo, kCleanupInfo, kScannerDoneInfo, kManualClipInfo}) {
    out->push_back(info);
  }
  pageprep::append_setting_infos<border_crop_settings>(kMarginRows, out);
  out->insert(out->end(), std::begin(kClipInfos), std::end(kClipInfos));
}

}  // namespace CBrdCrop
