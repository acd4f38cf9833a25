// PDFThreadMom (see PDFThreadMom.h).
#include "tarn/PDFThreadMom.h"

#include "tarn/Exceptions.h"
#include "tarn/PDFLibWrapper.h"
#include "tarn/platform/Threads.h"

namespace Tarn {

HANDLE PDFThreadMom::m_hEvent = nullptr;
int32_t PDFThreadMom::m_nCount = 0;
int32_t PDFThreadMom::m_refreshStep = 0;
int32_t PDFThreadMom::m_engineUsage = 0;

namespace {

// Runs `step` with the process-wide mutex held.
template <typename Step>
void Locked(Step&& step) {
  WaitForSingleObject(PDFLibWrapper::s_Mutex, INFINITE);
  step();
  ReleaseMutex(PDFLibWrapper::s_Mutex);
}

void CloseEvent() {
  Locked([] {
    if (PDFThreadMom::m_hEvent != nullptr) CloseHandle(PDFThreadMom::m_hEvent);
    PDFThreadMom::m_hEvent = nullptr;
  });
}

}  // namespace

void PDFThreadMom::StartGuardian() {
  if (m_refreshStep == 0) return;
  if (m_engineUsage < 1 && m_hEvent == nullptr) {
    // Unnamed: a guardian belongs to its own process.
    m_hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_hEvent != nullptr && _beginthread(GuardThreadProc, 0, nullptr) == static_cast<uintptr_t>(-1)) {
      CloseHandle(m_hEvent);
      m_hEvent = nullptr;
    }
  }
  ++m_nCount;
  if (m_nCount > m_refreshStep) {
    m_nCount = 0;
    if (m_hEvent != nullptr) SetEvent(m_hEvent);
  }
}

void PDFThreadMom::GuardThreadProc(void*) {
  OutputDebugStringW(L"*************************DummyGuardThread START\n");
  bool started = true;
  try {
    PDFLibWrapper::LoadDLLModules();
  } catch (const BaseException& failure) {
    // The guardian cannot hold an engine: it goes, and a later load at which
    // no engine is started may create a new one.
    OutputDebugStringW((L"DummyGuardThread: " + failure.GetErrorDescription() + L"\n").c_str());
    started = false;
  } catch (...) {
    started = false;
  }
  if (started) {
    HANDLE event = nullptr;
    Locked([&] { event = m_hEvent; });
    if (event != nullptr) WaitForSingleObject(event, INFINITE);
    OutputDebugStringW(L"*************************DummyGuardThread END\n");
  }
  CloseEvent();
  if (started) PDFLibWrapper::StopPDFLibEngine();
  _endthread();
}

void PDFThreadMom::KillGuardian() {
  Locked([] {
    if (m_hEvent != nullptr) SetEvent(m_hEvent);
  });
}

void PDFThreadMom::SetRefreshStep(int32_t step) {
  m_refreshStep = step;
  if (step == 0) KillGuardian();
}

}  // namespace Tarn
