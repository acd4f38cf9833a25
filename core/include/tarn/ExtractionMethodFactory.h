// ExtractionMethodFactory: creates the extraction methods of one plug-in.
//
// A plug-in's registration entry creates its factory with the factory's
// static Create (one reference) and hands it to the process-wide
// ExtractionMethodFactoryPlatform, which keeps it under the name GetName
// returns until it is removed by that name.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class ExtractionMethod;

class TARN_EXPORT ExtractionMethodFactory {
 public:
  ExtractionMethodFactory(const ExtractionMethodFactory& other) : refCount_(other.refCount_) {}
  ExtractionMethodFactory& operator=(const ExtractionMethodFactory& other) {
    refCount_ = other.refCount_;
    return *this;
  }

 protected:
  ExtractionMethodFactory() = default;
  virtual ~ExtractionMethodFactory() {}

 public:
  // The last Release deletes the factory.
  virtual int32_t AddRefCount();
  virtual int32_t Release();
  // The name is the key under which the factory is registered and removed.
  virtual const std::wstring& GetName() const = 0;
  virtual const std::wstring& GetDisplayName() const = 0;
  virtual const std::wstring& GetDescription() const = 0;
  // A new method holding one reference for the caller.
  virtual ExtractionMethod* CreateExtractionMethod() const = 0;

 private:
  int32_t refCount_ = 0;
};

}  // namespace Tarn
