// COMRField and COMRProcessing: the check-box (OMR) support of the forms
// model: one OMR field and the processing object. The field's rectangles
// and the automatic border fit belong to the OMR library and are not
// offered here.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT COMRField {
 public:
  COMRField() = default;
  COMRField(const COMRField&) = default;
  COMRField& operator=(const COMRField&) = default;
  virtual ~COMRField() = default;
};

class TARN_EXPORT COMRProcessing {
 public:
  COMRProcessing() = default;
  COMRProcessing(const COMRProcessing&) = default;
  COMRProcessing& operator=(const COMRProcessing&) = default;
};

}  // namespace Tarn
