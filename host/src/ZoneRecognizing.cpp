// The host's zone recognition service (see ZoneRecognizing.h).
#include "tarn/ZoneRecognizing.h"

#include <new>

#include "internal/RecognizerSession.h"
#include "internal/ReleaseBody.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/Recognizer.h"

namespace Tarn {

namespace {

// Recognizes text in rectangles of an image with a recognizer that the profile creates for each
// zone. The single-zone call checks its arguments, runs the recognizer within a session and turns
// library exceptions into a result code, with text and confidence emptied on failure. The call for
// several zones goes through the single one in order and stops at the first negative code.
bool RectangleFits(const Image* image, int32_t left, int32_t top, int32_t width, int32_t height) {
  if (left < 0 || top < 0 || width <= 0 || height <= 0) return false;
  // Added in 64 bits: a left of 2147483647 with a width of 1 gives 2147483648 and is refused,
  // where a 32-bit sum would overflow.
  return int64_t(left) + width <= int64_t(image->GetImageWidth()) &&
         int64_t(top) + height <= int64_t(image->GetImageHeight());
}

// Writes only if diagnostics were asked for and there is a string to take them; an earlier message
// is replaced.
void Note(bool withDiagnostics, std::wstring* diagnostics, const std::wstring& text) {
  if (withDiagnostics && diagnostics != nullptr) *diagnostics = text;
}

}  // namespace

ZoneRecognizing* ZoneRecognizing::Create() { TARN_CREATE_BODY(ZoneRecognizing); }

int32_t ZoneRecognizing::AddRefCount() { return detail::AddRef(refCount_); }
int32_t ZoneRecognizing::Release() { TARN_RELEASE_BODY(); }

int32_t ZoneRecognizing::Recognize(Image* image, ZoneRecogProfile* profile, int32_t left, int32_t top,
                                   int32_t width, int32_t height, std::wstring& text,
                                   double& confidence, XDocChars* characters, bool withDiagnostics,
                                   std::wstring* diagnostics) {
  // Cleared before the checks, so that an early return leaves no result of a previous call behind.
  text.clear();
  confidence = 0.0;
  // The null tests must stay first, because RectangleFits reads the image size without testing the
  // pointer.
  if (image == nullptr || profile == nullptr || !RectangleFits(image, left, top, width, height)) {
    Note(withDiagnostics, diagnostics, L"invalid zone recognition arguments");
    return kErrorArgument;
  }
  ZoneRecognizer* recognizer = profile->CreateRecognizer();
  if (recognizer == nullptr) {
    Note(withDiagnostics, diagnostics, L"the profile created no recognizer");
    return kErrorNoRecognizer;
  }
  int32_t result = kErrorRecognizer;
  {
    detail::RecognizerSession<ZoneRecognizer> session(recognizer);
    try {
      session.Init();
      result = recognizer->Recognize(image, profile, left, top, width, height, text, confidence,
                                     characters, withDiagnostics, diagnostics);
      // Inside the try on purpose: if closing the session throws a BaseException, the call counts
      // as failed and the text already found is dropped.
      session.Deinit();
    } catch (const BaseException& failure) {
      text.clear();
      confidence = 0.0;
      Note(withDiagnostics, diagnostics, failure.GetErrorDescription());
      result = kErrorRecognizer;
    }
  }
  // Covers a recognizer that reports failure by its return code instead of an exception and may
  // have filled in part of the result.
  if (result < 0) {
    text.clear();
    confidence = 0.0;
  }
  return result;
}

int32_t ZoneRecognizing::Recognize(Image* image, ZoneRecogProfile* profile, int32_t count,
                                   std::vector<int32_t>& lefts, std::vector<int32_t>& tops,
                                   std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                                   std::vector<std::wstring>& texts, std::vector<double>& confidences,
                                   bool withDiagnostics, std::wstring* diagnostics) {
  // A negative count becomes 0 here, since the cast would turn it into a huge size; the next test
  // then refuses it. The input vectors may be longer than count, and the surplus is ignored.
  const size_t n = count < 0 ? 0 : static_cast<size_t>(count);
  if (count < 0 || lefts.size() < n || tops.size() < n || widths.size() < n || heights.size() < n) {
    Note(withDiagnostics, diagnostics, L"invalid zone recognition arguments");
    return kErrorArgument;
  }
  // Sized before the loop, so that results line up with their zones by index. After a failure the
  // earlier zones keep their results and the later ones stay empty with confidence 0.
  texts.assign(n, std::wstring());
  confidences.assign(n, 0.0);
  int32_t result = 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t code = Recognize(image, profile, lefts[i], tops[i], widths[i], heights[i], texts[i],
                                   confidences[i], nullptr, withDiagnostics, diagnostics);
    if (code < 0) return code;
    // The last zone's code is the one returned: codes 0, 3 and 1 give 1. With a count of 0 the
    // result is 0, and image and profile are not looked at.
    result = code;
  }
  return result;
}

ZoneRecogProfile* ZoneRecognizing::CreateZoneProfileByName(const std::wstring& classname) {
  return ZoneRecogProfileRegistry::GetInstance().CreateProfileByClassname(classname);
}

}  // namespace Tarn
