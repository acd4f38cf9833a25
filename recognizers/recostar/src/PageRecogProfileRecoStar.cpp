/*
 * Joins the general page profile with the RecoStar settings, so that loading and saving pass the
 * same XML node through both base classes in turn. It also creates the recognizer that belongs to
 * this profile. Display name and description are shared by all instances and filled when the first
 * one is constructed.
 */
#include "tarn/PageRecogProfileRecoStar.h"

#include <new>

#include "internal/Resources.h"
#include "tarn/Exceptions.h"
#include "PageRecognizerRecoStar.h"

namespace Tarn {

const std::wstring& PageRecogProfileRecoStar::ClassName() {
  static const std::wstring name = L"RECOG_PAGE_OCR_RECOSTAR";
  return name;
}

std::wstring& PageRecogProfileRecoStar::DisplayName() {
  static std::wstring name;
  return name;
}

std::wstring& PageRecogProfileRecoStar::Description() {
  static std::wstring description;
  return description;
}

// Only index 0 receives the built-in profile name, set after the defaults.
PageRecogProfileRecoStar::PageRecogProfileRecoStar(int index) {
  if (DisplayName().empty()) DisplayName() = RecoStarString(RecoStarText::kPageDisplayName);
  if (Description().empty()) Description() = RecoStarString(RecoStarText::kPageDescription);
  SetDefaults(true);
  if (index == 0) SetName(RecoStarString(RecoStarText::kPageProfileName));
}

// The non-throwing new lets exhausted memory surface as a BaseException. The reference added here
// belongs to the caller, who must release it.
PageRecogProfileRecoStar* PageRecogProfileRecoStar::Create(int index) {
  PageRecogProfileRecoStar* profile = new (std::nothrow) PageRecogProfileRecoStar(index);
  if (profile == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  profile->AddRefCount();
  return profile;
}

bool PageRecogProfileRecoStar::CheckForWarnings(eRecogProfileWarningType& type, std::wstring& title,
                                                std::wstring& text) {
  return RecogProfileRecoStar::CheckForWarnings(type, title, text, GetName());
}

// The page part creates the node and the RecoStar part adds to it, so this order is fixed.
XmlNode* PageRecogProfileRecoStar::SaveToXmlNode(bool flag) {
  XmlNode* node = PageRecogProfile::SaveToXmlNode(flag);
  RecogProfileRecoStar::SaveToXmlNode(node, flag);
  return node;
}

// Stops at the first part that fails; settings read before that are not rolled back.
bool PageRecogProfileRecoStar::LoadFromXmlNode(XmlNode* node, bool flag) {
  if (!PageRecogProfile::LoadFromXmlNode(node, flag)) return false;
  if (!RecogProfileRecoStar::LoadFromXmlNode(node, flag)) return false;
  // The fonts of special print are read in zones only.
  if (GetFont() >= RSFT_OCRA && GetFont() <= RSFT_E13B) SetFont(RSFT_Unknown);
  return true;
}

PageRecognizer* PageRecogProfileRecoStar::CreateRecognizer() { return PageRecognizerRecoStar::Create(); }

}  // namespace Tarn
