// AdvZoneLoc: construction, the extraction method answers, the settings and
// the definition stream, commands, validation, deletion notices and the
// reference sample lookup (see AdvZoneLoc.h).
#include "tarn/AdvZoneLoc.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <new>

#include "internal/AdvZoneLocTexts.h"
#include "tarn/COMR.h"
#include "tarn/ClassFolderPath.h"
#include "tarn/ClassNode.h"
#include "tarn/Exceptions.h"
#include "tarn/FileUtils.h"
#include "tarn/HResultText.h"
#include "tarn/Held.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/LocatorRegions.h"
#include "tarn/MatchResult.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/StreamHelper.h"
#include "tarn/XDocument.h"
#include "tarn/ZoneRecognizing.h"
#include "tarn/platform/Format.h"
#include "tarn/platform/Uuid.h"

namespace Tarn {
namespace {

// Counts wide characters. The longest text FormatGuid makes is 8 + 4 + 4 + 4 + 12 hexadecimal
// digits and 4 hyphens, 36 characters, so the buffer has ample room.
constexpr size_t kGuidBufferLength = 128;

// Reads a decimal number as "%d" does (leading white space, an optional
// sign, digits); false when the text does not begin with one or the number
// does not fit 32 bits.
bool ReadDecimal(const std::wstring& text, int32_t& value) {
  // Parsing stops at the first character that is no digit and what follows is ignored: " -3" gives
  // -3, "12abc" gives 12, while "abc" and an empty text fail. On failure value stays untouched.
  const wchar_t* begin = text.c_str();
  wchar_t* end = nullptr;
  // wcstoll sets errno only on failure, so an ERANGE left by an earlier call would make a good
  // number look out of range.
  errno = 0;
  const long long number = std::wcstoll(begin, &end, 10);
  // ERANGE covers only numbers beyond 64 bits. 3000000000 is read without an error and is turned
  // away by the INT32_MAX comparison.
  if (end == begin || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return false;
  // wcstoll also accepts a hexadecimal or other prefix only with base 0;
  // with base 10 a successful read began with a sign or digit.
  value = static_cast<int32_t>(number);
  return true;
}

}  // namespace

// Construction -----------------------------------------------------------------------

AdvZoneLoc* AdvZoneLoc::Create() {
  // The nothrow form answers null only when the object itself gets no memory; an exception from
  // inside the constructor still passes to the caller.
  AdvZoneLoc* locator = new (std::nothrow) AdvZoneLoc();
  if (locator == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  locator->AddRefCount();
  return locator;
}

// The lists are held until the last of them and the Guid are made, so that
// a constructor that fails half-way gives back the lists it made.
AdvZoneLoc::AdvZoneLoc() {
  FillModuleTexts();
  Held<AdvZoneLocZones> zones(AdvZoneLocZones::Create());
  Held<AdvZoneLocSubfields> subfields(AdvZoneLocSubfields::Create());
  Held<AdvZoneLocMappings> mappings(AdvZoneLocMappings::Create());
  Held<AdvZoneLocAnchorZones> anchorZones(AdvZoneLocAnchorZones::Create());
  Held<AdvZoneLocAnchorMappings> anchorMappings(AdvZoneLocAnchorMappings::Create());
  GUID guid{};
  UuidCreate(&guid);
  m_guid = FormatGuid(guid);
  // The destructor does not run for an object whose constructor throws, so the raw members receive
  // their references only after the calls above have succeeded. A further list should follow the
  // same two steps: held first, taken here.
  m_zones = zones.Take();
  m_subfields = subfields.Take();
  m_mappings = mappings.Take();
  m_anchorZones = anchorZones.Take();
  m_anchorMappings = anchorMappings.Take();
}

// The copy shares the five lists with the original instead of duplicating them, so a zone or
// mapping changed through one locator shows in the other as well. Each locator owns one reference
// per list. The Guid is copied too, unlike in a new locator; source images, recognition service
// and the other run-time objects are not.
AdvZoneLoc::AdvZoneLoc(const AdvZoneLoc& other)
    : ExtractionMethod(other),
      m_zones(other.m_zones),
      m_subfields(other.m_subfields),
      m_mappings(other.m_mappings),
      m_anchorZones(other.m_anchorZones),
      m_anchorMappings(other.m_anchorMappings),
      m_classPath(other.m_classPath),
      m_guid(other.m_guid),
      m_saveXDocImages(other.m_saveXDocImages),
      m_settings(other.m_settings),
      m_registrationResults(other.m_registrationResults) {
  m_zones->AddRefCount();
  m_subfields->AddRefCount();
  m_mappings->AddRefCount();
  m_anchorZones->AddRefCount();
  m_anchorMappings->AddRefCount();
}

AdvZoneLoc& AdvZoneLoc::operator=(const AdvZoneLoc& other) {
  if (this == &other) return *this;
  ExtractionMethod::operator=(other);
  // References on the other locator's lists are taken before the own ones are given back. Two
  // locators may already share a list, and releasing first could destroy it while it is still
  // needed.
  other.m_zones->AddRefCount();
  other.m_subfields->AddRefCount();
  other.m_mappings->AddRefCount();
  other.m_anchorZones->AddRefCount();
  other.m_anchorMappings->AddRefCount();
  m_zones->Release();
  m_subfields->Release();
  m_mappings->Release();
  m_anchorZones->Release();
  m_anchorMappings->Release();
  m_zones = other.m_zones;
  m_subfields = other.m_subfields;
  m_mappings = other.m_mappings;
  m_anchorZones = other.m_anchorZones;
  m_anchorMappings = other.m_anchorMappings;
  // The cached images and anchoring results belong to the definition being replaced, so they are
  // dropped. The border-fit service stays, as ReleaseRunState does not touch it.
  ReleaseRunState();
  m_classPath = other.m_classPath;
  m_guid = other.m_guid;
  m_saveXDocImages = other.m_saveXDocImages;
  m_settings = other.m_settings;
  m_registrationResults = other.m_registrationResults;
  return *this;
}

AdvZoneLoc::~AdvZoneLoc() {
  m_zones->Release();
  m_subfields->Release();
  m_mappings->Release();
  m_anchorZones->Release();
  m_anchorMappings->Release();
  ReleaseRunState();
  // Released here because ReleaseRunState, which also serves assignment, leaves this service
  // alive.
  if (m_borderFit != nullptr) m_borderFit->Release();
}

// The run-time objects the locate road keeps between runs (the per-page
// tables live in the run itself, AdvZoneLocRun.h).
void AdvZoneLoc::ReleaseRunState() {
  // Every pointer is set to null after its release, since the locator lives on after an assignment
  // and this method runs again at the latest in the destructor; a stale pointer would then be
  // released twice.
  if (m_zoneRecognizing != nullptr) m_zoneRecognizing->Release();
  m_zoneRecognizing = nullptr;
  if (m_cachedSourceImage != nullptr) m_cachedSourceImage->Release();
  m_cachedSourceImage = nullptr;
  for (auto& entry : m_sourceImages)
    if (entry.second != nullptr) entry.second->Release();
  m_sourceImages.clear();
  ClearManualAnchoringResults();
  ClearFinderMaps();
  ClearImageCaches();
  m_failedAnchors.clear();
  m_blankoutRects.clear();
}

std::wstring AdvZoneLoc::FormatGuid(const GUID& guid) {
  wchar_t buffer[kGuidBufferLength];
  tarn::platform::FormatIntoW(buffer, kGuidBufferLength, L"%X-%X-%X-%X%X-%X%X%X%X%X%X", guid.Data1,
                              static_cast<unsigned int>(guid.Data2), static_cast<unsigned int>(guid.Data3),
                              static_cast<unsigned int>(guid.Data4[0]), static_cast<unsigned int>(guid.Data4[1]),
                              static_cast<unsigned int>(guid.Data4[2]), static_cast<unsigned int>(guid.Data4[3]),
                              static_cast<unsigned int>(guid.Data4[4]), static_cast<unsigned int>(guid.Data4[5]),
                              static_cast<unsigned int>(guid.Data4[6]), static_cast<unsigned int>(guid.Data4[7]));
  return buffer;
}

// Extraction method answers ------------------------------------------------------------

const std::wstring& AdvZoneLoc::GetName() { return AdvZoneLocMethodName(); }
const std::wstring& AdvZoneLoc::GetDisplayName() { return AdvZoneLocDisplayName(); }
const std::wstring& AdvZoneLoc::GetDescription() { return AdvZoneLocDescription(); }

eExtractionFieldType AdvZoneLoc::GetRequiredFieldType() { return static_cast<eExtractionFieldType>(1); }

void AdvZoneLoc::SetupLocatorDef(LocatorDef* locatorDef) {
  locatorDef->SetFieldType(static_cast<eExtractionFieldType>(1));
  locatorDef->ClearSubFields();
  // The order of the sub-field list becomes the order in the locator definition: sub-field i there
  // is list item i here. Earlier sub-fields are cleared first, so a repeated call replaces the
  // names instead of adding to them.
  std::vector<std::wstring> names;
  for (unsigned int i = 0; i < m_subfields->GetCount(); ++i)
    names.push_back(m_subfields->GetItem(static_cast<int32_t>(i))->GetName());
  locatorDef->SetSubFieldCount(static_cast<unsigned int>(names.size()));
  for (unsigned int i = 0; i < names.size(); ++i) locatorDef->SetSubFieldName(i, names[i]);
}

void AdvZoneLoc::Locate(XDocument* document, LocatorDef* locatorDef) {
  LocateInternal(document, locatorDef, nullptr, nullptr, nullptr, nullptr, 0);
}

// The checks run from the reference sample over the anchors to the sub-fields, and the first that
// fails decides the message. The warning level is left as the caller set it.
bool AdvZoneLoc::ValidateDefinition(std::wstring& message, eWarningType& /*level*/) {
  if (!CheckXDocRef()) {
    message = AdvZoneLocString(AdvZoneLocText::kNoReference);
    return false;
  }
  std::vector<std::wstring> names;
  if (!ValidateAnchors(names)) {
    message = AdvZoneLocString(AdvZoneLocText::kInvalidAnchors);
    // The names follow the message text directly and are parted by commas: with invalid anchors A
    // and B the text ends in "A, B".
    for (size_t i = 0; i < names.size(); ++i) {
      if (i > 0) message += L", ";
      message += names[i];
    }
    return false;
  }
  LocatorDef* locatorDef = GetLocatorDef();
  if (locatorDef == nullptr) throw BaseException(ErrorId::kMissingObject);
  return locatorDef->ValidateSubFields(message);
}

void AdvZoneLoc::MarkPages(CDocument* document, LocatorRegions* regions) {
  // Needs bit 4 in the registration modes. A new locator's modes are 3 (bits 1 and 2), so by
  // default nothing is marked.
  if ((m_settings.modes & 4) != 0 && regions != nullptr) regions->MarkPages(document);
}

bool AdvZoneLoc::Command(eCommandName command, const std::wstring& first, const std::wstring& second,
                         std::wstring& result) {
  // Only the two profile questions are answered here, by the return value alone; result stays
  // unchanged. All other commands go to the base class.
  if (command != CMD_IsRecogProfileUsed && command != CMD_IsCleanupProfileUsed)
    return ExtractionMethod::Command(command, first, second, result);
  int32_t id = 0;
  // An id that cannot be read counts as a profile that is not used.
  if (!ReadDecimal(first, id)) return false;
  if (command == CMD_IsRecogProfileUsed) {
    for (unsigned int i = 0; i < m_zones->GetCount(); ++i)
      if (m_zones->GetItem(static_cast<int32_t>(i))->GetRecogProfileId() == id) return true;
    for (unsigned int i = 0; i < m_anchorZones->GetCount(); ++i) {
      AdvZoneLocAnchorZone* anchor = m_anchorZones->GetItem(static_cast<int32_t>(i));
      // The recognition profile of an anchor counts only for text anchors; one stored on a line,
      // box or blob anchor does not keep the profile in use. Cleanup profiles below count for
      // every anchor type.
      if (anchor->GetAnchorType() == AZLAT_Text && anchor->GetRecogProfileId() == id) return true;
    }
    return false;
  }
  for (unsigned int i = 0; i < m_zones->GetCount(); ++i)
    if (m_zones->GetItem(static_cast<int32_t>(i))->GetCleanupProfileId() == id) return true;
  for (unsigned int i = 0; i < m_anchorZones->GetCount(); ++i)
    if (m_anchorZones->GetItem(static_cast<int32_t>(i))->GetCleanupProfileId() == id) return true;
  return false;
}

void AdvZoneLoc::ThrowException(int32_t resultCode) {
  throw LocatorException(kLocatorRecognizeError, HResultToString(resultCode, kModuleTitle, kRecognizeOperation));
}

bool AdvZoneLoc::UseFeature(TestOptions options, TestOptions feature) {
  // Outside a test every feature is on. In a test all bits of feature must be set in the options:
  // a feature made of two bits is off when only one of them is given.
  if ((options & kTestRun) == 0) return true;
  return (options & feature) == feature;
}

// Deletion notices and checks -------------------------------------------------------------

void AdvZoneLoc::ZoneDeleted(int32_t zoneId) {
  // Running from the end keeps the indexes still to be visited valid when an item is removed. The
  // count is made signed before 1 is subtracted, so an empty list starts at -1 and the loop is
  // skipped.
  for (int32_t i = static_cast<int32_t>(m_mappings->GetCount()) - 1; i >= 0; --i)
    if (m_mappings->GetItem(i)->GetZoneId() == zoneId) m_mappings->RemoveItem(i);
  // A zone is named by both mapping lists, whereas a sub-field or an anchor zone is named by one,
  // so only this notice has to go through two.
  for (int32_t i = static_cast<int32_t>(m_anchorMappings->GetCount()) - 1; i >= 0; --i)
    if (m_anchorMappings->GetItem(i)->GetZoneId() == zoneId) m_anchorMappings->RemoveItem(i);
}

void AdvZoneLoc::SubFieldDeleted(int32_t subfieldId) {
  for (int32_t i = static_cast<int32_t>(m_mappings->GetCount()) - 1; i >= 0; --i)
    if (m_mappings->GetItem(i)->GetSubfieldId() == subfieldId) m_mappings->RemoveItem(i);
}

void AdvZoneLoc::AnchorZoneDeleted(int32_t anchorZoneId) {
  for (int32_t i = static_cast<int32_t>(m_anchorMappings->GetCount()) - 1; i >= 0; --i)
    if (m_anchorMappings->GetItem(i)->GetAnchorZoneId() == anchorZoneId) m_anchorMappings->RemoveItem(i);
}

// Goes through all anchors instead of stopping at the first invalid one, so that the message can
// name each. Names are appended to what the caller's vector already holds. An anchor zone starts
// out invalid and counts as such until ResetInvalid is called on it.
bool AdvZoneLoc::ValidateAnchors(std::vector<std::wstring>& invalidNames) {
  bool valid = true;
  for (unsigned int i = 0; i < m_anchorZones->GetCount(); ++i) {
    AdvZoneLocAnchorZone* anchor = m_anchorZones->GetItem(static_cast<int32_t>(i));
    if (anchor->IsInvalid()) {
      invalidNames.push_back(anchor->GetName());
      valid = false;
    }
  }
  return valid;
}

// Reference sample ----------------------------------------------------------------------

bool AdvZoneLoc::BuildClassPath() { return BuildClassFolderPath(GetProject(), GetClassId(), m_classPath); }

// Needs a project and a class path already built by BuildClassPath, as both callers see to. The
// class path has to bring its own leading backslash: project path C:\P and class path \A give
// C:\P\Samples\A\.
std::wstring AdvZoneLoc::SampleFolder() {
  return GetProject()->GetProjectPath() + L"\\Samples" + m_classPath + L"\\";
}

XDocument* AdvZoneLoc::GetXDocRef() {
  // Stands before the try block so that a missing project reaches the caller as an exception;
  // inside, it would be swallowed and look like a missing sample.
  if (GetProject() == nullptr) throw BaseException(ErrorId::kMissingObject);
  XDocument* document = nullptr;
  try {
    if (!BuildClassPath()) return nullptr;
    const std::wstring path = SampleFolder() + L"Sample0.xdc";
    document = XDocument::Create();
    document->Load(path);
    // The reference made by Create passes to the caller, who has to release the document.
    return document;
  } catch (...) {
    // Any failure while loading ends as null, and the half-loaded document is given back here
    // because no caller will see it.
    if (document != nullptr) document->Release();
    return nullptr;
  }
}

bool AdvZoneLoc::CheckXDocRef() {
  if (GetProject() == nullptr) throw BaseException(ErrorId::kMissingObject);
  try {
    if (!BuildClassPath()) return false;
    // Tests only that the file exists. GetXDocRef can still answer null for a sample that is there
    // but cannot be loaded, so its callers have to check the result.
    return TarnFileExists(SampleFolder() + L"Sample0.xdc");
  } catch (...) {
    return false;
  }
}

// Definition stream ------------------------------------------------------------------------

bool AdvZoneLoc::Save(std::ostream* stream) {
  // The order of these writes is the stream format and has to match what LoadInternal reads for
  // kStreamVersion. A changed order or a new part needs a higher version and a branch there.
  StreamHelper::WriteLong(stream, kStreamVersion);
  StreamHelper::WriteString(stream, m_guid);
  m_settings.Write(stream);
  m_zones->Save(stream);
  m_subfields->Save(stream);
  m_mappings->Save(stream);
  m_anchorZones->Save(stream);
  m_anchorMappings->Save(stream);
  return true;
}

bool AdvZoneLoc::Load(std::istream* stream) { return LoadInternal(stream, false, nullptr); }

// An imported definition keeps the locator's own Guid.
void AdvZoneLoc::ReadGuid(std::istream* stream, bool importing) {
  // The string is read even when importing, since the stream has to move past it before the next
  // part can be read.
  std::wstring guid = StreamHelper::ReadString(stream);
  if (!importing) m_guid = std::move(guid);
}

bool AdvZoneLoc::LoadInternal(std::istream* stream, bool importing, int32_t* version) {
  const int32_t v = StreamHelper::ReadLong(stream);
  // Handed out before anything can be rejected, so the caller learns the version even when the
  // load then throws.
  if (version != nullptr) *version = v;
  // Has to come before any reading: settings that an older layout does not hold keep these presets
  // rather than values from before the load.
  m_settings.ApplyLoadPresets();
  if (v < 100) {
    // Versions below 100 are accepted only by an import; a normal load refuses them.
    if (!importing) throw LocatorException(kLocatorLegacyError);
    ReadLegacyDefinition(stream, v);
    return true;
  }
  // From 103 on the Guid comes first; 101 and 102 store it after the
  // settings, 100 not at all.
  const bool guidFirst = v >= 103;
  if (guidFirst) ReadGuid(stream, importing);
  m_settings.Read(stream, v);
  if (!guidFirst && v >= 101) ReadGuid(stream, importing);
  // The lists follow each other without any marker, so the first one that fails ends the reading,
  // as the position of the next would be unknown. Version 102 reads settings, Guid and three
  // lists; 105 reads Guid, settings and three lists; 107 adds the two anchor lists.
  bool loaded = m_zones->Load(stream) && m_subfields->Load(stream) && m_mappings->Load(stream);
  if (loaded && v >= 106) loaded = m_anchorZones->Load(stream) && m_anchorMappings->Load(stream);
  // Settings, Guid and the lists read so far have already been replaced at this point; nothing is
  // rolled back, so a locator whose load threw holds a mixed definition.
  if (!loaded) throw LocatorException(kLocatorVersionError, kModuleTitle);
  return true;
}

}  // namespace Tarn
