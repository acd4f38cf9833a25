// The load probe of CvnOMR2 (see tarn/testing/LoadProbe.h): the host's use of
// the shipped library through its exports: its zone profile factory is
// registered, answers its class, names and predefined profiles, and is
// removed again before the library is unloaded.
#include <string>

#include "tarn/RecogProfileRegistry.h"
#include "tarn/ZoneRecogProfileOMR.h"
#include "tarn/testing/LoadProbe.h"

TARN_LOAD_PROBE(report, library) {
  (void)library;  // reached through its exports, which the probe links
  Tarn::ZoneRecogProfileRegistry& registry = Tarn::ZoneRecogProfileRegistry::GetInstance();
  registry.AddFactory(Tarn::ZoneRecogProfileFactoryOMR::Create());
  const Tarn::ZoneRecogProfileFactory* factory = registry.GetFactoryByClassname(L"RECOG_ZONE_OMR");
  report.Check(factory != nullptr, "the factory is not registered under its class name");
  if (factory == nullptr) return;
  report.Equal(factory->GetDisplayname(), std::wstring(L"OMR zone profile"), "display name");
  Tarn::ZoneRecogProfile* profile = factory->CreateZoneRecogProfile(0);
  report.Equal(profile->GetName(), std::wstring(L"Check box"), "first predefined profile");
  report.Equal(profile->GetClassname(), std::wstring(L"RECOG_ZONE_OMR"), "profile class name");
  profile->Release();
  registry.RemoveFactory(L"RECOG_ZONE_OMR");
  report.Check(registry.GetFactoryByClassname(L"RECOG_ZONE_OMR") == nullptr, "the factory stays registered");
}
