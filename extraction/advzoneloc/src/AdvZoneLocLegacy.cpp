// Conversion of the predecessor's definitions (stream versions 1 to 3) into
// the current model, on import only.
//
// Legacy stream: version V, registration mode (long, mapped as in the
// 100-102 header), for V >= 2 the local re-registration flag (short, -1 =
// true) into both local flags, for V = 3 a dropped text; then four lists,
// each headed by three longs (list version, which must be 1, a dropped
// value, the count): zones, OCR settings, sub-fields, mappings. A zone's
// blank-out list is headed by two longs (version 1, count).
//
// Zones get new ids 0, 1, 2, ... in stream order; sub-fields new ids from
// their list; mappings follow the renumbering. An OCR zone (kind 0) names
// the project's default zone OCR profile (-2) until a settings record of
// its settings id becomes an FR profile; an OMR zone (kind 1) takes the
// first project OMR profile with its six values, or a new one named
// "Profile" (made unique). Settings records that no zone uses add nothing;
// a converted FR profile equal to a project profile (CompareProfiles)
// reuses that profile's id.
//
// All five lists are emptied before the conversion, so no earlier sub-field,
// mapping or anchor points at the renumbered zones; a legacy mapping that
// names a zone or sub-field id no record of the stream carries is dropped
// (it would otherwise point at item 0). Every version check that fails
// throws LocatorException 300.
#include <map>
#include <set>
#include <string>

#include "internal/AdvZoneLocTexts.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/Exceptions.h"
#include "tarn/Held.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/RecogProfiles.h"
#include "tarn/StreamHelper.h"
#include "tarn/ZoneRecogProfileFR.h"
#include "tarn/ZoneRecogProfileOMR.h"

namespace Tarn {
namespace {

bool ReadFlag(std::istream* stream) { return StreamHelper::ReadShort(stream) == -1; }

void Refuse() { throw LocatorException(kLocatorLegacyError); }

// Reads a list header of three longs (or two for a blank-out list) and
// answers the count.
int32_t ReadListHeader(std::istream* stream, bool withDroppedValue) {
  if (StreamHelper::ReadLong(stream) != 1) Refuse();
  if (withDroppedValue) StreamHelper::ReadLong(stream);
  return StreamHelper::ReadLong(stream);
}

struct OmrValues {
  int32_t minUnmarked = 0;
  int32_t maxUnmarked = 0;
  std::wstring unmarkedText;
  int32_t minMarked = 0;
  int32_t maxMarked = 0;
  std::wstring markedText;

