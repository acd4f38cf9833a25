// RegistrationProfile: the settings with which a page is registered against
// its reference page (the registration modes and their parameters).
// Reference counted; Create returns one reference.
#pragma once

#include <cstdint>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT RegistrationProfile {
 public:
  static RegistrationProfile* Create();

  RegistrationProfile(const RegistrationProfile& other) = default;
  RegistrationProfile& operator=(const RegistrationProfile& other) = default;
  virtual ~RegistrationProfile();

  int32_t AddRefCount();
  int32_t Release();

  // Bit set of registration modes: 1 layout, 2 lines, 4 OCR text.
  int32_t GetRegModes() { return settings_[0]; }
  void SetRegModes(int32_t modes) { settings_[0] = modes; }

 protected:
  RegistrationProfile() = default;

 private:
  int32_t settings_[5] = {0, 0, 0, 0, 0};  // the first holds the modes
  int32_t refCount_ = 0;
};

}  // namespace Tarn
