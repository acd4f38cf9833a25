// XDocBox: creation and reference counting; the accessors are inline.
#include "tarn/XDocBox.h"

#include "internal/ReleaseBody.h"

namespace Tarn {

XDocBox* XDocBox::Create() { TARN_CREATE_BODY(XDocBox); }
int32_t XDocBox::AddRefCount() { return detail::AddRef(refCount_); }
int32_t XDocBox::Release() { TARN_RELEASE_BODY(); }

int32_t XDocBox::GetWordID(unsigned int index) const {
  if (index >= m_wordIds.size())
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, int32_t(index), int32_t(m_wordIds.size()) - 1);
  return m_wordIds[index];
}

}  // namespace Tarn
