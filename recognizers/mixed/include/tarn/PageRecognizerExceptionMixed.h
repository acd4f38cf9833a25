// PageRecognizerExceptionMixed: what the mixed-print page recognizer throws:
// 3001 when a required argument is null (or the profile is of another
// class), 3002 when the engine failed, with the engine's text.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Tarn {

namespace MixedError {
constexpr int32_t kArgument = 3001;
constexpr int32_t kRecognizeFailed = 3002;
}  // namespace MixedError

class TARN_EXPORT PageRecognizerExceptionMixed : public BaseException {
 public:
  explicit PageRecognizerExceptionMixed(int32_t errorId) : BaseException(errorId) {}
  PageRecognizerExceptionMixed(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}

  // 3001: "At least one of the required arguments is NULL."; 3002:
  // "Recognize failed: " and the text; others "Unknown
  // PageRecognizerExceptionMixed #<id>". At most 1023 characters.
  std::wstring GetErrorDescription() const override;
};

}  // namespace Tarn
