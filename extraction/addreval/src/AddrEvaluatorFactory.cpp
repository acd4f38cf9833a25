// The address evaluator's factory and registration entries.
#include "tarn/AddrEvaluatorFactory.h"

#include <new>

#include "internal/ModuleTexts.h"
#include "tarn/AddressEvaluator.h"
#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/FactoryEntries.h"

namespace Tarn {

// Makes address evaluators available through the extraction method platform. RegisterAddrEvaluator
// and UnregisterAddrEvaluator add and remove an entry for this factory type, and
// CreateExtractionMethod asks AddressEvaluator::Create for a method on each call. The names and
// descriptions come from the module texts that the evaluator answers too.
AddrEvaluatorFactory* AddrEvaluatorFactory::Create() {
  auto* factory = new (std::nothrow) AddrEvaluatorFactory();
  // The nothrow new answers null instead of throwing std::bad_alloc, so callers see lack of memory
  // as a BaseException.
  if (factory == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  factory->AddRefCount();
  return factory;
}

const std::wstring& AddrEvaluatorFactory::GetFactoryName() { return addreval::Texts().name; }

const std::wstring& AddrEvaluatorFactory::GetName() const { return addreval::Texts().name; }

const std::wstring& AddrEvaluatorFactory::GetDisplayName() const { return addreval::Texts().displayName; }

const std::wstring& AddrEvaluatorFactory::GetDescription() const { return addreval::Texts().description; }

ExtractionMethod* AddrEvaluatorFactory::CreateExtractionMethod() const { return AddressEvaluator::Create(); }

void RegisterAddrEvaluator() {
  detail::AddFactoryEntry<AddrEvaluatorFactory>(ExtractionMethodFactoryPlatform::GetFactoryPlatform());
}

void UnregisterAddrEvaluator() {
  detail::RemoveFactoryEntry<AddrEvaluatorFactory>(ExtractionMethodFactoryPlatform::GetFactoryPlatform());
}

}  // namespace Tarn
