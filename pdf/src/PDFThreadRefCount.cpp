// PDFThreadRefCount (see PDFThreadRefCount.h): the count is stored in the
// slot as a pointer-sized integer.
#include "tarn/PDFThreadRefCount.h"

#include <cstdint>

#include "tarn/platform/Threads.h"

namespace Tarn {

// Keeps a separate count for each thread in one shared TLS slot, so counting needs no lock;
// InitGlobalTlsIndex must run before a thread stores or reads its count.
uint32_t PDFThreadRefCount::m_TlsIndex = TLS_OUT_OF_INDEXES;

namespace {

void Store(int value) {
  TlsSetValue(PDFThreadRefCount::m_TlsIndex, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}

}  // namespace

void PDFThreadRefCount::InitGlobalTlsIndex() { m_TlsIndex = TlsAlloc(); }

void PDFThreadRefCount::DeinitGlobalTlsIndex() {
  if (m_TlsIndex != TLS_OUT_OF_INDEXES) TlsFree(m_TlsIndex);
  // Marks the slot as gone, so a repeated call skips TlsFree.
  m_TlsIndex = TLS_OUT_OF_INDEXES;
}

void PDFThreadRefCount::InitThreadRefCounter() { Store(0); }

int PDFThreadRefCount::GetCount() {
  // A thread that has stored nothing yet reads null, hence 0.
  return static_cast<int>(reinterpret_cast<intptr_t>(TlsGetValue(m_TlsIndex)));
}

int PDFThreadRefCount::IncrementCount() {
  const int count = GetCount() + 1;
  Store(count);
  return count;
}

int PDFThreadRefCount::DecrementCount() {
  const int count = GetCount() - 1;
  Store(count);
  return count;
}

}  // namespace Tarn
