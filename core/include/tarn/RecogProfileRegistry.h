// PageRecogProfileRegistry and ZoneRecogProfileRegistry: the process-wide
// lists of profile factories, keyed by the profile class name.
//
// AddFactory takes over the caller's reference and keeps the factory until
// RemoveFactory is called with its class name, which gives the reference
// back. A second factory under a class name that is already registered is
// refused (its reference is given back, the registered one stays), so a
// component that registers twice leaves one factory. Registration runs while
// the host loads its components; the list takes no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class PageRecogProfileFactory;
class ZoneRecogProfileFactory;
class PageRecogProfile;
class ZoneRecogProfile;

class TARN_EXPORT PageRecogProfileRegistry {
 public:
  PageRecogProfileRegistry(const PageRecogProfileRegistry& other) = default;
  PageRecogProfileRegistry& operator=(const PageRecogProfileRegistry& other) = default;

  static PageRecogProfileRegistry& GetInstance();

  unsigned int GetFactoryCount() const { return static_cast<unsigned int>(factories_.size()); }
  // Null at or above the count.
  PageRecogProfileFactory* GetFactory(unsigned int index) const {
    return index < factories_.size() ? factories_[index] : nullptr;
  }
  // Returns the index of the factory (or of the one already registered).
  unsigned int AddFactory(PageRecogProfileFactory* factory);
  void RemoveFactory(const std::wstring& classname);
  PageRecogProfileFactory* GetFactoryByClassname(const std::wstring& classname) const;
  // A new profile of the registered class with the class's defaults, or null.
  PageRecogProfile* CreateProfileByClassname(const std::wstring& classname) const;

 private:
  PageRecogProfileRegistry() {}
  std::vector<PageRecogProfileFactory*> factories_;
};

class TARN_EXPORT ZoneRecogProfileRegistry {
 public:
  ZoneRecogProfileRegistry(const ZoneRecogProfileRegistry& other) = default;
  ZoneRecogProfileRegistry& operator=(const ZoneRecogProfileRegistry& other) = default;

  static ZoneRecogProfileRegistry& GetInstance();

  unsigned int GetFactoryCount() const { return static_cast<unsigned int>(factories_.size()); }
  ZoneRecogProfileFactory* GetFactory(unsigned int index) const {
    return index < factories_.size() ? factories_[index] : nullptr;
  }
  unsigned int AddFactory(ZoneRecogProfileFactory* factory);
  void RemoveFactory(const std::wstring& classname);
  ZoneRecogProfileFactory* GetFactoryByClassname(const std::wstring& classname) const;
  ZoneRecogProfile* CreateProfileByClassname(const std::wstring& classname) const;

 private:
  ZoneRecogProfileRegistry() {}
  std::vector<ZoneRecogProfileFactory*> factories_;
};

}  // namespace Tarn
