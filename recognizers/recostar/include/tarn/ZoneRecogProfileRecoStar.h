// ZoneRecogProfileRecoStar: the RecoStar profile for zones, class
// "RECOG_ZONE_OCR_RECOSTAR". Its recognizer is ZoneRecognizerRecoStar.
// Indices 0 to 3 of Create are the predefined profiles "RS_HandAlphanum",
// "RS_HandNum", "RS_MachineAlphanum" and "RS_MachineNum"; any other index
// gives an unnamed profile with the zone defaults.
#pragma once

#include <string>

#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileRecoStar.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT ZoneRecogProfileRecoStar : public ZoneRecogProfile, public RecogProfileRecoStar {
 public:
  // The class name, made on first use; the library's module object makes
  // it at load, so that it outlives the unregistration at unload.
  static const std::wstring& ClassName();
  // The number of predefined profiles.
  static constexpr int kDefaultCount = 4;

  static ZoneRecogProfileRecoStar* Create(int index = -1);

  ZoneRecogProfileRecoStar(const ZoneRecogProfileRecoStar& other) = default;
  ZoneRecogProfileRecoStar& operator=(const ZoneRecogProfileRecoStar& other) = default;

  const std::wstring& GetClassname() override { return ClassName(); }
  const std::wstring& GetDisplayname() override { return DisplayName(); }
  const std::wstring& GetDescription() override { return Description(); }
  RecogType GetType() override { return RECOG_TYPE_ZONE; }
  RecogSubtype GetSubtype() override { return RECOG_SUBTYPE_OCR; }
  bool CheckForWarnings(eRecogProfileWarningType& type, std::wstring& title,
                        std::wstring& text) override;
  using RecogProfileRecoStar::SaveToXmlNode;
  XmlNode* SaveToXmlNode(bool flag) override;
  bool LoadFromXmlNode(XmlNode* node, bool flag) override;
  ZoneRecognizer* CreateRecognizer() override;

  static std::wstring& DisplayName();
  static std::wstring& Description();

 protected:
  explicit ZoneRecogProfileRecoStar(int index = -1);
  ~ZoneRecogProfileRecoStar() override = default;
};

}  // namespace Tarn
