// Scanner-style page-detection attributes; see ScannerResults.h.
#include "pageprep/ScannerResults.h"

#include <cmath>

#include "pageprep/AttributeStore.h"

namespace {

// Stores page-detection results and scanner background statistics in an attribute bag as keyed
// fields, and reads the statistics back. Pixel coordinates become 1200ths of an inch on the way.
// Each save or load is a chain on one result code: the first negative result skips the remaining
// calls and is returned, and nothing here takes back what was already written. Saving and loading
// the statistics share one key builder and one index order, so a change to either affects both.
constexpr const char* kStatusField = "Attribute.Status";
constexpr const char* kUnitsField = "Attribute.Units";
constexpr const char* kConfidenceField = "Attribute.Confidence";
constexpr int32_t kScannerBagZero = -108;
// 64-bit, so that multiplying a full-range int by it cannot overflow.
constexpr int64_t kUnitsPerInch = 1200;

// The index is also the byte's position in each min, median or max triple, so reordering these
// names would relabel stored bytes.
constexpr const char* kChannelNames[3] = {"Blue", "Green", "Red"};
constexpr const char* kStatNames[3] = {"Min", "Median", "Max"};

// Stat 1 with channel 2 gives "CSkewDetect.Red.Median.Byte".
std::string channel_key(int32_t stat, int32_t channel) {
  return std::string("CSkewDetect.") + kChannelNames[channel] + "." + kStatNames[stat] + ".Byte";
}

// The choice must follow the order of kStatNames. The pointer leads into the caller's struct, so
// loading through it fills that struct directly.
uint8_t* stat_bytes(scanner_bkg_info* info, int32_t stat) {
  return stat == 0 ? info->min : stat == 1 ? info->median : info->max;
}

// A corner key: status 0, then the value.
int32_t put_corner(int32_t bag, const char* key, int32_t value) {
  int32_t result = put_attribute_int(bag, key, kStatusField, 0);
  if (result < 0) return result;
  return put_attribute_int(bag, key, kAttributeValue, value);
}

}  // namespace

// The fraction of a pixel is dropped before scaling: 150.7 at 300 dpi gives 150 * 1200 / 300 =
// 600, not 602. An unusable dpi or coordinate gives 0, which reads the same as a true zero
// position.
int32_t to_1200ths_of_inch(double coordinate, int32_t dpi) {
  if (dpi < 1 || !std::isfinite(coordinate)) return 0;
  // Truncation toward zero of a double far outside the int range is
  // undefined; clamp first.
  const double clamped = std::fmax(-2147483648.0, std::fmin(2147483647.0, coordinate));
  const int64_t whole = static_cast<int64_t>(clamped);
  return static_cast<int32_t>(whole * kUnitsPerInch / dpi);
}

