// PageRecogProfileRecoStar: the RecoStar profile for whole pages, class
// "RECOG_PAGE_OCR_RECOSTAR". Its recognizer is PageRecognizerRecoStar.
// Index 0 of Create is the predefined profile "RecoStar"; any other index
// gives an unnamed profile with the page defaults. Loading resets the fonts
// that only zones read (OCR-A, OCR-B, Farrington, CMC-7, E-13B) to unknown.
#pragma once

#include <string>

#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileRecoStar.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT PageRecogProfileRecoStar : public PageRecogProfile, public RecogProfileRecoStar {
 public:
  // The class name, made on first use; the library's module object makes
  // it at load, so that it outlives the unregistration at unload.
  static const std::wstring& ClassName();

  // A new profile holding one reference; BaseException 5 without memory.
  static PageRecogProfileRecoStar* Create(int index = -1);

  PageRecogProfileRecoStar(const PageRecogProfileRecoStar& other) = default;
  PageRecogProfileRecoStar& operator=(const PageRecogProfileRecoStar& other) = default;

  const std::wstring& GetClassname() override { return ClassName(); }
  const std::wstring& GetDisplayname() override { return DisplayName(); }
  const std::wstring& GetDescription() override { return Description(); }
  RecogType GetType() override { return RECOG_TYPE_PAGE; }
  RecogSubtype GetSubtype() override { return RECOG_SUBTYPE_OCR; }
  bool CheckForWarnings(eRecogProfileWarningType& type, std::wstring& title,
                        std::wstring& text) override;
  using RecogProfileRecoStar::SaveToXmlNode;
  XmlNode* SaveToXmlNode(bool flag) override;
  bool LoadFromXmlNode(XmlNode* node, bool flag) override;
  PageRecognizer* CreateRecognizer() override;

  // The class-wide display name and description: empty until the first
  // profile of the class has been constructed.
  static std::wstring& DisplayName();
  static std::wstring& Description();

 protected:
  explicit PageRecogProfileRecoStar(int index = -1);
  ~PageRecogProfileRecoStar() override = default;
};

}  // namespace Tarn
