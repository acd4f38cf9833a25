// The host's reference counting of Cache.
#include "tarn/Cache.h"

namespace Tarn {

Cache::~Cache() = default;

int32_t Cache::AddRefCount() { return ++m_refCount; }

int32_t Cache::Release() {
  const int32_t count = --m_refCount;
  if (count <= 0) delete this;
  return count;
}

}  // namespace Tarn
