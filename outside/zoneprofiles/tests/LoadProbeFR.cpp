// The load probe of CvnFR2 (see tarn/testing/LoadProbe.h): the host's use of
// the shipped library through its exports: its zone profile factory is
// registered, answers its class, names and predefined profiles, and is
// removed again before the library is unloaded.
#include <string>

#include "tarn/RecogProfileRegistry.h"
#include "tarn/ZoneRecogProfileFR.h"
#include "tarn/testing/LoadProbe.h"

TARN_LOAD_PROBE(report, library) {
  (void)library;  // reached through its exports, which the probe links
  Tarn::ZoneRecogProfileRegistry& registry = Tarn::ZoneRecogProfileRegistry::GetInstance();
  registry.AddFactory(Tarn::ZoneRecogProfileFactoryFR::Create());
  const Tarn::ZoneRecogProfileFactory* factory = registry.GetFactoryByClassname(L"RECOG_ZONE_OCR_FR");
  report.Check(factory != nullptr, "the factory is not registered under its class name");
  if (factory == nullptr) return;
  report.Equal(factory->GetDisplayname(), std::wstring(L"FR OCR zone profile"), "display name");
  Tarn::ZoneRecogProfile* profile = factory->CreateZoneRecogProfile(0);
  report.Equal(profile->GetName(), std::wstring(L"Machine print"), "first predefined profile");
  report.Equal(profile->GetClassname(), std::wstring(L"RECOG_ZONE_OCR_FR"), "profile class name");
  profile->Release();
  registry.RemoveFactory(L"RECOG_ZONE_OCR_FR");
  report.Check(registry.GetFactoryByClassname(L"RECOG_ZONE_OCR_FR") == nullptr, "the factory stays registered");
}
