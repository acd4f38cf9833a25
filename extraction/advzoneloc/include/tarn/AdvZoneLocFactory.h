// AdvZoneLocFactory: the factory of the advanced zone locator, registered
// with the host's extraction framework under the method name "AdvZone".
//
// RegisterAdvZoneLoc creates the factory and hands its first reference to
// ExtractionMethodFactoryPlatform; UnregisterAdvZoneLoc removes it by name
// (the module does that itself when it is unloaded). The display name and
// description are empty until the first locator of the process has been
// constructed; then "Advanced Zone Locator" and "Locates zones on a
// document.".
#pragma once

#include <string>

#include "tarn/ExtractionMethodFactory.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT AdvZoneLocFactory : public ExtractionMethodFactory {
 public:
  // A new factory with one reference; BaseException 5 without memory.
  static ExtractionMethodFactory* Create();
  static const std::wstring& GetFactoryName();

  AdvZoneLocFactory(const AdvZoneLocFactory& other) = default;
  AdvZoneLocFactory& operator=(const AdvZoneLocFactory& other) = default;

  const std::wstring& GetName() const override;
  const std::wstring& GetDisplayName() const override;
  const std::wstring& GetDescription() const override;
  ExtractionMethod* CreateExtractionMethod() const override;

 protected:
  AdvZoneLocFactory() = default;
  ~AdvZoneLocFactory() override = default;
};

// Plain exported entries (C linkage); nothing is thrown out of them: a
// factory that cannot be made is not registered.
TARN_C_EXPORT void RegisterAdvZoneLoc();
TARN_C_EXPORT void UnregisterAdvZoneLoc();

}  // namespace Tarn
