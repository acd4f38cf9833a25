// XDocValidationItem: what validation reads and sets on a field or a table
// cell (position, text, error, formatted values, forced-valid state).
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

// Abstract interface through which validation code works on its subject without knowing the
// concrete class behind it. The interface stores nothing itself: position, text, error and
// formatting state live in whatever class implements it. Double and date values travel separately
// from the flags that tell whether they were formatted, so setting one does not by itself set the
// other here.
class TARN_EXPORT XDocValidationItem {
 public:
  virtual int32_t AddRefCount() = 0;
  virtual int32_t Release() = 0;
  virtual int32_t GetLeft() = 0;
  virtual int32_t GetTop() = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  virtual int32_t GetPageNr() = 0;
  virtual void SetLeft(int32_t) = 0;
  virtual void SetTop(int32_t) = 0;
  virtual void SetWidth(int32_t) = 0;
  virtual void SetHeight(int32_t) = 0;
  virtual void SetPageNr(int32_t) = 0;
  virtual const std::wstring& GetText() = 0;
  virtual void SetText(const std::wstring&) = 0;
  virtual const std::wstring& GetErrorDescription() = 0;
  virtual void SetErrorDescription(const std::wstring&) = 0;
  virtual void SetDoubleValue(double) = 0;
  virtual double GetDoubleValue() = 0;
  virtual void SetDoubleFormatted(bool) = 0;
  virtual bool GetDoubleFormatted() = 0;
  virtual void SetDateValue(double) = 0;
  virtual double GetDateValue() = 0;
  virtual void SetDateFormatted(bool) = 0;
  virtual bool GetDateFormatted() = 0;
  virtual void SetFormattingFailed(bool) = 0;
  virtual bool GetFormattingFailed() = 0;
  virtual void SetForcedValid(bool) = 0;
  virtual bool GetForcedValid() = 0;
  virtual void SetForcedValidDescription(const std::wstring&) = 0;
  virtual const std::wstring& GetForcedValidDescription() = 0;

 protected:
  // Protected and non-virtual: deleting through this interface does not compile, so a holder gives
  // up its reference with Release.
  ~XDocValidationItem() = default;
};

}  // namespace Tarn
