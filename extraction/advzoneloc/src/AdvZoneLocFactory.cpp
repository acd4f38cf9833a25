// The factory and the plug-in's registration (see AdvZoneLocFactory.h).
#include "tarn/AdvZoneLocFactory.h"
#include "tarn/FactoryEntries.h"

#include <new>

#include "internal/AdvZoneLocTexts.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"

namespace Tarn {

// Supplies the factory that hands out AdvZoneLoc extraction methods, and the pair of functions
// that add its entry to the factory platform and remove it again. Create turns a failed allocation
// into an out-of-memory exception, so it never returns null, and counts one reference before
// handing the factory over.
ExtractionMethodFactory* AdvZoneLocFactory::Create() {
  AdvZoneLocFactory* factory = new (std::nothrow) AdvZoneLocFactory();
  if (factory == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  factory->AddRefCount();
  return factory;
}

// Callable without an instance; it yields the same text as GetName, so both identify the method
// alike.
const std::wstring& AdvZoneLocFactory::GetFactoryName() { return AdvZoneLocMethodName(); }
const std::wstring& AdvZoneLocFactory::GetName() const { return AdvZoneLocMethodName(); }
const std::wstring& AdvZoneLocFactory::GetDisplayName() const { return AdvZoneLocDisplayName(); }
const std::wstring& AdvZoneLocFactory::GetDescription() const { return AdvZoneLocDescription(); }
ExtractionMethod* AdvZoneLocFactory::CreateExtractionMethod() const { return AdvZoneLoc::Create(); }

void RegisterAdvZoneLoc() {
  detail::AddFactoryEntry<AdvZoneLocFactory>(ExtractionMethodFactoryPlatform::GetFactoryPlatform());
}

void UnregisterAdvZoneLoc() {
  detail::RemoveFactoryEntry<AdvZoneLocFactory>(ExtractionMethodFactoryPlatform::GetFactoryPlatform());
}

}  // namespace Tarn
