// PDFThreadRefCount: each thread's count of the documents that hold the PDF
// engine on it, kept in a thread-local slot (0 on a thread that has not
// counted). The count has no lower bound.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT PDFThreadRefCount {
 public:
  static void InitGlobalTlsIndex();
  static void DeinitGlobalTlsIndex();
  static void InitThreadRefCounter();
  static int IncrementCount();
  static int DecrementCount();
  static int GetCount();

  static uint32_t m_TlsIndex;  // 4294967295 until allocated
};

}  // namespace Tarn
