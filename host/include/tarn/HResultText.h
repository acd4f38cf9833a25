// HResultToString: the text that the base library gives a failed result
// code of a component's operation, for error messages shown to users.
//
// The text names the component, the operation and the code in hexadecimal,
// followed by the meaning of the common COM codes:
//   "Advanced Zone Locator: Recognize failed with error 0x80004005 (Unspecified error)."
// A code the table does not know has no meaning part:
//   "Advanced Zone Locator: Recognize failed with error 0xFFFFFFFF."
// A code that is not a failure (0 or above) reads "... returned 0x00000001.".
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

TARN_EXPORT std::wstring HResultToString(int32_t result, const std::wstring& component,
                                         const std::wstring& operation);

}  // namespace Tarn
