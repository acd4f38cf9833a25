// The factory and the plug-in's registration (see A2iAZoneLocFactory.h).
#include "tarn/A2iAZoneLocFactory.h"
#include "tarn/FactoryEntries.h"

#include <new>

#include "internal/A2iAZoneLocTexts.h"
#include "tarn/A2iAZoneLoc.h"
#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"

namespace Tarn {

// Makes the zone locator available to the extraction method platform: registering adds an entry
// for the factory type, unregistering removes it, and the factory in turn creates the locators.
// Its names come from the same text functions as the locator's own answers, so the two agree.
ExtractionMethodFactory* A2iAZoneLocFactory::Create() {
  A2iAZoneLocFactory* factory = new (std::nothrow) A2iAZoneLocFactory();
  if (factory == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  // The reference added here belongs to the caller, who has to release it.
  factory->AddRefCount();
  return factory;
}

const std::wstring& A2iAZoneLocFactory::GetFactoryName() { return A2iAZoneLocMethodName(); }
const std::wstring& A2iAZoneLocFactory::GetName() const { return A2iAZoneLocMethodName(); }
const std::wstring& A2iAZoneLocFactory::GetDisplayName() const { return A2iAZoneLocDisplayName(); }
const std::wstring& A2iAZoneLocFactory::GetDescription() const { return A2iAZoneLocDescription(); }
ExtractionMethod* A2iAZoneLocFactory::CreateExtractionMethod() const { return A2iAZoneLoc::Create(); }

void RegisterA2iAZoneLoc() {
  detail::AddFactoryEntry<A2iAZoneLocFactory>(ExtractionMethodFactoryPlatform::GetFactoryPlatform());
}

void UnregisterA2iAZoneLoc() {
  detail::RemoveFactoryEntry<A2iAZoneLocFactory>(ExtractionMethodFactoryPlatform::GetFactoryPlatform());
}

}  // namespace Tarn
