// ZoneRecogProfileOMR and its factory: the zone recognition profile of the
// outside optical-mark recognizer (library CvnOMR2). Its recognizer measures
// the share of dark pixels of a zone (a bilevel image, 1 = dark) in per mille
// and answers the marked text when the share lies within the marked box's
// densities, the unmarked text within the unmarked box's densities, and the
// unsure text otherwise; the confidence is 1.0 for a sure answer and 0.5 for
// an unsure one. The cost is one pass over the zone's pixels.
//
// XML: the element "RecogProfile" of the base profile (class name
// "RECOG_ZONE_OMR", type 2, subtype 2) with one attribute per setting,
// named as its accessor without Get. Loading keeps a setting whose attribute
// is missing or does not parse.
//
// Profiles by index (GetDefaultCount() is 3): 0 check box, 1 check box with
// one mark allowed, 2 filled bubble; any other index (such as -1) gives the
// class's defaults: texts "1", "0" and "~", marked 100-1000, unmarked 0-30.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileFactory.h"
#include "tarn/platform/Export.h"

namespace Tarn {

enum CheckedOMRBoxes : int32_t {
  COB_Any = 0,
  COB_One = 1,
  COB_AtLeastOne = 2,
};

enum eOMRDetectionMode : int32_t {
  OMRDM_Default = 0,
  OMRDM_Density = 1,
};

class TARN_EXPORT ZoneRecogProfileOMR : public ZoneRecogProfile {
 public:
  static const wchar_t* const kClassname;  // "RECOG_ZONE_OMR"

  // A new profile of the given index holding one reference; throws
  // BaseException(5) when it cannot be allocated.
  static ZoneRecogProfileOMR* Create(int index);

  ZoneRecogProfileOMR(const ZoneRecogProfileOMR&) = default;
  ZoneRecogProfileOMR& operator=(const ZoneRecogProfileOMR&) = default;

  const std::wstring& GetClassname() override;
  const std::wstring& GetDisplayname() override;
  const std::wstring& GetDescription() override;
  RecogType GetType() override { return RECOG_TYPE_ZONE; }
  RecogSubtype GetSubtype() override { return RECOG_SUBTYPE_OMR; }
  XmlNode* SaveToXmlNode(bool flag) override;
  bool LoadFromXmlNode(XmlNode* node, bool flag) override;
  // A new density recognizer holding one reference for the caller.
  ZoneRecognizer* CreateRecognizer() override;

  std::wstring& GetResultStringForMarkedOMR() { return marked_text_; }
  void SetResultStringForMarkedOMR(const std::wstring& text) { marked_text_ = text; }
  std::wstring& GetResultStringForUnmarkedOMR() { return unmarked_text_; }
  void SetResultStringForUnmarkedOMR(const std::wstring& text) { unmarked_text_ = text; }
  std::wstring& GetResultStringForUnsureOMR() { return unsure_text_; }
  void SetResultStringForUnsureOMR(const std::wstring& text) { unsure_text_ = text; }
  bool GetBoxesSize() const { return boxes_size_; }
  void SetBoxesSize(bool on) { boxes_size_ = on; }
  CheckedOMRBoxes GetNumberOfCheckedBoxes() const { return checked_boxes_; }
  void SetNumberOfCheckedBoxes(CheckedOMRBoxes boxes) { checked_boxes_ = boxes; }
  int32_t GetMinDensityForMarkedBox() const { return min_marked_; }
  void SetMinDensityForMarkedBox(int32_t density) { min_marked_ = density; }
  int32_t GetMaxDensityForMarkedBox() const { return max_marked_; }
  void SetMaxDensityForMarkedBox(int32_t density) { max_marked_ = density; }
  int32_t GetMinDensityForUnmarkedBox() const { return min_unmarked_; }
  void SetMinDensityForUnmarkedBox(int32_t density) { min_unmarked_ = density; }
  int32_t GetMaxDensityForUnmarkedBox() const { return max_unmarked_; }
  void SetMaxDensityForUnmarkedBox(int32_t density) { max_unmarked_ = density; }
  eOMRDetectionMode GetOMRDetectionMode() const { return detection_mode_; }
  void SetOMRDetectionMode(eOMRDetectionMode mode) { detection_mode_ = mode; }

 protected:
  explicit ZoneRecogProfileOMR(int index);
  ZoneRecogProfileOMR() : ZoneRecogProfileOMR(-1) {}

 private:
  std::wstring marked_text_ = L"1";
  std::wstring unmarked_text_ = L"0";
  std::wstring unsure_text_ = L"~";
  bool boxes_size_ = false;
  CheckedOMRBoxes checked_boxes_ = COB_Any;
  int32_t min_marked_ = 100;
  int32_t max_marked_ = 1000;
  int32_t min_unmarked_ = 0;
  int32_t max_unmarked_ = 30;
  eOMRDetectionMode detection_mode_ = OMRDM_Default;
};

class TARN_EXPORT ZoneRecogProfileFactoryOMR : public ZoneRecogProfileFactory {
 public:
  static ZoneRecogProfileFactoryOMR* Create();

  ZoneRecogProfileFactoryOMR(const ZoneRecogProfileFactoryOMR&) = default;
  ZoneRecogProfileFactoryOMR& operator=(const ZoneRecogProfileFactoryOMR&) = default;

  const std::wstring& GetClassname() const override;
  const std::wstring& GetDisplayname() const override;
  const std::wstring& GetDescription() const override;
  int GetDefaultCount() const override { return 3; }
  ZoneRecogProfile* CreateZoneRecogProfile(int index) const override;

 protected:
  ZoneRecogProfileFactoryOMR() = default;
  ~ZoneRecogProfileFactoryOMR() override = default;
};

}  // namespace Tarn
