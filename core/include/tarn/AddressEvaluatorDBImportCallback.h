// AddressEvaluatorDBImportCallback: the host's progress callback of the
// address evaluator's database import. The import calls OnImportProgress
// synchronously on its own thread, every 50 lines of each of its two phases,
// with a progress value that runs from 0 towards the number of records and a
// cancel flag it has set to false; the host sets the flag to true to cancel
// the import.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT AddressEvaluatorDBImportCallback {
 public:
  AddressEvaluatorDBImportCallback() = default;
  AddressEvaluatorDBImportCallback(const AddressEvaluatorDBImportCallback&) = default;
  AddressEvaluatorDBImportCallback& operator=(const AddressEvaluatorDBImportCallback&) = default;
  virtual ~AddressEvaluatorDBImportCallback();

  virtual void OnImportProgress(uint32_t progress, bool* cancel) = 0;
};

}  // namespace Tarn
