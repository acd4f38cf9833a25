// The factory of the "AutoFormsPrep" preprocessing method, and the two
// functions with which the host registers and removes it.
#pragma once

#include <string>

#include "tarn/PreprocessingMethodFactory.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT AutoFormsPreprocessingFactory : public PreprocessingMethodFactory {
 public:
  // A new factory holding one reference (BaseException 5 when it cannot be
  // made).
  static AutoFormsPreprocessingFactory* Create();
  static const std::wstring& GetFactoryName();

  const std::wstring& GetName() const override;
  const std::wstring& GetDisplayName() const override;
  const std::wstring& GetDescription() const override;
  PreprocessingMethod* CreatePreprocessingMethod() const override;

 protected:
  AutoFormsPreprocessingFactory() = default;
  ~AutoFormsPreprocessingFactory() override = default;
};

// Adds a new factory to the host's preprocessing platform, and removes it by
// its name: plain exported entries (C linkage) that throw nothing.
TARN_C_EXPORT void RegisterAutoFormsPreprocessing();
TARN_C_EXPORT void UnregisterAutoFormsPreprocessing();

}  // namespace Tarn
