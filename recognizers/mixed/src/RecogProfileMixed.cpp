// The mixed-print profile, its factory and their registration.
#include "tarn/RecogProfileMixed.h"
#include "tarn/FactoryEntries.h"

#include <new>

#include "PageRecognizerMixed.h"
#include "Resources.h"
#include "tarn/ByteBuffer.h"
#include "tarn/Exceptions.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/PageRecognizerCallback.h"
#include "tarn/PageRecognizing.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/RecogProfiles.h"
#include "tarn/XmlNode.h"
#include "tarn/ZoneRecogProfileRecoStar.h"
#include "tarn/ZoneRecognizing.h"

namespace Tarn {
namespace {

// These property names are part of the stored profile format. Saving and loading share them, so a
// changed name would make existing profiles fall back to the defaults.
const wchar_t kWordSep[] = L"WordSep";
const wchar_t kMachId[] = L"MachID";
const wchar_t kHandId[] = L"HandID";
const wchar_t kSingle[] = L"Single";
const wchar_t kMinHand[] = L"MinHand";
const wchar_t kRemLines[] = L"RemLines";

// Takes the pointer by reference and clears it, so a repeated call does nothing and no stale
// pointer remains.
void ReleaseHeld(RecogProfile*& profile) {
  if (profile != nullptr) profile->Release();
  profile = nullptr;
}

}  // namespace

// Mix-in ----------------------------------------------------------------------

bool RecogProfileMixed::LoadFromXmlNode(XmlNode* node, bool) {
  // Missing properties get defaults: -1 for a profile ID, which stands for no profile, false for
  // the single-profile mode and 50 for the hand-print minimum.
  if (node == nullptr) return false;
  m_wordSeparators = node->GetPropertyText(kWordSep);
  m_machinePrintProfileId = node->GetPropertyLong(kMachId, -1);
  m_handPrintProfileId = node->GetPropertyLong(kHandId, -1);
  m_useSingleProfileOnly = node->GetPropertyBool(kSingle, false);
  m_minHandPrint = node->GetPropertyLong(kMinHand, 50);
  return true;
}

bool RecogProfileMixed::SaveToXmlNode(XmlNode* node, bool flag) {
  if (node == nullptr) return false;
  node->AddProperty(kWordSep, m_wordSeparators);
  // With the flag set, -1 is written in place of both IDs, so a profile loaded from such a node
  // refers to no other profiles. The remaining settings are written either way.
  node->AddPropertyLong(kMachId, flag ? -1 : m_machinePrintProfileId);
  node->AddPropertyLong(kHandId, flag ? -1 : m_handPrintProfileId);
  node->AddPropertyBool(kSingle, m_useSingleProfileOnly);
  node->AddPropertyLong(kMinHand, m_minHandPrint);
  return true;
}

// Profile ---------------------------------------------------------------------

const std::wstring& PageRecogProfileMixed::ClassName() {
  static const std::wstring name = L"RECOG_PAGE_OCR_MIXED";
  return name;
}

std::wstring& PageRecogProfileMixed::DisplayName() {
  static std::wstring name;
  return name;
}

std::wstring& PageRecogProfileMixed::Description() {
  static std::wstring description;
  return description;
}

// The display name and description are shared by all instances and filled by the first one made;
// later ones find them set. Index 0 alone gets the name from the string table, other indexes keep
// what the base class gave them.
PageRecogProfileMixed::PageRecogProfileMixed(int index) {
  if (DisplayName().empty()) DisplayName() = MixedString(MixedText::kProfileDisplayName);
  if (Description().empty()) Description() = MixedString(MixedText::kProfileDescription);
  if (index == 0) SetName(MixedString(MixedText::kProfileName));
}

PageRecogProfileMixed::~PageRecogProfileMixed() { ReleaseOutProcProfiles(); }

PageRecogProfileMixed* PageRecogProfileMixed::Create(int index) {
  struct Made : PageRecogProfileMixed {
    explicit Made(int i) : PageRecogProfileMixed(i) {}
  };
  PageRecogProfileMixed* profile = new (std::nothrow) Made(index);
  if (profile == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  profile->AddRefCount();
  return profile;
}

void PageRecogProfileMixed::ReleaseOutProcProfiles() {
  ReleaseHeld(m_machinePrintOutProc);
  ReleaseHeld(m_handPrintOutProc);
}

// The node comes from the base class and goes to the caller; the mix-in and this class add their
// properties to the same node, which is why LoadFromXmlNode reads all three parts from one node.
XmlNode* PageRecogProfileMixed::SaveToXmlNode(bool flag) {
  XmlNode* node = PageRecogProfile::SaveToXmlNode(flag);
  if (node == nullptr) return nullptr;
  RecogProfileMixed::SaveToXmlNode(node, flag);
  node->AddPropertyBool(kRemLines, m_removeLines);
  return node;
}

bool PageRecogProfileMixed::LoadFromXmlNode(XmlNode* node, bool flag) {
  // When the base class refuses the node, nothing of this class has been changed yet.
  if (!PageRecogProfile::LoadFromXmlNode(node, flag)) return false;
  RecogProfileMixed::LoadFromXmlNode(node, flag);
  // A node without this property counts as one that removes lines.
  m_removeLines = node->GetPropertyBool(kRemLines, true);
  // The held profiles belonged to the IDs before loading and may no longer match the new ones.
  ReleaseOutProcProfiles();
  return true;
}

// Chooses default profiles from the given list. The first match in list order wins, and an ID for
// which nothing matches keeps its former value.
void PageRecogProfileMixed::Init(RecogProfiles* profiles) {
  if (profiles == nullptr) return;
  const int count = static_cast<int>(profiles->GetCount());
  for (int i = 0; i < count; ++i) {
    RecogProfile* profile = profiles->GetItem(i);
    if (profile == nullptr || profile->GetClassname() != PageRecogProfileRecoStar::ClassName()) continue;
    auto* recoStar = dynamic_cast<PageRecogProfileRecoStar*>(profile);
    if (recoStar == nullptr) continue;
    const RecoStarFontType font = recoStar->GetFont();
    // An unknown font is accepted as well as machine print, so whichever of the two comes first in
    // the list is taken.
    if (font == RSFT_Unknown || font == RSFT_MachinePrint) {
      SetMachinePrintProfileID(profile->GetId());
      break;
    }
  }
  // The hand-print side is looked for among zone profiles, not page profiles, and needs both the
  // hand-print font and the alphanumeric syntax.
  for (int i = 0; i < count; ++i) {
    RecogProfile* profile = profiles->GetItem(i);
    if (profile == nullptr || profile->GetClassname() != ZoneRecogProfileRecoStar::ClassName()) continue;
    auto* recoStar = dynamic_cast<ZoneRecogProfileRecoStar*>(profile);
    if (recoStar == nullptr) continue;
    if (recoStar->GetFont() == RSFT_HandPrint && recoStar->GetSyntax() == RSST_AlphaNum) {
      SetHandPrintProfileID(profile->GetId());
      break;
    }
  }
}

PageRecognizer* PageRecogProfileMixed::CreateRecognizer() { return PageRecognizerMixed::Create(); }

// First step of passing the profile on: the IDs are resolved through the callback while it is at
// hand, and the profiles found are held for EncodeDataForRecognizeOutProc. An ID of -1, or one the
// callback does not resolve, leaves its pointer null.
void PageRecogProfileMixed::PrepareForRecognizeOutProc(PageRecognizerCallback* callback) {
  ReleaseOutProcProfiles();
  if (callback == nullptr) return;
  if (GetMachinePrintProfileID() != -1) {
    RecogProfile* profile = nullptr;
    callback->OnGetRecogProfileByID(GetMachinePrintProfileID(), &profile);
    if (profile != nullptr) {
      // The pointer from the callback is treated as borrowed; a reference of our own keeps the
      // profile alive until ReleaseOutProcProfiles.
      profile->AddRefCount();
      m_machinePrintOutProc = profile;
    }
  }
  if (GetHandPrintProfileID() != -1) {
    RecogProfile* profile = nullptr;
    callback->OnGetRecogProfileByID(GetHandPrintProfileID(), &profile);
    if (profile != nullptr) {
      profile->AddRefCount();
      m_handPrintOutProc = profile;
    }
  }
}

// Writes class name and XML for machine print, then class name, type and XML for hand print. A
// missing profile is written as kNoClassName with nothing behind it. The buffer has no field
// marks, so DecodeDataForRecognizeOutProc must read in exactly this order.
void PageRecogProfileMixed::EncodeDataForRecognizeOutProc(ByteBuffer& buffer, unsigned int& position) {
  if (m_machinePrintOutProc != nullptr) {
    buffer.EncodeTarnString(m_machinePrintOutProc->GetClassname(), position);
    std::wstring xml;
    m_machinePrintOutProc->SaveXML(xml);
    buffer.EncodeTarnString(xml, position);
  } else {
    buffer.EncodeTarnString(kNoClassName, position);
  }
  if (m_handPrintOutProc != nullptr) {
    buffer.EncodeTarnString(m_handPrintOutProc->GetClassname(), position);
    // The hand-print profile may be a page or a zone profile, and the reader needs the type to
    // pick the right factory. Machine print has no such field because the reader makes a page
    // profile for it in any case.
    buffer.EncodeLong(m_handPrintOutProc->GetType(), position);
    std::wstring xml;
    m_handPrintOutProc->SaveXML(xml);
    buffer.EncodeTarnString(xml, position);
  } else {
    buffer.EncodeTarnString(kNoClassName, position);
  }
}

void PageRecogProfileMixed::DecodeDataForRecognizeOutProc(ByteBuffer& buffer, unsigned int& position) {
  ReleaseOutProcProfiles();
  const std::wstring machineClass = buffer.DecodeTarnString(position);
  if (!machineClass.empty() && machineClass != kNoClassName) {
    // Read before the profile is made, so that the position moves past the XML even if the class
    // is unknown; otherwise the hand-print part would be read from the wrong place.
    std::wstring xml = buffer.DecodeTarnString(position);
    RecogProfile* profile = PageRecognizing::CreatePageProfileByName(machineClass);
    if (profile != nullptr) {
      // The new profile is kept without a further count, as its creation supplies the reference.
      // Storing it before LoadXML lets the destructor release it if loading throws.
      m_machinePrintOutProc = profile;
      profile->LoadXML(xml);
    }
  }
  const std::wstring handClass = buffer.DecodeTarnString(position);
  if (!handClass.empty() && handClass != kNoClassName) {
    const int32_t type = buffer.DecodeLong(position);
    std::wstring xml = buffer.DecodeTarnString(position);
    RecogProfile* profile = nullptr;
    // A type that is neither page nor zone leaves the pointer null: its data has been read, but no
    // hand-print profile is set.
    if (type == RECOG_TYPE_PAGE) profile = PageRecognizing::CreatePageProfileByName(handClass);
    else if (type == RECOG_TYPE_ZONE) profile = ZoneRecognizing::CreateZoneProfileByName(handClass);
    if (profile != nullptr) {
      m_handPrintOutProc = profile;
      profile->LoadXML(xml);
    }
  }
}

// Factory ---------------------------------------------------------------------

PageRecogProfileFactoryMixed* PageRecogProfileFactoryMixed::Create() {
  struct Made : PageRecogProfileFactoryMixed {};
  PageRecogProfileFactoryMixed* factory = new (std::nothrow) Made();
  if (factory == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  factory->AddRefCount();
  return factory;
}

// The factory goes by the class name of the profiles it makes, so both are found under one name.
const std::wstring& PageRecogProfileFactoryMixed::GetFactoryName() { return PageRecogProfileMixed::ClassName(); }
const std::wstring& PageRecogProfileFactoryMixed::GetClassname() const { return PageRecogProfileMixed::ClassName(); }
const std::wstring& PageRecogProfileFactoryMixed::GetDisplayname() const {
  return PageRecogProfileMixed::DisplayName();
}
const std::wstring& PageRecogProfileFactoryMixed::GetDescription() const {
  return PageRecogProfileMixed::Description();
}
// The caller receives the profile with one reference and has to release it.
PageRecogProfile* PageRecogProfileFactoryMixed::CreatePageRecogProfile(int index) const {
  return PageRecogProfileMixed::Create(index);
}

void RegisterPageRecogProfileMixed() {
  detail::AddFactoryEntry<PageRecogProfileFactoryMixed>(PageRecogProfileRegistry::GetInstance());
}

// Counterpart of the registration above; both must name the same factory type and the same
// registry.
void UnregisterPageRecogProfileMixed() {
  detail::RemoveFactoryEntry<PageRecogProfileFactoryMixed>(PageRecogProfileRegistry::GetInstance());
}

}  // namespace Tarn
