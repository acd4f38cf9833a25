/*
 * Turns the error id of a recognizer exception into its description, taken from the string table
 * or, for an id without a case, built from the number.
 */
#include "tarn/ZoneRecognizerExceptionA2iA.h"

#include "internal/Resources.h"

namespace Tarn {

std::wstring ZoneRecognizerExceptionA2iA::GetErrorDescription() const {
  // The description is built in a buffer of 1024 wide characters.
  constexpr size_t kLimit = 1023;
  std::wstring text;
  switch (GetErrorId()) {
    case kArgumentNull: text = A2iAString(A2iAText::kArgumentNull); break;
    case kRecognizeFailed: text = A2iAString(A2iAText::kRecognizeFailed, GetMessageText()); break;
    case kNotSupported: text = A2iAString(A2iAText::kFeatureNotSupported); break;
    case kNoCharacterCollection: text = A2iAString(A2iAText::kNoCharacterCollection); break;
    case kDocumentTypeNotSupported: text = A2iAString(A2iAText::kDocumentTypeNotSupported); break;
    default:
      text = L"Unknown ZoneRecognizerExceptionA2iA #" + std::to_wstring(GetErrorId());
      break;
  }
  // A longer text loses its end without a mark; 1023 leaves one place for the closing zero.
  if (text.size() > kLimit) text.resize(kLimit);
  return text;
}

}  // namespace Tarn
