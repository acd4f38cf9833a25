#include "tarn/RecoStarRecognizerExceptions.h"

#include "internal/Resources.h"
#include "tarn/platform/Format.h"

namespace Tarn {
namespace {

// The descriptions are built in a buffer of this many characters.
constexpr size_t kDescriptionLength = 1024;

std::wstring Describe(int32_t id, const std::wstring& text, bool zone, const wchar_t* unknownFormat) {
  std::wstring description;
  if (id == RecoStarError::kArgument) {
    description = RecoStarString(RecoStarText::kArgumentNull);
  } else if (id == RecoStarError::kRecognizeFailed) {
    description = RecoStarString(RecoStarText::kRecognizeFailed, text);
  } else if (zone && id == RecoStarError::kNotSupported) {
    description = RecoStarString(RecoStarText::kFeatureNotSupported);
  } else {
    wchar_t buffer[kDescriptionLength];
    tarn::platform::FormatIntoW(buffer, kDescriptionLength, unknownFormat, id);
    description = buffer;
  }
  // A long engine message is cut to the buffer, as the text is shown whole.
  if (description.size() >= kDescriptionLength) description.resize(kDescriptionLength - 1);
  return description;
}

}  // namespace

std::wstring PageRecognizerExceptionRecoStar::GetErrorDescription() const {
  return Describe(GetErrorId(), GetMessageText(), false, L"Unknown PageRecognizerExceptionRecoStar #%d");
}

std::wstring ZoneRecognizerExceptionRecoStar::GetErrorDescription() const {
  return Describe(GetErrorId(), GetMessageText(), true, L"Unknown ZoneRecognizerExceptionRecoStar #%d");
}

}  // namespace Tarn
