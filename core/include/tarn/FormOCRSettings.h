// FormOCRSettings: the recognition settings of one zone of a form
// definition; the host keeps only the index of the zone that owns them.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT FormOCRSettings {
 public:
  FormOCRSettings& operator=(const FormOCRSettings& other) = default;
  ~FormOCRSettings() { Clear(); }

  int32_t GetIndexOfOwnerZone() { return indexOfOwnerZone_; }
  void SetIndexOfOwnerZone(int32_t index) { indexOfOwnerZone_ = index; }
  // Back to no owner zone.
  void Clear() { indexOfOwnerZone_ = -1; }

 protected:
  FormOCRSettings() { Clear(); }

 private:
  int32_t indexOfOwnerZone_ = -1;
};

}  // namespace Tarn
