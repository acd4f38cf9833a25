// The factory of "AutoFormsPrep" and its registration with the host.
#include "tarn/AutoFormsPreprocessingFactory.h"
#include "tarn/FactoryEntries.h"

#include <new>

#include "tarn/AutoFormsPreprocessing.h"
#include "tarn/Exceptions.h"
#include "tarn/PreprocessingMethodFactoryPlatform.h"

namespace Tarn {

AutoFormsPreprocessingFactory* AutoFormsPreprocessingFactory::Create() {
  auto* factory = new (std::nothrow) AutoFormsPreprocessingFactory();
  if (factory == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  factory->AddRefCount();
  return factory;
}

const std::wstring& AutoFormsPreprocessingFactory::GetFactoryName() { return AutoFormsPreprocessing::ModuleName(); }

const std::wstring& AutoFormsPreprocessingFactory::GetName() const { return AutoFormsPreprocessing::ModuleName(); }

const std::wstring& AutoFormsPreprocessingFactory::GetDisplayName() const {
  return AutoFormsPreprocessing::ModuleDisplayName();
}

const std::wstring& AutoFormsPreprocessingFactory::GetDescription() const {
  return AutoFormsPreprocessing::ModuleDescription();
}

PreprocessingMethod* AutoFormsPreprocessingFactory::CreatePreprocessingMethod() const {
  return AutoFormsPreprocessing::Create();
}

void RegisterAutoFormsPreprocessing() {
  detail::AddFactoryEntry<AutoFormsPreprocessingFactory>(PreprocessingMethodFactoryPlatform::GetFactoryPlatform());
}

void UnregisterAutoFormsPreprocessing() {
  detail::RemoveFactoryEntry<AutoFormsPreprocessingFactory>(PreprocessingMethodFactoryPlatform::GetFactoryPlatform());
}

}  // namespace Tarn
