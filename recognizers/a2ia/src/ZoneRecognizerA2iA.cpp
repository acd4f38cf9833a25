/*
 * Makes zone recognizers, keeps them in a mutex-guarded linked list so that those still alive can
 * be deleted together, and runs recognitions through the field reader. A failed recognition
 * unloads the field reader and becomes an exception.
 */
#include "tarn/ZoneRecognizerA2iA.h"

#include <mutex>
#include <new>

#include "tarn/ZoneRecognizerExceptionA2iA.h"

namespace Tarn {
namespace {
// Every recognizer made, newest first.
constinit std::mutex g_madeMutex;
constinit ZoneRecognizerA2iA* g_made = nullptr;
}  // namespace

ZoneRecognizerA2iA* ZoneRecognizerA2iA::Create() {
  ZoneRecognizerA2iA* recognizer = new (std::nothrow) ZoneRecognizerA2iA();
  if (recognizer == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  std::lock_guard<std::mutex> lock(g_madeMutex);
  recognizer->m_next = g_made;
  g_made = recognizer;
  return recognizer;
}

void ZoneRecognizerA2iA::ReleaseAll() {
  // The list is detached under the lock but deleted outside it, because each destructor locks the
  // same non-recursive mutex.
  ZoneRecognizerA2iA* made = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_madeMutex);
    made = g_made;
    g_made = nullptr;
  }
  while (made != nullptr) {
    // Read before the delete, which frees the object holding the link.
    ZoneRecognizerA2iA* next = made->m_next;
    delete made;
    made = next;
  }
}

ZoneRecognizerA2iA::~ZoneRecognizerA2iA() {
  {
    // A recognizer deleted by its owner leaves the list.
    std::lock_guard<std::mutex> lock(g_madeMutex);
    // Walks the links rather than the objects, so removing the head needs no special case.
    for (ZoneRecognizerA2iA** at = &g_made; *at != nullptr; at = &(*at)->m_next) {
      if (*at == this) {
        *at = m_next;
        break;
      }
    }
  }
  std::wstring ignored;
  m_checkReader.Deactivate(ignored);
  m_fieldReader.Deactivate(ignored);
}

HRESULT ZoneRecognizerA2iA::Recognize(std::vector<Image*> images, std::wstring tablePath,
                                      std::vector<std::wstring>& texts, std::vector<double>& confidences,
                                      std::vector<XDocChars*>& characters) {
  std::wstring error;
  if (!m_fieldReader.Recognize(images, tablePath, texts, confidences, characters, error)) {
    // A separate string keeps the unload from overwriting the error that the exception must carry.
    std::wstring ignored;
    m_fieldReader.Deactivate(ignored);
    throw ZoneRecognizerExceptionA2iA(ZoneRecognizerExceptionA2iA::kRecognizeFailed, error);
  }
  return S_OK;
}

}  // namespace Tarn
