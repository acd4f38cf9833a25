// The list of every setting key the modules read; see SettingsTable.h.
#include "pageprep/SettingsTable.h"

#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "pageprep/BackgroundBleach.h"
#include "pageprep/BitonalSettings.h"
#include "pageprep/BlankPages.h"
#include "pageprep/BorderCrop.h"
#include "pageprep/ColourCorrection.h"
#include "pageprep/ColourDetection.h"
#include "pageprep/Deskew.h"
#include "pageprep/HealthTarget.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/PageDetectSettings.h"
#include "pageprep/MergeSides.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/PunchHoles.h"
#include "pageprep/ScannerBackground.h"
#include "pageprep/SwitchSettings.h"

namespace pageprep {

const char* lasting_setting_key(std::string key) {
  // A deque keeps its elements in place as it grows.
  static std::mutex guard;
  static std::deque<std::string> keys;
  const std::lock_guard<std::mutex> lock(guard);
  return keys.emplace_back(std::move(key)).c_str();
}

namespace {

// A key that two fields or two modules read (the pass-through angle, the
// merge's gap width) is listed once, as the first table gives it.
std::vector<SettingInfo> without_repeats(std::vector<SettingInfo> list) {
  std::vector<SettingInfo> once;
  once.reserve(list.size());
  for (const SettingInfo& info : list) {
    const std::string stem = strip_type_suffix(info.key);
    bool seen = false;
    for (const SettingInfo& kept : once) seen = seen || names_equal(strip_type_suffix(kept.key), stem);
    if (!seen) once.push_back(info);
  }
  return once;
}

}  // namespace

const std::vector<SettingInfo>& known_settings() {
  static const std::vector<SettingInfo> all = [] {
    std::vector<SettingInfo> list;
    CColorCorr::append_setting_infos(&list);
    CColrDet::append_setting_infos(&list);
    CHoleDet::append_setting_infos(&list);
    CHoleFil::append_setting_infos(&list);
    CBlkPage::append_setting_infos(&list);
    CBleach::append_setting_infos(&list);
    append_page_detect_result_infos(&list);
    append_page_detect_setting_infos(&list);
    CSkwCorr::append_setting_infos(&list);
    CAOrient::append_setting_infos(&list);
    CBinarize::append_setting_infos(&list);
    CHealth::append_setting_infos(&list);
    CMergeFB::append_setting_infos(&list);
    CSBkgDet::append_setting_infos(&list);
    CBrdCrop::append_setting_infos(&list);
    append_switch_and_state_infos(&list);
    return without_repeats(std::move(list));
  }();
  return all;
}

namespace {

const SettingInfo* find_stem(std::string_view stem) {
  for (const SettingInfo& info : known_settings()) {
    if (names_equal(strip_type_suffix(info.key), stem)) return &info;
  }
  return nullptr;
}

}  // namespace

const SettingInfo* find_setting(std::string_view key) {
  const std::string stem = strip_type_suffix(key);
  if (const SettingInfo* info = find_stem(stem)) return info;
  // The page detection also reads its keys by side and colour names.
  const std::string base = page_detect_base_key(stem);
  return base == stem ? nullptr : find_stem(base);
}

}  // namespace pageprep
