// PageRecognizing: the host's page recognition service for one page image.
// Recognize builds a new document around the image (one image page with the
// given rotation, one representation with one page), creates the profile's
// page recognizer, hands it the service's callback, runs it on page 0 and
// gives the recognizer back. On success (result 0) `result` is the new
// document, owned by the caller; on failure it is null, the error text says
// why and the result is negative: kErrorArgument for a missing image or
// profile, kErrorNoRecognizer when the profile creates none,
// kErrorRecognizer when the recognizer threw or answered a negative code.
// A recognizer that was initialised is deinitialised on every way out, also
// when it threw; an exception other than BaseException passes on to the
// caller after the recognizer and the new document are given back.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/XDocRotation.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class Image;
class XDocument;
class PageRecogProfile;
class PageRecognizerCallback;

class TARN_EXPORT PageRecognizing {
 public:
  static constexpr int32_t kErrorArgument = -1;
  static constexpr int32_t kErrorNoRecognizer = -2;
  static constexpr int32_t kErrorRecognizer = -3;

  static PageRecognizing* Create();
  int32_t AddRefCount();
  int32_t Release();

  // Not owned.
  void SetCallback(PageRecognizerCallback* callback) { callback_ = callback; }

  int32_t Recognize(Image* image, PageRecogProfile* profile, int32_t page, XDocRotationType rotation,
                    XDocument*& result, std::wstring& error);

  // A new profile of the registered page profile class, or null.
  static PageRecogProfile* CreatePageProfileByName(const std::wstring& classname);

 protected:
  PageRecognizing() = default;
  ~PageRecognizing() = default;

 private:
  PageRecognizerCallback* callback_ = nullptr;
  int32_t refCount_ = 0;
};

}  // namespace Tarn
