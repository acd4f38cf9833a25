/*
 * Turns the error number of a mixed-print exception into readable text; the message text carried
 * along is used for a failed recognition alone.
 */
#include "tarn/PageRecognizerExceptionMixed.h"

#include "Resources.h"
#include "tarn/platform/Format.h"

namespace Tarn {

std::wstring PageRecognizerExceptionMixed::GetErrorDescription() const {
  // The description is built in a buffer of this many characters.
  constexpr size_t kDescriptionLength = 1024;
  std::wstring description;
  if (GetErrorId() == MixedError::kArgument) {
    description = MixedString(MixedText::kArgumentNull);
  } else if (GetErrorId() == MixedError::kRecognizeFailed) {
    description = MixedString(MixedText::kRecognizeFailed, GetMessageText());
  } else {
    description = tarn::platform::FormatW(L"Unknown PageRecognizerExceptionMixed #%d", GetErrorId());
  }
  // A long engine text is cut to 1023 characters, the 1024th place being left for a terminator.
  if (description.size() >= kDescriptionLength) description.resize(kDescriptionLength - 1);
  return description;
}

}  // namespace Tarn
