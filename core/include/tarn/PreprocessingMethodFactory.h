// PreprocessingMethodFactory: creates the preprocessing methods of one
// plug-in; registered by its name with PreprocessingMethodFactoryPlatform.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class PreprocessingMethod;

class TARN_EXPORT PreprocessingMethodFactory {
 public:
  PreprocessingMethodFactory(const PreprocessingMethodFactory& other) : refCount_(other.refCount_) {}
  PreprocessingMethodFactory& operator=(const PreprocessingMethodFactory& other) {
    refCount_ = other.refCount_;
    return *this;
  }

 protected:
  PreprocessingMethodFactory() = default;
  virtual ~PreprocessingMethodFactory() {}

 public:
  virtual int32_t AddRefCount();
  virtual int32_t Release();
  virtual const std::wstring& GetName() const = 0;
  virtual const std::wstring& GetDisplayName() const = 0;
  virtual const std::wstring& GetDescription() const = 0;
  // A new method holding one reference for the caller.
  virtual PreprocessingMethod* CreatePreprocessingMethod() const = 0;

 private:
  int32_t refCount_ = 0;
};

}  // namespace Tarn
