// The profile factories of the RecoStar component, registered by class name
// with the process-wide page and zone profile registries, and the functions
// that register and remove them.
#pragma once

#include <string>

#include "tarn/RecogProfileFactory.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT PageRecogProfileFactoryRecoStar : public PageRecogProfileFactory {
 public:
  // A new factory holding one reference; BaseException 5 without memory.
  static PageRecogProfileFactoryRecoStar* Create();
  static const std::wstring& GetFactoryName();

  PageRecogProfileFactoryRecoStar(const PageRecogProfileFactoryRecoStar& other) = default;
  PageRecogProfileFactoryRecoStar& operator=(const PageRecogProfileFactoryRecoStar& other) = default;

  const std::wstring& GetClassname() const override;
  const std::wstring& GetDisplayname() const override;
  const std::wstring& GetDescription() const override;
  int GetDefaultCount() const override { return 1; }
  PageRecogProfile* CreatePageRecogProfile(int index) const override;

 protected:
  PageRecogProfileFactoryRecoStar() = default;
  ~PageRecogProfileFactoryRecoStar() override = default;
};

class TARN_EXPORT ZoneRecogProfileFactoryRecoStar : public ZoneRecogProfileFactory {
 public:
  static ZoneRecogProfileFactoryRecoStar* Create();
  static const std::wstring& GetFactoryName();

  ZoneRecogProfileFactoryRecoStar(const ZoneRecogProfileFactoryRecoStar& other) = default;
  ZoneRecogProfileFactoryRecoStar& operator=(const ZoneRecogProfileFactoryRecoStar& other) = default;

  const std::wstring& GetClassname() const override;
  const std::wstring& GetDisplayname() const override;
  const std::wstring& GetDescription() const override;
  int GetDefaultCount() const override;
  ZoneRecogProfile* CreateZoneRecogProfile(int index) const override;

 protected:
  ZoneRecogProfileFactoryRecoStar() = default;
  ~ZoneRecogProfileFactoryRecoStar() override = default;
};

// Add a new factory to the page / zone profile registry: plain exported
// entries (C linkage) that throw nothing.
TARN_C_EXPORT void RegisterPageRecogProfileRecoStar();
TARN_C_EXPORT void RegisterZoneRecogProfileRecoStar();
// Remove the factories again (the component calls them when it is unloaded).
TARN_C_EXPORT void UnregisterPageRecogProfileRecoStar();
TARN_C_EXPORT void UnregisterZoneRecogProfileRecoStar();

}  // namespace Tarn
