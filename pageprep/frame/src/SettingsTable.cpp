// The table-driven settings reads and the list of every known key; see
// SettingsTable.h.
#include "pageprep/SettingsTable.h"

#include <cmath>
#include <string>

#include "pageprep/ColourDetection.h"
#include "pageprep/PunchHoles.h"

namespace pageprep {

int32_t read_int_setting(int32_t bag, const SettingInfo& info, int32_t* value) {
  int32_t read = *value;
  const int32_t r = get_attribute_int(bag, info.key, kAttributeValue, &read);
  if (r != kAttributeFound) return r;
  if (info.type == SettingType::kByte) read &= 0xFF;
  // The range is given in doubles; integer settings have integer bounds.
  if (info.lo <= info.hi) {
    read = static_cast<int32_t>(setting_within(static_cast<double>(read), info.lo, info.hi));
  }
  *value = read;
  return r;
}

int32_t read_double_setting(int32_t bag, const SettingInfo& info, double* value) {
  double read = *value;
  const int32_t r = get_attribute_double(bag, info.key, kAttributeValue, &read);
  if (r != kAttributeFound) return r;
  // "nan" and "inf" parse as numbers but mean no setting: the default stays.
  if (!std::isfinite(read)) return r;
  *value = info.lo <= info.hi ? setting_within(read, info.lo, info.hi) : read;
  return r;
}

const std::vector<SettingInfo>& known_settings() {
  static const std::vector<SettingInfo> all = [] {
    std::vector<SettingInfo> list;
    CColrDet::append_setting_infos(&list);
    CHoleDet::append_setting_infos(&list);
    return list;
  }();
  return all;
}

const SettingInfo* find_setting(std::string_view key) {
  const std::string stem = strip_type_suffix(key);
  for (const SettingInfo& info : known_settings()) {
    if (names_equal(strip_type_suffix(info.key), stem)) return &info;
  }
  return nullptr;
}

}  // namespace pageprep
