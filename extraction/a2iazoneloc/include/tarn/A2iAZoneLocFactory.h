// A2iAZoneLocFactory: the factory of the A2iA zone locator, registered with
// the host's extraction framework under the method name "A2iAZone".
//
// RegisterA2iAZoneLoc creates the factory and hands its first reference to
// ExtractionMethodFactoryPlatform; UnregisterA2iAZoneLoc removes it by name
// (the module does that itself when it is unloaded). The display name and
// description are empty until the first locator of the process has been
// constructed; then "A2iA Zone Locator" and "Locates zones on a document.".
#pragma once

#include <string>

#include "tarn/ExtractionMethodFactory.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT A2iAZoneLocFactory : public ExtractionMethodFactory {
 public:
  // A new factory with one reference; BaseException 5 without memory.
  static ExtractionMethodFactory* Create();
  static const std::wstring& GetFactoryName();

  const std::wstring& GetName() const override;
  const std::wstring& GetDisplayName() const override;
  const std::wstring& GetDescription() const override;
  ExtractionMethod* CreateExtractionMethod() const override;

 protected:
  A2iAZoneLocFactory() = default;
  ~A2iAZoneLocFactory() override = default;
};

// Plain exported entries (C linkage); nothing is thrown out of them: a
// factory that cannot be made is not registered.
TARN_C_EXPORT void RegisterA2iAZoneLoc();
TARN_C_EXPORT void UnregisterA2iAZoneLoc();

}  // namespace Tarn
