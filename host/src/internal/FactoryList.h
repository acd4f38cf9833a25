// The list operations shared by the process-wide factory lists (the
// extraction and preprocessing factory platforms and the two recognition
// profile registries): a vector of reference-counted factories keyed by a
// name that the factory answers.
//
// Add takes over the caller's reference; a factory whose name is already
// registered is refused and released, so one factory per name stays.
// Remove gives the reference of the factory of that name back. Linear in
// the number of factories, which is a handful.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tarn::detail {

template <class Factory, class KeyOf>
int32_t FindFactory(const std::vector<Factory*>& factories, const std::wstring& key, KeyOf keyOf) {
  for (size_t i = 0; i < factories.size(); ++i) {
    if (keyOf(factories[i]) == key) return static_cast<int32_t>(i);
  }
  return -1;
}

template <class Factory, class KeyOf>
uint32_t AddFactory(std::vector<Factory*>& factories, Factory* factory, KeyOf keyOf) {
  if (factory == nullptr) return static_cast<uint32_t>(factories.size());
  const int32_t existing = FindFactory(factories, keyOf(factory), keyOf);
  if (existing >= 0) {
    if (factories[static_cast<size_t>(existing)] != factory) factory->Release();
    return static_cast<uint32_t>(existing);
  }
  factories.push_back(factory);
  return static_cast<uint32_t>(factories.size() - 1);
}

template <class Factory, class KeyOf>
void RemoveFactory(std::vector<Factory*>& factories, const std::wstring& key, KeyOf keyOf) {
  const int32_t index = FindFactory(factories, key, keyOf);
  if (index < 0) return;
  Factory* factory = factories[static_cast<size_t>(index)];
  factories.erase(factories.begin() + index);
  factory->Release();
}

template <class Factory, class KeyOf>
Factory* FactoryByKey(const std::vector<Factory*>& factories, const std::wstring& key, KeyOf keyOf) {
  const int32_t index = FindFactory(factories, key, keyOf);
  return index < 0 ? nullptr : factories[static_cast<size_t>(index)];
}

}  // namespace Tarn::detail