namespace CSkwDet {

int32_t Rql_SaveScannerResults(int32_t bag, const page_detect_results& results, int32_t x_dpi, int32_t y_dpi) {
  if (bag == 0) return kScannerBagZero;
  const page_quad& page = results.use_page;
  const page_skew_result& skew = results.skew;
  int32_t r = put_attribute_int(bag, "Ornel.Skew.Detection.Completed", kAttributeValue, 1);
  if (r >= 0) r = put_attribute_int(bag, "CSkwDet.CropConfidence.Int", kStatusField, 0);
  if (r >= 0) r = put_attribute_int(bag, "CSkwDet.Confidence.Int", kStatusField, 0);
  // Each x goes with the horizontal resolution and each y with the vertical one, which matters
  // when the two differ.
  const struct {
    const char* key;
    double coordinate;
    int32_t dpi;
  } corners[] = {
      {"upper_left_x_detected", page.tl.x, x_dpi},  {"upper_left_y_detected", page.tl.y, y_dpi},
      {"upper_right_x_detected", page.tr.x, x_dpi}, {"upper_right_y_detected", page.tr.y, y_dpi},
      {"lower_left_x_detected", page.bl.x, x_dpi},  {"lower_left_y_detected", page.bl.y, y_dpi},
      {"lower_right_x_detected", page.br.x, x_dpi}, {"lower_right_y_detected", page.br.y, y_dpi},
  };
  for (const auto& corner : corners) {
    if (r >= 0) r = put_corner(bag, corner.key, to_1200ths_of_inch(corner.coordinate, corner.dpi));
  }
  const struct {
    const char* key;
    int32_t size;
    int32_t dpi;
  } sizes[] = {{"document_width_detected", skew.rot_width, x_dpi},
               {"document_height_detected", skew.rot_height, y_dpi}};
  for (const auto& size : sizes) {
    if (r >= 0) r = put_corner(bag, size.key, to_1200ths_of_inch(size.size, size.dpi));
    // The units field holds the resolution used for the conversion, not the 1200 of the stored
    // value.
    if (r >= 0) r = put_attribute_int(bag, size.key, kUnitsField, size.dpi);
  }
  // The angle is kept as whole hundredths of a degree, cut toward zero: 1.239 is stored as 123 and
  // -1.239 as -123.
  const double hundredths = std::fmax(-2147483648.0, std::fmin(2147483647.0, skew.angle * 100.0));
  if (r >= 0) r = put_corner(bag, "skew_angle_detected", std::isfinite(hundredths) ? static_cast<int32_t>(hundredths) : 0);
  if (r >= 0) r = put_attribute_int(bag, "skew_angle_detected", kConfidenceField, skew.confidence);
  if (r >= 0) r = put_attribute_int(bag, "crop_info_available", kAttributeValue, 1);
  // Written after the corners, sizes and angle, so a failure among those leaves this key unset by
  // this call.
  if (r >= 0) r = put_attribute_int(bag, "skew_detection_complete", kAttributeValue, 1);
  if (r >= 0) r = put_attribute_int(bag, "folded_corner_detected", kStatusField, 1);
  return r < 0 ? r : 0;
}

// Takes its own copy because stat_bytes needs a struct that is not const.
int32_t Rql_SaveScannerBkgInfo(int32_t bag, scanner_bkg_info info) {
  int32_t r = put_attribute_int(bag, "CSkewDetect.Scanner_Bkg_Bitdepth.Int", kAttributeValue, info.bitdepth);
  if (r >= 0) r = put_attribute_int(bag, "CSkewDetect.Scanner_Bkg_Num.Int", kAttributeValue, info.num);
  if (r >= 0) r = put_attribute_int(bag, "CSkewDetect.Scanner_Bkg_Is_Black.Bool", kAttributeValue, info.is_black);
  for (int32_t stat = 0; stat < 3 && r >= 0; ++stat) {
    const uint8_t* bytes = stat_bytes(&info, stat);
    for (int32_t channel = 0; channel < 3 && r >= 0; ++channel) {
      r = put_attribute_int(bag, channel_key(stat, channel).c_str(), kAttributeValue, bytes[channel]);
    }
  }
  return r < 0 ? r : 0;
}

// Fills *info field by field, so after a failure it may hold a mix of loaded and earlier values.
int32_t Rql_LoadScannerBkgInfo(int32_t bag, scanner_bkg_info* info) {
  int32_t r = get_attribute_int(bag, "CSkewDetect.Scanner_Bkg_Bitdepth.Int", kAttributeValue, &info->bitdepth);
  if (r >= 0) r = get_attribute_int(bag, "CSkewDetect.Scanner_Bkg_Num.Int", kAttributeValue, &info->num);
  if (r >= 0) r = get_attribute_int(bag, "CSkewDetect.Scanner_Bkg_Is_Black.Bool", kAttributeValue, &info->is_black);
  for (int32_t stat = 0; stat < 3 && r >= 0; ++stat) {
    uint8_t* bytes = stat_bytes(info, stat);
    for (int32_t channel = 0; channel < 3 && r >= 0; ++channel) {
      r = get_attribute_byte(bag, channel_key(stat, channel).c_str(), kAttributeValue, &bytes[channel]);
    }
  }
  return r < 0 ? r : 0;
}

}  // namespace CSkwDet
