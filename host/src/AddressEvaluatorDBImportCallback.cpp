// The host's import progress callback of the address evaluator (see
// AddressEvaluatorDBImportCallback.h): only its destructor lives here.
#include "tarn/AddressEvaluatorDBImportCallback.h"

namespace Tarn {

AddressEvaluatorDBImportCallback::~AddressEvaluatorDBImportCallback() = default;

}  // namespace Tarn
