// Helpers of the zone locator's tests (see AdvZoneLocTestSupport.h).
#include "AdvZoneLocTestSupport.h"

#include "tarn/AdvZoneLocFactory.h"
#include "tarn/ImageCleanupProfile.h"
#include "tarn/ImageCleanupProfiles.h"
#include "tarn/ImagePreprocessing.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/RecogProfiles.h"
#include "tarn/StreamHelper.h"
#include "tarn/ZoneRecogProfileFR.h"
#include "tarn/ZoneRecogProfileOMR.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TestPlugins.h"

namespace advzoneloc_test {

using namespace Tarn;

StreamWriter& StreamWriter::L(int32_t value) {
  StreamHelper::WriteLong(&out_, value);
  return *this;
}
StreamWriter& StreamWriter::S(int16_t value) {
  StreamHelper::WriteShort(&out_, value);
  return *this;
}
StreamWriter& StreamWriter::D(double value) {
  StreamHelper::WriteDouble(&out_, value);
  return *this;
}
StreamWriter& StreamWriter::B(bool value) {
  StreamHelper::WriteBool(&out_, value);
  return *this;
}
StreamWriter& StreamWriter::W(const std::wstring& value) {
  StreamHelper::WriteString(&out_, value);
  return *this;
}

ProjectRef::ProjectRef() : project(Project::Create()) {}
ProjectRef::~ProjectRef() { project->Release(); }

LocatorRef::LocatorRef() : locator(AdvZoneLoc::Create()) {}
LocatorRef::~LocatorRef() { locator->Release(); }

Registrations::Registrations() {
  ZoneRecogProfileRegistry::GetInstance().AddFactory(ZoneRecogProfileFactoryFR::Create());
  ZoneRecogProfileRegistry::GetInstance().AddFactory(ZoneRecogProfileFactoryOMR::Create());
  Tarn::testing::RegisterTestProfiles();
  Tarn::testing::RegisterTestInvert();
  RegisterAdvZoneLoc();
}

Registrations::~Registrations() {
  UnregisterAdvZoneLoc();
  Tarn::testing::UnregisterTestInvert();
  Tarn::testing::UnregisterTestProfiles();
  ZoneRecogProfileRegistry::GetInstance().RemoveFactory(ZoneRecogProfileFR::kClassname);
  ZoneRecogProfileRegistry::GetInstance().RemoveFactory(ZoneRecogProfileOMR::kClassname);
}

AdvZoneLocZone* AddZone(AdvZoneLoc* locator, const std::wstring& name, int32_t recogProfileId) {
  AdvZoneLocZone* zone = AdvZoneLocZone::Create();
  zone->SetId(locator->GetZones()->GetNextId(true));
  zone->SetName(name);
  zone->SetRecogProfileId(recogProfileId);
  zone->SetPageNr(0);
  zone->SetLeft(10.0 + zone->GetId());
  zone->SetTop(20.5);
  zone->SetWidth(30.25);
  zone->SetHeight(5.0);
  locator->GetZones()->AppendItem(zone);
  zone->Release();
  return zone;
}

void FillDefinition(AdvZoneLoc* locator, int32_t omrId, int32_t cleanupId) {
  AdvZoneLocZone* amount = AddZone(locator, L"Amount", -2);
  amount->SetCleanupProfileId(cleanupId);
  amount->SetRotation(1);
  amount->SetABFRight(true);
  amount->SetResultStringChecked(L"yes");
  AdvZoneLocBlankoutRegion* region = AdvZoneLocBlankoutRegion::Create();
  region->SetLeft(1.5);
  region->SetTop(2.5);
  region->SetWidth(3.5);
  region->SetHeight(4.5);
  amount->GetBlankoutRegions()->AppendItem(region);
  region->Release();
  AdvZoneLocZone* box = AddZone(locator, L"Box", omrId);
  box->SetUsePDFTextIfAvailable(false);
  box->SetValidAnchorCount(2);

  const wchar_t* names[] = {L"Total", L"Check"};
  for (const wchar_t* name : names) {
    AdvZoneLocSubfield* subfield = AdvZoneLocSubfield::Create();
    subfield->SetId(locator->GetSubfields()->GetNextId(true));
    subfield->SetName(name);
    subfield->SetDelimiter(L";");
    locator->GetSubfields()->AppendItem(subfield);
    subfield->Release();
  }
  for (int32_t i = 0; i < 2; ++i) {
    AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
    mapping->SetZoneId(i);
    mapping->SetSubfieldId(i);
    locator->GetMappings()->AppendItem(mapping);
    mapping->Release();
  }
  AdvZoneLocAnchorZone* anchor = AdvZoneLocAnchorZone::Create();
  anchor->SetId(locator->GetAnchorZones()->GetNextId(true));
  anchor->SetName(L"Logo");
  anchor->SetAnchorType(AZLAT_Text);
  anchor->SetKeyword(L"Invoice");
  anchor->SetCleanupProfileId(cleanupId);
  anchor->SetLeft(5.0);
  anchor->SetTop(6.0);
  anchor->SetReferencePointType(AZLRP_Both);
  anchor->UpdateRefs(9.0, 16.0);
  anchor->ResetInvalid();
  locator->GetAnchorZones()->AppendItem(anchor);
  anchor->Release();
  AdvZoneLocAnchorMapping* anchorMapping = AdvZoneLocAnchorMapping::Create();
  anchorMapping->SetZoneId(0);
  anchorMapping->SetAnchorZoneId(0);
  locator->GetAnchorMappings()->AppendItem(anchorMapping);
  anchorMapping->Release();
}

int32_t AddFrProfile(Project* project, const std::wstring& name, bool numeric) {
  RecogProfiles* profiles = project->GetRecogProfiles();
  ZoneRecogProfileFR* profile = ZoneRecogProfileFR::Create(-1);
  profile->SetId(profiles->GetNextId(true));
  profile->SetName(name);
  profile->SetNumeric(numeric);
  profiles->AppendItem(profile);
  profile->Release();
  return profile->GetId();
}

int32_t AddOmrProfile(Project* project, const std::wstring& name, int32_t minMarked) {
  RecogProfiles* profiles = project->GetRecogProfiles();
  ZoneRecogProfileOMR* profile = ZoneRecogProfileOMR::Create(-1);
  profile->SetId(profiles->GetNextId(true));
  profile->SetName(name);
  profile->SetMinDensityForMarkedBox(minMarked);
  profiles->AppendItem(profile);
  profile->Release();
  return profile->GetId();
}

int32_t AddCleanupProfile(Project* project, const std::wstring& name, bool inverted) {
  ImageCleanupProfiles* profiles = project->GetImageCleanupProfiles();
  ImageCleanupProfile* profile = ImageCleanupProfile::Create();
  profile->SetId(profiles->GetNextId(true));
  profile->SetName(name);
  if (inverted) profile->GetImagePreprocessing()->AddPrepMethod(Tarn::testing::TestInvert::Create());
  profiles->AppendItem(profile);
  profile->Release();
  return profile->GetId();
}

std::string SaveBytes(AdvZoneLoc* locator) {
  std::ostringstream out;
  locator->Save(&out);
  return out.str();
}

std::wstring SystemPath(const std::string& native) { return tarn::platform::FromNativePath(native); }

}  // namespace advzoneloc_test
