// CallBack: the progress callback that long operations report their position
// and status to, and read a cancel request from. The setters report the
// current cancel request through their optional out flag.
#pragma once

#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT CallBack {
 public:
  CallBack() = default;
  CallBack(const CallBack&) = default;
  CallBack& operator=(const CallBack&) = default;
  virtual ~CallBack();

  virtual void SetCurrent(unsigned int position, bool* cancel);
  virtual void SetMaximum(unsigned int maximum);
  virtual void SetStatus(const std::wstring& status, bool* cancel);
  virtual void Increment(unsigned int step, bool* cancel);
  virtual bool GetCancel() { return m_cancel; }
  virtual unsigned int GetCurrent() { return m_current; }
  virtual unsigned int GetMaximum() { return m_maximum; }
  virtual const std::wstring& GetStatus() { return m_status; }

  // Asks the running operation to stop at its next report.
  void SetCancel(bool cancel) { m_cancel = cancel; }

 private:
  void ReportCancel(bool* cancel) const;

  bool m_cancel = false;
  unsigned int m_current = 0;
  unsigned int m_maximum = 0;
  std::wstring m_status;
};

}  // namespace Tarn
