// The load probe of a shipped zone profile library (see
// tarn/testing/LoadProbe.h): the host's use of it through its exports: its
// zone profile factory is registered, answers its class, names and first
// predefined profile, and is removed again before the library is unloaded.
#pragma once

#include <string>

#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileFactory.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/testing/LoadProbe.h"

template <typename Factory>
void ProbeZoneProfileFactory(tarn::testing::ProbeReport& report, const std::wstring& classname,
                             const std::wstring& displayname, const std::wstring& firstProfile) {
  Tarn::ZoneRecogProfileRegistry& registry = Tarn::ZoneRecogProfileRegistry::GetInstance();
  registry.AddFactory(Factory::Create());
  const Tarn::ZoneRecogProfileFactory* factory = registry.GetFactoryByClassname(classname);
  report.Check(factory != nullptr, "the factory is not registered under its class name");
  if (factory == nullptr) return;
  report.Equal(factory->GetDisplayname(), displayname, "display name");
  Tarn::ZoneRecogProfile* profile = factory->CreateZoneRecogProfile(0);
  report.Equal(profile->GetName(), firstProfile, "first predefined profile");
  report.Equal(profile->GetClassname(), classname, "profile class name");
  profile->Release();
  registry.RemoveFactory(classname);
  report.Check(registry.GetFactoryByClassname(classname) == nullptr, "the factory stays registered");
}
