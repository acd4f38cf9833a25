/*
 * Connects the RecoStar page and zone profiles to the profile registries through one factory class
 * each. A factory holds no data of its own here: names, descriptions and new profiles all come
 * from the matching profile class, so the two cannot drift apart. The register functions add an
 * entry to the page or zone registry, and the unregister functions remove the entry for the same
 * factory type from the same registry.
 */
#include "tarn/RecogProfileFactoriesRecoStar.h"
#include "tarn/FactoryEntries.h"

#include <new>

#include "tarn/Exceptions.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/ZoneRecogProfileRecoStar.h"

namespace Tarn {
namespace {

// The reference is taken on the caller's behalf, so whoever receives the factory has to release
// it. A failed allocation becomes a BaseException, so the result is not null.
template <typename Factory>
Factory* NewFactory() {
  Factory* factory = new (std::nothrow) Factory();
  if (factory == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  factory->AddRefCount();
  return factory;
}

}  // namespace

// Page ------------------------------------------------------------------------

PageRecogProfileFactoryRecoStar* PageRecogProfileFactoryRecoStar::Create() {
  // An empty local subclass has a public implicit constructor, which lets the free function
  // NewFactory build it even where the constructor of the base is protected.
  struct Made : PageRecogProfileFactoryRecoStar {};
  return NewFactory<Made>();
}

// Static, so the name can be had without a factory object. It is the same string that GetClassname
// returns on an instance, and the two must stay equal for lookups by either to agree.
const std::wstring& PageRecogProfileFactoryRecoStar::GetFactoryName() {
  return PageRecogProfileRecoStar::ClassName();
}

const std::wstring& PageRecogProfileFactoryRecoStar::GetClassname() const {
  return PageRecogProfileRecoStar::ClassName();
}

const std::wstring& PageRecogProfileFactoryRecoStar::GetDisplayname() const {
  return PageRecogProfileRecoStar::DisplayName();
}

const std::wstring& PageRecogProfileFactoryRecoStar::GetDescription() const {
  return PageRecogProfileRecoStar::Description();
}

// The index goes to the profile class unchanged; no range check happens in the factory.
PageRecogProfile* PageRecogProfileFactoryRecoStar::CreatePageRecogProfile(int index) const {
  return PageRecogProfileRecoStar::Create(index);
}

// Zone ------------------------------------------------------------------------

ZoneRecogProfileFactoryRecoStar* ZoneRecogProfileFactoryRecoStar::Create() {
  struct Made : ZoneRecogProfileFactoryRecoStar {};
  return NewFactory<Made>();
}

const std::wstring& ZoneRecogProfileFactoryRecoStar::GetFactoryName() {
  return ZoneRecogProfileRecoStar::ClassName();
}

const std::wstring& ZoneRecogProfileFactoryRecoStar::GetClassname() const {
  return ZoneRecogProfileRecoStar::ClassName();
}

const std::wstring& ZoneRecogProfileFactoryRecoStar::GetDisplayname() const {
  return ZoneRecogProfileRecoStar::DisplayName();
}

const std::wstring& ZoneRecogProfileFactoryRecoStar::GetDescription() const {
  return ZoneRecogProfileRecoStar::Description();
}

// The count lives in the profile class beside the Create that interprets the index, so a new
// default is added there and not here.
int ZoneRecogProfileFactoryRecoStar::GetDefaultCount() const { return ZoneRecogProfileRecoStar::kDefaultCount; }

ZoneRecogProfile* ZoneRecogProfileFactoryRecoStar::CreateZoneRecogProfile(int index) const {
  return ZoneRecogProfileRecoStar::Create(index);
}

// Registration ------------------------------------------------------------------

void RegisterPageRecogProfileRecoStar() {
  // The factory type given here has to be the one that the matching unregister function names, or
  // the entry would not be found again.
  detail::AddFactoryEntry<PageRecogProfileFactoryRecoStar>(PageRecogProfileRegistry::GetInstance());
}

void RegisterZoneRecogProfileRecoStar() {
  detail::AddFactoryEntry<ZoneRecogProfileFactoryRecoStar>(ZoneRecogProfileRegistry::GetInstance());
}

void UnregisterPageRecogProfileRecoStar() {
  detail::RemoveFactoryEntry<PageRecogProfileFactoryRecoStar>(PageRecogProfileRegistry::GetInstance());
}

void UnregisterZoneRecogProfileRecoStar() {
  // Page and zone entries live in separate registries, so removing one leaves the other in place.
  detail::RemoveFactoryEntry<ZoneRecogProfileFactoryRecoStar>(ZoneRecogProfileRegistry::GetInstance());
}

}  // namespace Tarn
