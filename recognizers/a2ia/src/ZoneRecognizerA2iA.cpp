#include "tarn/ZoneRecognizerA2iA.h"

#include <new>

#include "tarn/ZoneRecognizerExceptionA2iA.h"

namespace Tarn {

ZoneRecognizerA2iA* ZoneRecognizerA2iA::Create() {
  ZoneRecognizerA2iA* recognizer = new (std::nothrow) ZoneRecognizerA2iA();
  if (recognizer == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  return recognizer;
}

ZoneRecognizerA2iA::~ZoneRecognizerA2iA() {
  std::wstring ignored;
  m_checkReader.Deactivate(ignored);
  m_fieldReader.Deactivate(ignored);
}

HRESULT ZoneRecognizerA2iA::Recognize(std::vector<Image*> images, std::wstring tablePath,
                                      std::vector<std::wstring>& texts, std::vector<double>& confidences,
                                      std::vector<XDocChars*>& characters) {
  std::wstring error;
  if (!m_fieldReader.Recognize(images, tablePath, texts, confidences, characters, error)) {
    std::wstring ignored;
    m_fieldReader.Deactivate(ignored);
    throw ZoneRecognizerExceptionA2iA(ZoneRecognizerExceptionA2iA::kRecognizeFailed, error);
  }
  return S_OK;
}

}  // namespace Tarn
