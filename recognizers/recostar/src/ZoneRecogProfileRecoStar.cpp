/*
 * Supplies the zone profile for RecoStar by joining the general zone profile with the shared
 * RecoStar settings. Construction sets the defaults and, for a known index, lays a predefined
 * combination of font and syntax over them. Saving and loading run the general part first and then
 * the RecoStar part on the same XML node, and CreateRecognizer supplies the recognizer that
 * accepts this profile type.
 */
#include "tarn/ZoneRecogProfileRecoStar.h"

#include <new>

#include "internal/Resources.h"
#include "tarn/Exceptions.h"
#include "ZoneRecognizerRecoStar.h"

namespace Tarn {
namespace {

// The predefined zone profiles, by index; their names are strings 111 to 114.
const struct {
  RecoStarFontType font;
  RecoStarSyntaxType syntax;
} kPredefined[ZoneRecogProfileRecoStar::kDefaultCount] = {
    {RSFT_HandPrint, RSST_AlphaNum},
    {RSFT_HandPrint, RSST_Num},
    {RSFT_MachinePrint, RSST_AlphaNum},
    {RSFT_MachinePrint, RSST_Num}};

}  // namespace

// The same text as in ZoneRecognizerRecoStar::ClassName.
const std::wstring& ZoneRecogProfileRecoStar::ClassName() {
  static const std::wstring name = L"RECOG_ZONE_OCR_RECOSTAR";
  return name;
}

// Empty until the first profile is constructed, which fills it from the string table.
std::wstring& ZoneRecogProfileRecoStar::DisplayName() {
  static std::wstring name;
  return name;
}

std::wstring& ZoneRecogProfileRecoStar::Description() {
  static std::wstring description;
  return description;
}

ZoneRecogProfileRecoStar::ZoneRecogProfileRecoStar(int index) {
  if (DisplayName().empty()) DisplayName() = RecoStarString(RecoStarText::kZoneDisplayName);
  if (Description().empty()) Description() = RecoStarString(RecoStarText::kZoneDescription);
  // Has to come before the predefined values, which it would otherwise overwrite.
  SetDefaults(false);
  // Index 2 gives machine print with alphanumeric syntax. An index outside the table leaves a
  // plain default profile without a predefined name.
  if (index >= 0 && index < kDefaultCount) {
    SetFont(kPredefined[index].font);
    SetSyntax(kPredefined[index].syntax);
    SetTrigramMode(RSTT_Reject);
    SetName(RecoStarString(RecoStarText::kZoneProfileNames + static_cast<unsigned int>(index)));
  }
}

// The caller receives one reference and has to release it. A failed allocation becomes a
// BaseException, not a null result.
ZoneRecogProfileRecoStar* ZoneRecogProfileRecoStar::Create(int index) {
  ZoneRecogProfileRecoStar* profile = new (std::nothrow) ZoneRecogProfileRecoStar(index);
  if (profile == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  profile->AddRefCount();
  return profile;
}

bool ZoneRecogProfileRecoStar::CheckForWarnings(eRecogProfileWarningType& type, std::wstring& title,
                                                std::wstring& text) {
  return RecogProfileRecoStar::CheckForWarnings(type, title, text, GetName());
}

XmlNode* ZoneRecogProfileRecoStar::SaveToXmlNode(bool flag) {
  XmlNode* node = ZoneRecogProfile::SaveToXmlNode(flag);
  RecogProfileRecoStar::SaveToXmlNode(node, flag);
  return node;
}

// If the general part fails, the RecoStar settings keep their values.
bool ZoneRecogProfileRecoStar::LoadFromXmlNode(XmlNode* node, bool flag) {
  if (!ZoneRecogProfile::LoadFromXmlNode(node, flag)) return false;
  return RecogProfileRecoStar::LoadFromXmlNode(node, flag);
}

ZoneRecognizer* ZoneRecogProfileRecoStar::CreateRecognizer() { return ZoneRecognizerRecoStar::Create(); }

}  // namespace Tarn
