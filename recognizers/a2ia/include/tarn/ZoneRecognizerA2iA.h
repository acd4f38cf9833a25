// ZoneRecognizerA2iA: the zone recognizer behind the COM class of CvnA2iA2.
// It holds one facade of each A2iA engine and reads fields with the
// FieldReader: a failed recognition unloads the FieldReader and throws
// ZoneRecognizerExceptionA2iA 3002 with the engine's text. It has no
// reference count of its own (AddRefCount and Release do nothing): every
// recognizer lives while the library is loaded and is given back, with its
// engines unloaded, when the library is unloaded (ReleaseAll).
#pragma once

#include <string>
#include <vector>

#include "tarn/A2iAEngine.h"
#include "tarn/platform/Com.h"

namespace Tarn {

class TARN_EXPORT ZoneRecognizerA2iA {
 public:
  // BaseException 5 when no memory is left.
  static ZoneRecognizerA2iA* Create();
  virtual ~ZoneRecognizerA2iA();

  HRESULT Recognize(std::vector<Image*> images, std::wstring tablePath, std::vector<std::wstring>& texts,
                    std::vector<double>& confidences, std::vector<XDocChars*>& characters);
  void AddRefCount() {}
  void Release() {}

  // Deletes every recognizer made by Create (the library's detach step).
  static void ReleaseAll();

 private:
  ZoneRecognizerA2iA() = default;
  ZoneRecognizerA2iA* m_next = nullptr;
  A2iACheckReaderEngine m_checkReader;
  A2iAFieldReaderEngine m_fieldReader;
};

}  // namespace Tarn
