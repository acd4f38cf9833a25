// PageRecogProfileFactory and ZoneRecogProfileFactory: create the profiles
// of one profile class, either one of the factory's predefined profiles
// (index 0 to GetDefaultCount() - 1) or, for any other index such as -1, a
// profile with the class's defaults and an empty name. A factory is
// registered under its class name with the matching registry.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class PageRecogProfile;
class ZoneRecogProfile;

class TARN_EXPORT PageRecogProfileFactory {
 public:
  PageRecogProfileFactory(const PageRecogProfileFactory& other) : refCount_(other.refCount_) {}
  PageRecogProfileFactory& operator=(const PageRecogProfileFactory& other) {
    refCount_ = other.refCount_;
    return *this;
  }

 protected:
  PageRecogProfileFactory() = default;
  virtual ~PageRecogProfileFactory() {}

 public:
  virtual int32_t AddRefCount();
  virtual int32_t Release();
  virtual const std::wstring& GetClassname() const = 0;
  virtual const std::wstring& GetDisplayname() const = 0;
  virtual const std::wstring& GetDescription() const = 0;
  virtual int GetDefaultCount() const = 0;
  // A new profile holding one reference for the caller.
  virtual PageRecogProfile* CreatePageRecogProfile(int index) const = 0;

 private:
  int32_t refCount_ = 0;
};

class TARN_EXPORT ZoneRecogProfileFactory {
 public:
  ZoneRecogProfileFactory(const ZoneRecogProfileFactory& other) : refCount_(other.refCount_) {}
  ZoneRecogProfileFactory& operator=(const ZoneRecogProfileFactory& other) {
    refCount_ = other.refCount_;
    return *this;
  }

 protected:
  ZoneRecogProfileFactory() = default;
  virtual ~ZoneRecogProfileFactory() {}

 public:
  virtual int32_t AddRefCount();
  virtual int32_t Release();
  virtual const std::wstring& GetClassname() const = 0;
  virtual const std::wstring& GetDisplayname() const = 0;
  virtual const std::wstring& GetDescription() const = 0;
  virtual int GetDefaultCount() const = 0;
  // A new profile holding one reference for the caller.
  virtual ZoneRecogProfile* CreateZoneRecogProfile(int index) const = 0;

 private:
  int32_t refCount_ = 0;
};

}  // namespace Tarn
