// PDFThreadMom: the optional guardian thread, which keeps a PDF engine of its
// own so that the library is not shut down between documents, and is
// replaced after a set number of loads.
//
// Every counted load (LoadDLLModules, with PDFLibWrapper::s_Mutex held) adds
// one to m_nCount; when the count passes m_refreshStep it returns to 0 and
// the guardian's event is set, so the guardian stops its engine and ends. A
// guardian is created by a counted load at which no thread of the process has
// a started engine. A refresh step of 0 switches the guardian off.
//
// m_hEvent (an unnamed, automatic-reset event) is read, set, closed and
// nulled only with s_Mutex held, by the guardian as by SetRefreshStep and
// KillGuardian.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

namespace Tarn {

class TARN_EXPORT PDFThreadMom {
 public:
  static void StartGuardian();  // the caller holds s_Mutex
  static void GuardThreadProc(void* argument);
  static void KillGuardian();
  static void SetRefreshStep(int32_t step);
  static void IncrementEngineUsage() { ++m_engineUsage; }
  static void DecrementEngineUsage() { --m_engineUsage; }

  static HANDLE m_hEvent;
  static int32_t m_nCount;
  static int32_t m_refreshStep;
  static int32_t m_engineUsage;
};

}  // namespace Tarn
