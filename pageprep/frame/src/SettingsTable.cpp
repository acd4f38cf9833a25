// The list of every setting key the modules read; see SettingsTable.h.
#include "pageprep/SettingsTable.h"

#include <string>

#include "pageprep/BackgroundBleach.h"
#include "pageprep/BlankPages.h"
#include "pageprep/ColourCorrection.h"
#include "pageprep/ColourDetection.h"
#include "pageprep/Deskew.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/PunchHoles.h"

namespace pageprep {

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
    CSkwCorr::append_setting_infos(&list);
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
