// The host's setters of the progress callback: they store what the operation
// reports and answer the current cancel request.
#include "tarn/CallBack.h"

namespace Tarn {

CallBack::~CallBack() = default;

void CallBack::ReportCancel(bool* cancel) const {
  if (cancel != nullptr) *cancel = m_cancel;
}

void CallBack::SetCurrent(unsigned int position, bool* cancel) {
  m_current = position;
  ReportCancel(cancel);
}

void CallBack::SetMaximum(unsigned int maximum) { m_maximum = maximum; }

void CallBack::SetStatus(const std::wstring& status, bool* cancel) {
  m_status = status;
  ReportCancel(cancel);
}

void CallBack::Increment(unsigned int step, bool* cancel) {
  m_current += step;
  ReportCancel(cancel);
}

}  // namespace Tarn