  bool Matches(ZoneRecogProfileOMR* profile) const {
    return profile->GetMinDensityForUnmarkedBox() == minUnmarked &&
           profile->GetMaxDensityForUnmarkedBox() == maxUnmarked &&
           profile->GetResultStringForUnmarkedOMR() == unmarkedText &&
           profile->GetMinDensityForMarkedBox() == minMarked && profile->GetMaxDensityForMarkedBox() == maxMarked &&
           profile->GetResultStringForMarkedOMR() == markedText;
  }
};

// The id of the first project OMR profile with the values, or of a new one.
int32_t OmrProfileFor(RecogProfiles* profiles, const OmrValues& values) {
  for (unsigned int i = 0; i < profiles->GetCount(); ++i) {
    RecogProfile* profile = profiles->GetItem(static_cast<int32_t>(i));
    if (profile->GetType() != RECOG_TYPE_ZONE || profile->GetSubtype() != RECOG_SUBTYPE_OMR) continue;
    auto* omr = dynamic_cast<ZoneRecogProfileOMR*>(profile);
    if (omr != nullptr && values.Matches(omr)) return omr->GetId();
  }
  Held<ZoneRecogProfileOMR> created(ZoneRecogProfileOMR::Create(-1));
  ZoneRecogProfileOMR* omr = created.object;
  omr->SetOMRDetectionMode(OMRDM_Density);
  omr->SetMinDensityForUnmarkedBox(values.minUnmarked);
  omr->SetMaxDensityForUnmarkedBox(values.maxUnmarked);
  omr->SetResultStringForUnmarkedOMR(values.unmarkedText);
  omr->SetMinDensityForMarkedBox(values.minMarked);
  omr->SetMaxDensityForMarkedBox(values.maxMarked);
  omr->SetResultStringForMarkedOMR(values.markedText);
  omr->SetId(profiles->GetNextId(true));
  std::wstring name = AdvZoneLocString(AdvZoneLocText::kProfileName);
  profiles->GetUniqueName(name);
  omr->SetName(name);
  profiles->AppendItem(omr);
  return omr->GetId();
}

// The renumbering of one conversion: old zone id -> new zone id, new id of
// an OCR zone -> its settings id, old sub-field id -> new sub-field id.
struct LegacyIds {
  std::map<int32_t, int32_t> zones;
  std::map<int32_t, int32_t> ocrSettingsOfZone;
  std::map<int32_t, int32_t> subfields;
};

// The blank-out list of a zone, headed by two longs.
void ReadLegacyBlankoutRegions(std::istream* stream, AdvZoneLocZone* zone) {
  const int32_t regionCount = ReadListHeader(stream, false);
  for (int32_t r = 0; r < regionCount; ++r) {
    Held<AdvZoneLocBlankoutRegion> region(AdvZoneLocBlankoutRegion::Create());
    if (StreamHelper::ReadLong(stream) != 1) Refuse();
    region.object->SetLeft(StreamHelper::ReadDouble(stream));
    region.object->SetTop(StreamHelper::ReadDouble(stream));
    region.object->SetWidth(StreamHelper::ReadDouble(stream));
    region.object->SetHeight(StreamHelper::ReadDouble(stream));
    zone->GetBlankoutRegions()->AppendItem(region.object);
  }
}

// The six OMR values every zone record carries.
OmrValues ReadOmrValues(std::istream* stream) {
  OmrValues omr;
  omr.minUnmarked = StreamHelper::ReadLong(stream);
  omr.maxUnmarked = StreamHelper::ReadLong(stream);
  omr.unmarkedText = StreamHelper::ReadString(stream);
  omr.minMarked = StreamHelper::ReadLong(stream);
  omr.maxMarked = StreamHelper::ReadLong(stream);
  omr.markedText = StreamHelper::ReadString(stream);
  return omr;
}

// One zone record (versions 1 to 4), appended with the next zone id.
void ReadLegacyZone(std::istream* stream, AdvZoneLocZones* zones, RecogProfiles* profiles, LegacyIds& ids) {
  Held<AdvZoneLocZone> held(AdvZoneLocZone::Create());
  AdvZoneLocZone* zone = held.object;
  const int32_t zoneVersion = StreamHelper::ReadLong(stream);
  if (zoneVersion < 1 || zoneVersion > 4) Refuse();
  const int32_t oldId = StreamHelper::ReadLong(stream);
  zone->SetId(zones->GetNextId(true));
  ids.zones[oldId] = zone->GetId();
  zone->SetName(StreamHelper::ReadString(stream));
  const int32_t kind = StreamHelper::ReadLong(stream);
  if (kind != 0 && kind != 1) Refuse();
  zone->SetRecogProfileId(kind == 0 ? RecogProfiles::kDefaultZoneOcrId : RecogProfiles::kDefaultZoneOmrId);
  zone->SetPageNr(StreamHelper::ReadLong(stream));
  zone->SetLeft(StreamHelper::ReadDouble(stream));
  zone->SetTop(StreamHelper::ReadDouble(stream));
  zone->SetWidth(StreamHelper::ReadDouble(stream));
  zone->SetHeight(StreamHelper::ReadDouble(stream));
  const int32_t settingsId = StreamHelper::ReadLong(stream);
  if (kind == 0) ids.ocrSettingsOfZone[zone->GetId()] = settingsId;
  StreamHelper::ReadLong(stream);
  for (int k = 0; k < 4; ++k) StreamHelper::ReadDouble(stream);
  const OmrValues omr = ReadOmrValues(stream);
  if (kind == 1) zone->SetRecogProfileId(OmrProfileFor(profiles, omr));
  if (zoneVersion >= 2) zone->SetPerformBR(ReadFlag(stream));
  if (zoneVersion >= 3) zone->SetRotation(StreamHelper::ReadLong(stream));
  if (zoneVersion == 4) {
    zone->SetABFLeft(ReadFlag(stream));
    zone->SetABFTop(ReadFlag(stream));
    zone->SetABFRight(ReadFlag(stream));
    zone->SetABFBottom(ReadFlag(stream));
  }
  ReadLegacyBlankoutRegions(stream, zone);
  zones->AppendItem(zone);
}

// One OCR settings record (versions 1 to 4) as an FR profile named uniquely
// in the project; the settings id goes to `settingsId`.
void ReadLegacySettings(std::istream* stream, RecogProfiles* profiles, ZoneRecogProfileFR* fr, int32_t& settingsId) {
  const int32_t settingsVersion = StreamHelper::ReadLong(stream);
  if (settingsVersion < 1 || settingsVersion > 4) Refuse();
  settingsId = StreamHelper::ReadLong(stream);
  std::wstring name = StreamHelper::ReadString(stream);
  profiles->GetUniqueName(name);
  fr->SetName(name);
  fr->SetTTNormal(ReadFlag(stream));
  fr->SetTTTypewriter(ReadFlag(stream));
  fr->SetTTMatrix(ReadFlag(stream));
  fr->SetTTIndex(ReadFlag(stream));
  fr->SetTTHandprint(ReadFlag(stream));
  fr->SetTTOCRA(ReadFlag(stream));
  fr->SetTTOCRB(ReadFlag(stream));
  fr->SetTTMicrE13B(ReadFlag(stream));
  fr->SetTTGothic(ReadFlag(stream));
  fr->SetReadPageAsSingleColumn(ReadFlag(stream));
  fr->SetOneWordPerLine(ReadFlag(stream));
  fr->SetOneLinePerBlock(ReadFlag(stream));
  fr->SetProhibitSuperscript(ReadFlag(stream));
  fr->SetProhibitSubscript(ReadFlag(stream));
  fr->SetProhibitItalic(ReadFlag(stream));
  StreamHelper::ReadShort(stream);
  fr->SetCaseRecognitionMode(static_cast<FRCaseRecognitionMode>(StreamHelper::ReadLong(stream)));
  fr->SetFieldMarkingType(static_cast<FRFieldMarkingType>(StreamHelper::ReadLong(stream)));
  fr->SetCellsCount(StreamHelper::ReadLong(stream));
  fr->SetWritingStyle(static_cast<FRWritingStyle>(StreamHelper::ReadLong(stream)));
  fr->SetFastMode(ReadFlag(stream));
  fr->SetImpliedTextCategory(static_cast<FRTextCategory>(StreamHelper::ReadLong(stream)));
  StreamHelper::ReadString(stream);
  fr->SetLetterSetProhibitedLetters(StreamHelper::ReadString(stream));
  StreamHelper::ReadString(stream);
  StreamHelper::ReadString(stream);
  fr->SetTextLanguage(StreamHelper::ReadString(stream));
  fr->SetSingleLine(ReadFlag(stream));
  fr->SetNumeric(ReadFlag(stream));
  if (settingsVersion == 2) StreamHelper::ReadLong(stream);
  if (settingsVersion == 4) fr->SetRemoveNoise(ReadFlag(stream));
}

// The values the predecessor ignored for its options, made consistent: no
// language for numeric fields, the default style without hand print, one
// cell for plain text markings.
void NormaliseLegacyProfile(ZoneRecogProfileFR* fr) {
  if (fr->GetNumeric()) fr->SetTextLanguage(L"");
  if (!fr->GetTTHandprint()) fr->SetWritingStyle(FRWS_Default);
  const FRFieldMarkingType marking = fr->GetFieldMarkingType();
  if (marking == FRFM_SimpleText || marking == FRFM_UnderlinedText || marking == FRFM_TextInFrame) fr->SetCellsCount(1);
}

// The id of a project profile equal to the converted one, or the converted
// one's new id once it is added to the project.
int32_t AdoptLegacyProfile(RecogProfiles* profiles, ZoneRecogProfileFR* fr) {
  std::wstring xml;
  fr->SaveXML(xml);
  for (unsigned int p = 0; p < profiles->GetCount(); ++p) {
    RecogProfile* existing = profiles->GetItem(static_cast<int32_t>(p));
    std::wstring existingXml;
    existing->SaveXML(existingXml);
    if (AdvZoneLoc::CompareProfiles(xml, existingXml)) return existing->GetId();
  }
  fr->SetId(profiles->GetNextId(true));
  profiles->AppendItem(fr);
  return fr->GetId();
}

// The settings list: every record is read; those an OCR zone names become
// (or reuse) a project profile that those zones then name.
void ReadLegacySettingsList(std::istream* stream, AdvZoneLocZones* zones, RecogProfiles* profiles,
                            const LegacyIds& ids) {
  const int32_t settingsCount = ReadListHeader(stream, true);
  for (int32_t i = 0; i < settingsCount; ++i) {
    Held<ZoneRecogProfileFR> held(ZoneRecogProfileFR::Create(-1));
    int32_t settingsId = 0;
    ReadLegacySettings(stream, profiles, held.object, settingsId);
    bool used = false;
    for (const auto& entry : ids.ocrSettingsOfZone) used = used || entry.second == settingsId;
    if (!used) continue;
    NormaliseLegacyProfile(held.object);
    const int32_t profileId = AdoptLegacyProfile(profiles, held.object);
    for (const auto& entry : ids.ocrSettingsOfZone)
      if (entry.second == settingsId) zones->GetItemById(entry.first)->SetRecogProfileId(profileId);
  }
}

void ReadLegacySubfields(std::istream* stream, AdvZoneLocSubfields* subfields, LegacyIds& ids) {
  const int32_t subfieldCount = ReadListHeader(stream, true);
  for (int32_t i = 0; i < subfieldCount; ++i) {
    if (StreamHelper::ReadLong(stream) != 1) Refuse();
    Held<AdvZoneLocSubfield> held(AdvZoneLocSubfield::Create());
    AdvZoneLocSubfield* subfield = held.object;
    const int32_t oldId = StreamHelper::ReadLong(stream);
    subfield->SetId(subfields->GetNextId(true));
    ids.subfields[oldId] = subfield->GetId();
    subfield->SetName(StreamHelper::ReadString(stream));
    subfield->SetResultType(static_cast<AdvZoneLocSubfieldResultType>(StreamHelper::ReadLong(stream)));
    subfield->SetDelimiter(StreamHelper::ReadString(stream));
    subfields->AppendItem(subfield);
  }
}

// Mappings follow the renumbering; one naming an id no record carried goes.
void ReadLegacyMappings(std::istream* stream, AdvZoneLocMappings* mappings, const LegacyIds& ids) {
  const int32_t mappingCount = ReadListHeader(stream, true);
  for (int32_t i = 0; i < mappingCount; ++i) {
    if (StreamHelper::ReadLong(stream) != 1) Refuse();
    const int32_t oldZoneId = StreamHelper::ReadLong(stream);
    const int32_t oldSubfieldId = StreamHelper::ReadLong(stream);
    const auto zone = ids.zones.find(oldZoneId);
    const auto subfield = ids.subfields.find(oldSubfieldId);
    if (zone == ids.zones.end() || subfield == ids.subfields.end()) continue;
    Held<AdvZoneLocMapping> held(AdvZoneLocMapping::Create());
    held.object->SetZoneId(zone->second);
    held.object->SetSubfieldId(subfield->second);
    mappings->AppendItem(held.object);
  }
}

}  // namespace

void AdvZoneLoc::ReadLegacyDefinition(std::istream* stream, int32_t version) {
  if (version < 1 || version > 3) Refuse();
  Project* project = GetProject();
  if (project == nullptr) throw BaseException(ErrorId::kMissingObject);
  RecogProfiles* profiles = project->GetRecogProfiles();

  const int32_t legacyMode = StreamHelper::ReadLong(stream);
  m_settings.SetLegacyMode(legacyMode, version >= 2 ? ReadFlag(stream) : false);
  if (version == 3) StreamHelper::ReadString(stream);

  m_zones->Clear();
  m_subfields->Clear();
  m_mappings->Clear();
  m_anchorZones->Clear();
  m_anchorMappings->Clear();

  LegacyIds ids;
  const int32_t zoneCount = ReadListHeader(stream, true);
  for (int32_t i = 0; i < zoneCount; ++i) ReadLegacyZone(stream, m_zones, profiles, ids);
  ReadLegacySettingsList(stream, m_zones, profiles, ids);
  ReadLegacySubfields(stream, m_subfields, ids);
  ReadLegacyMappings(stream, m_mappings, ids);
}

}  // namespace Tarn
