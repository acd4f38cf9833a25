// XDocFieldStateLog: one entry of a field's state history (confidence,
// texts, validity flags), and XDocFieldStateLogs, the collection of them.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Collection.h"
#include "tarn/platform/Export.h"

namespace Tarn {

// The constructor and destructor are protected, so other code cannot put an entry on the stack or
// delete it; it has to go through Create and the reference count.
class TARN_EXPORT XDocFieldStateLog {
 public:
  static XDocFieldStateLog* Create();
  void AddRefCount();
  void Release();
  // Back to the new state: confidence 0.0, not valid, not confident, not forced.
  void Clear();

  XDocFieldStateLog(const XDocFieldStateLog&) = default;
  XDocFieldStateLog& operator=(const XDocFieldStateLog&) = default;

  // The setter stores the number as given, with no range check.
  double GetConfidence() const { return m_confidence; }
  void SetConfidence(double v) { m_confidence = v; }
  // Returns a copy, while GetName and GetErrorDescription return references that show later
  // changes and end with the object.
  std::wstring GetInfoText() const { return m_infoText; }
  void SetInfoText(const std::wstring& v) { m_infoText = v; }
  const std::wstring& GetName() const { return m_name; }
  void SetName(const std::wstring& v) { m_name = v; }
  const std::wstring& GetErrorDescription() const { return m_errorDescription; }
  void SetErrorDescription(const std::wstring& v) { m_errorDescription = v; }
  // The three flags are stored independently: setting one leaves the other two as they were.
  bool GetValid() const { return m_valid; }
  void SetValid(bool v) { m_valid = v; }
  bool GetExtractionConfident() const { return m_extractionConfident; }
  void SetExtractionConfident(bool v) { m_extractionConfident = v; }
  bool GetForcedValid() const { return m_forcedValid; }
  void SetForcedValid(bool v) { m_forcedValid = v; }

 protected:
  XDocFieldStateLog() { Clear(); }
  ~XDocFieldStateLog() { Clear(); }

 private:
  int32_t m_refCount = 0;
  double m_confidence = 0.0;
  std::wstring m_infoText;
  std::wstring m_name;
  std::wstring m_errorDescription;
  bool m_valid = false;
  bool m_extractionConfident = false;
  bool m_forcedValid = false;
};

// Adds only Create and a destructor of its own; storage and access to the entries come from
// Collection.
class TARN_EXPORT XDocFieldStateLogs : public Collection<XDocFieldStateLog> {
 public:
  static XDocFieldStateLogs* Create();

 protected:
  XDocFieldStateLogs() = default;
  ~XDocFieldStateLogs() override;
};

}  // namespace Tarn
