// PDFWord (see PDFWord.h).
#include "tarn/PDFWord.h"

#include <new>

#include "tarn/Exceptions.h"

namespace Tarn {

// Words live on the heap and delete themselves once Release brings the count to zero.
PDFWord* PDFWord::Create() {
  PDFWord* word = new (std::nothrow) PDFWord;
  if (word == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  return word;
}

PDFWord::~PDFWord() = default;

int32_t PDFWord::AddRefCount() { return ++m_refCount; }

int32_t PDFWord::Release() {
  // Copied to a local because m_refCount is gone after the delete.
  const int32_t count = --m_refCount;
  if (count <= 0) delete this;
  return count;
}

}  // namespace Tarn
