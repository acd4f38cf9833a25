// The bodies of the registration entries that plug-ins and recognizers
// export: RegisterX adds a new factory of the library to the process-wide
// platform or registry, UnregisterX removes it again by the factory's name.
//
// The entries are plain functions with C linkage (a host finds them by their
// plain names), so no exception may leave them: a factory that cannot be
// made (no memory) stays unregistered, and removing one that is not there
// does nothing. Works with every list that offers AddFactory(factory) and
// RemoveFactory(name): the extraction and preprocessing method platforms and
// the page and zone profile registries.
#pragma once

namespace Tarn::detail {

template <class Factory, class Platform>
void AddFactoryEntry(Platform& platform) noexcept {
  try {
    platform.AddFactory(Factory::Create());
  } catch (...) {
  }
}

template <class Factory, class Platform>
void RemoveFactoryEntry(Platform& platform) noexcept {
  try {
    platform.RemoveFactory(Factory::GetFactoryName());
  } catch (...) {
  }
}

}  // namespace Tarn::detail
