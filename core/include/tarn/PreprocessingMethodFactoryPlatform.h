// PreprocessingMethodFactoryPlatform: the process-wide list of registered
// preprocessing method factories. It behaves as the extraction method
// factory platform: AddFactory takes over the caller's reference, a second
// factory under a registered name is refused and released, RemoveFactory
// gives the reference back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class PreprocessingMethodFactory;

class TARN_EXPORT PreprocessingMethodFactoryPlatform {
 public:
  PreprocessingMethodFactoryPlatform() = default;
  PreprocessingMethodFactoryPlatform(const PreprocessingMethodFactoryPlatform& other) = default;
  PreprocessingMethodFactoryPlatform& operator=(const PreprocessingMethodFactoryPlatform& other) = default;

  static PreprocessingMethodFactoryPlatform& GetFactoryPlatform();

  uint32_t GetFactoryCount() const { return static_cast<uint32_t>(factories_.size()); }
  const PreprocessingMethodFactory* GetFactory(uint32_t index) const {
    return index < factories_.size() ? factories_[index] : nullptr;
  }

  uint32_t AddFactory(PreprocessingMethodFactory* factory);
  void RemoveFactory(const std::wstring& name);
  const PreprocessingMethodFactory* GetFactoryByName(const std::wstring& name) const;

 private:
  std::vector<PreprocessingMethodFactory*> factories_;
};

}  // namespace Tarn
