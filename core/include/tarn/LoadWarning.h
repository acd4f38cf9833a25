// LoadWarning: a warning collected while a project or a definition loads
// (for example a locator whose plug-in is not registered). Reference
// counted; Create returns one reference.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/ExtractionTypes.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT LoadWarning {
 public:
  static LoadWarning* Create();

  LoadWarning(const LoadWarning& other) = default;
  LoadWarning& operator=(const LoadWarning& other) = default;

  std::wstring GetHeader() { return header_; }
  void SetHeader(std::wstring header) { header_ = header; }
  std::wstring GetHints() { return hints_; }
  void SetHints(std::wstring hints) { hints_ = hints; }
  std::wstring GetWarningMessage() { return message_; }
  void SetWarningMessage(std::wstring message) { message_ = message; }
  eWarningType GetType() { return type_; }
  void SetType(eWarningType type) { type_ = type; }

 protected:
  LoadWarning() = default;
  virtual ~LoadWarning();

 public:
  virtual int32_t AddRefCount();
  virtual int32_t Release();

 private:
  std::wstring header_;
  std::wstring hints_;
  std::wstring message_;
  eWarningType type_ = WT_Warning;
  int32_t refCount_ = 0;
};

}  // namespace Tarn
