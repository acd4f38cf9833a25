// The exceptions of the RecoStar page and zone recognizers: 3001 a required
// argument is missing or the profile is not a RecoStar profile of the right
// kind, 3002 an engine pass failed (the message text says why), 3003 (zone)
// the image is not bilevel.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"

namespace Tarn {

namespace RecoStarError {
inline constexpr int32_t kArgument = 3001;
inline constexpr int32_t kRecognizeFailed = 3002;
inline constexpr int32_t kNotSupported = 3003;
}  // namespace RecoStarError

class PageRecognizerExceptionRecoStar : public BaseException {
 public:
  explicit PageRecognizerExceptionRecoStar(int32_t id) : BaseException(id) {}
  PageRecognizerExceptionRecoStar(int32_t id, const std::wstring& text) : BaseException(id, text) {}
  PageRecognizerExceptionRecoStar(const PageRecognizerExceptionRecoStar&) = default;
  PageRecognizerExceptionRecoStar& operator=(const PageRecognizerExceptionRecoStar&) = default;
  std::wstring GetErrorDescription() const override;
};

class ZoneRecognizerExceptionRecoStar : public BaseException {
 public:
  explicit ZoneRecognizerExceptionRecoStar(int32_t id) : BaseException(id) {}
  ZoneRecognizerExceptionRecoStar(int32_t id, const std::wstring& text) : BaseException(id, text) {}
  ZoneRecognizerExceptionRecoStar(const ZoneRecognizerExceptionRecoStar&) = default;
  ZoneRecognizerExceptionRecoStar& operator=(const ZoneRecognizerExceptionRecoStar&) = default;
  std::wstring GetErrorDescription() const override;
};

}  // namespace Tarn
