// The border crop module CBrdCrop; see BorderCrop.h.
#include "pageprep/BorderCrop.h"

#include <algorithm>
#include <cstring>

#include "pageprep/AttributeStore.h"
#include "pageprep/BitRunCopy.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/Timing.h"

namespace {

constexpr int32_t kNoResolution = -3;
constexpr int32_t kNoSize = -4;
constexpr int32_t kRowsTooShort = -5;
constexpr int32_t kBadRectangle = -9;
constexpr int32_t kBitCopyFailed = -10;
constexpr int32_t kProrateBase = 200;

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t read_int(int32_t bag, const char* key, int32_t* value) {
  const int32_t r = get_attribute_int(bag, key, kAttributeValue, value);
  return r < 0 ? r : 0;
}

int32_t ui_bag_of(int32_t bag, int32_t* ui_bag) { return get_child_bag(bag, "ui.bag", kAttributeValue, ui_bag); }

}  // namespace

int32_t border_crop_distance(border_crop_settings settings, image_record image) {
  if (settings.prorate_for_dpi != 1) return settings.crop_distance;
  return saturate(int64_t{settings.crop_distance} * image.x_dpi / kProrateBase);
}

int32_t border_crop_fits(border_crop_settings settings, image_record image) {
  const int64_t d = border_crop_distance(settings, image);
  return (image.width > image.x_dpi + 2 * d && image.height > image.y_dpi + 2 * d) ? 1 : 0;
}

int32_t crop_border(border_crop_settings settings, image_record image, image_record* result) {
  if (image.x_dpi < 1 || image.y_dpi < 1) return kNoResolution;
  if (image.width < 1 || image.height < 1) return kNoSize;
  const int64_t needed = image.bits_per_pixel == 1 ? (int64_t{image.width} + 7) / 8
                                                   : int64_t{image.samples_per_pixel} * image.width;
  if (needed > image.bytes_per_row) return kRowsTooShort;
  const int64_t d = border_crop_distance(settings, image);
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
  if (left < 0 || left >= right || right > image.width || top < 0 || top >= bottom || bottom > image.height) {
    return kBadRectangle;
  }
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
      std::memcpy(out, in + left / 8, static_cast<size_t>(width + 7) / 8);
    } else {
      const int32_t offset = static_cast<int32_t>(left % 8);
      if (copy_bit_run(in + left / 8, out, offset, width, offset) != 0) return kBitCopyFailed;
    }
  }
  return 0;
}

namespace CBrdCrop {

int32_t GetEdgeCleanupFlags(int32_t image_bag, int32_t ui_bag, int32_t* decision) {
  *decision = 0;
  int32_t deskew = 0, edges = 1, crop = 0, cleanup = 0, scanner_done = 0;
  int32_t r = read_int(image_bag, "auto_deskew", &deskew);
  if (r == 0) r = read_int(ui_bag, "auto_deskew_edges", &edges);
  if (r == 0) r = read_int(image_bag, "auto_crop", &crop);
  if (r == 0) r = read_int(image_bag, "EdgeCleanup.enable", &cleanup);
  if (r == 0) r = read_int(image_bag, "QvxScsi.Edge.Cleanup.Complete", &scanner_done);
  if (r < 0) return r;
  *decision = (deskew == 1 && edges == 1 && crop == 1 && cleanup == 1 && scanner_done == 0) ? 1 : 0;
  return 0;
}

int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag, ui_bag = bag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r >= 0) r = ui_bag_of(bag, &ui_bag);
  if (r < 0) return r;
  int32_t manual = 0, decision = 0;
  r = read_int(ui_bag, "Nivra.ManualClip.Enable", &manual);
  if (r == 0) r = GetEdgeCleanupFlags(image_bag, ui_bag, &decision);
  if (r < 0) return r;
  *enabled = (manual == 1 || decision == 1) ? 1 : 0;
  return 0;
}

int32_t Rql_LoadSettings(int32_t bag, border_crop_settings* settings) {
  std::memset(settings, 0, sizeof(*settings));
  int32_t image_bag = kFrontImageBag, ui_bag = bag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r >= 0) r = ui_bag_of(bag, &ui_bag);
  if (r < 0) return r;
  int32_t decision = 0;
  r = GetEdgeCleanupFlags(image_bag, ui_bag, &decision);
  if (r < 0) return r;
  settings->crop_distance = 8;
  if (decision == 1) {
    r = read_int(image_bag, "CBrdCrop.Crop_Dist_Prorate_for_DPI.BOOL", &settings->prorate_for_dpi);
    if (r == 0) r = read_int(image_bag, "CBrdCrop.Crop_Dist.Int", &settings->crop_distance);
    if (r < 0) return r;
    settings->auto_crop_active = settings->crop_distance > 0 ? 1 : 0;
  }
  r = read_int(ui_bag, "Nivra.ManualClip.Enable", &settings->manual_clip);
  if (r < 0) return r;
  int32_t left = 0, top = 0, width = 0, height = 0;
  const bool all = get_attribute_int(ui_bag, "Nivra.ManualClip.Left", kAttributeValue, &left) == kAttributeFound &&
                   get_attribute_int(ui_bag, "Nivra.ManualClip.Top", kAttributeValue, &top) == kAttributeFound &&
                   get_attribute_int(ui_bag, "Nivra.ManualClip.Width", kAttributeValue, &width) == kAttributeFound &&
                   get_attribute_int(ui_bag, "Nivra.ManualClip.Height", kAttributeValue, &height) == kAttributeFound;
  if (all) {
    settings->clip_left = left;
    settings->clip_top = top;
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
    return transform_current_image(
        bag, [&settings](const image_record& image, image_record* out) { return crop_border(settings, image, out); });
  });
}

}  // namespace CBrdCrop
