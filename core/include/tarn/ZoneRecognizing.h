// ZoneRecognizing: the host's zone recognition service. Recognize creates
// the zone recognizer of the given profile (CreateRecognizer), runs it on
// the rectangle and gives the recognizer back; the several-zones form runs
// the single-zone form on each rectangle in turn.
//
// Result codes: 0 or more is what the recognizer returned; kErrorArgument
// for a missing image or profile, a rectangle that is empty or leaves the
// image, or vectors shorter than the zone count; kErrorNoRecognizer when the
// profile creates no recognizer; kErrorRecognizer when the recognizer threw
// (the exception's text goes to the diagnostic text when one is given).
// Text and confidence are always set: empty and 0.0 on failure. A
// recognizer that was initialised is deinitialised on every way out, also
// when it threw; an exception other than BaseException passes on to the
// caller after the recognizer is given back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class Image;
class XDocChars;
class ZoneRecogProfile;

class TARN_EXPORT ZoneRecognizing {
 public:
  static constexpr int32_t kErrorArgument = -1;
  static constexpr int32_t kErrorNoRecognizer = -2;
  static constexpr int32_t kErrorRecognizer = -3;

  static ZoneRecognizing* Create();
  int32_t AddRefCount();
  int32_t Release();

  int32_t Recognize(Image* image, ZoneRecogProfile* profile, int32_t left, int32_t top, int32_t width,
                    int32_t height, std::wstring& text, double& confidence, XDocChars* characters,
                    bool withDiagnostics, std::wstring* diagnostics);
  int32_t Recognize(Image* image, ZoneRecogProfile* profile, int32_t count,
                    std::vector<int32_t>& lefts, std::vector<int32_t>& tops,
                    std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                    std::vector<std::wstring>& texts, std::vector<double>& confidences,
                    bool withDiagnostics, std::wstring* diagnostics);

  // A new profile of the registered zone profile class, or null.
  static ZoneRecogProfile* CreateZoneProfileByName(const std::wstring& classname);

 protected:
  ZoneRecognizing() = default;
  ~ZoneRecognizing() = default;

 private:
  int32_t refCount_ = 0;
};

}  // namespace Tarn
