// The exception of the A2iA zone recognizer: an error id with an optional
// text, and the description of the component's string table for each id.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"

namespace Tarn {

class TARN_EXPORT ZoneRecognizerExceptionA2iA : public BaseException {
 public:
  static constexpr int32_t kArgumentNull = 3001;
  static constexpr int32_t kRecognizeFailed = 3002;
  static constexpr int32_t kNotSupported = 3003;
  static constexpr int32_t kNoCharacterCollection = 3005;
  static constexpr int32_t kDocumentTypeNotSupported = 3006;

  explicit ZoneRecognizerExceptionA2iA(int32_t code) : BaseException(code) {}
  ZoneRecognizerExceptionA2iA(int32_t code, const std::wstring& text) : BaseException(code, text) {}
  ZoneRecognizerExceptionA2iA(const ZoneRecognizerExceptionA2iA&) = default;
  ZoneRecognizerExceptionA2iA& operator=(const ZoneRecognizerExceptionA2iA&) = default;
  ~ZoneRecognizerExceptionA2iA() override = default;

  // 3001 "At least one of the required arguments is NULL.", 3002 "Recognize
  // failed: <text>", 3003 "Feature not supported", 3005 "Could not create
  // instance of PnxXDocChars for output.", 3006 "The document type is not
  // supported.", any other "Unknown ZoneRecognizerExceptionA2iA #<code>";
  // at most 1023 characters.
  std::wstring GetErrorDescription() const override;
};

}  // namespace Tarn
