// The host's members of XDocFieldStateLog and XDocFieldStateLogs, and the
// reading of a state log from its "StateLog" element (the log has no XML
// callback of its own; its owner reads it).
#include "tarn/XDocFieldStateLog.h"

#include <new>

#include "internal/RefCount.h"
#include "internal/XDocParts.h"
#include "internal/XDocXml.h"

namespace Tarn {

// Creates, reads and duplicates the reference-counted state logs of fields and the lists that hold
// them. ReadStateLog and CopyStateLogs work alike: a holder keeps a new log while its values are
// set, AppendItem puts it into the list, and the holder then gives back its own reference. A
// failure half-way thus leaves no log behind.
XDocFieldStateLog* XDocFieldStateLog::Create() {
  XDocFieldStateLog* log = new (std::nothrow) XDocFieldStateLog();
  if (!log) throw BaseException(ErrorId::kOutOfMemory);
  log->AddRefCount();
  return log;
}

void XDocFieldStateLog::AddRefCount() { detail::AddRef(m_refCount); }

void XDocFieldStateLog::Release() {
  if (detail::DropRef(m_refCount) <= 0) delete this;
}

// Resets only the confidence and the three flags; name, info text and error description stay as
// they were.
void XDocFieldStateLog::Clear() {
  m_confidence = 0.0;
  m_valid = false;
  m_extractionConfident = false;
  m_forcedValid = false;
}

XDocFieldStateLogs* XDocFieldStateLogs::Create() {
  XDocFieldStateLogs* logs = new (std::nothrow) XDocFieldStateLogs();
  if (!logs) throw BaseException(ErrorId::kOutOfMemory);
  logs->AddRefCount();
  return logs;
}

XDocFieldStateLogs::~XDocFieldStateLogs() { Clear(); }

namespace detail {

void ReadStateLog(const unsigned char** attributes, XDocFieldStateLogs* logs) {
  Attributes a(attributes);
  Held<XDocFieldStateLog> log(XDocFieldStateLog::Create());
  // Missing attributes give a confidence of 0.0 and false flags, the same state that Clear sets.
  log->SetName(a.Text("Name"));
  log->SetInfoText(a.Text("InfoText"));
  log->SetErrorDescription(a.Text("ErrorDescription"));
  log->SetConfidence(a.Double("Confidence", 0.0));
  log->SetValid(a.Bool("Valid", false));
  log->SetExtractionConfident(a.Bool("ExtractionConfident", false));
  log->SetForcedValid(a.Bool("ForcedValid", false));
  logs->AppendItem(log.object);
}

// Appends to the target without emptying it, so the result equals the source only for an empty
// target, such as the newly created lists the callers pass. Source and target must differ: the
// count is read again on each pass and would grow with the list.
void CopyStateLogs(const XDocFieldStateLogs& source, XDocFieldStateLogs& target) {
  for (unsigned int i = 0; i < source.GetCount(); ++i) {
    const XDocFieldStateLog* from = source.GetItem(int32_t(i));
    Held<XDocFieldStateLog> log(XDocFieldStateLog::Create());
    log->SetConfidence(from->GetConfidence());
    log->SetInfoText(from->GetInfoText());
    log->SetName(from->GetName());
    log->SetErrorDescription(from->GetErrorDescription());
    log->SetValid(from->GetValid());
    log->SetExtractionConfident(from->GetExtractionConfident());
    log->SetForcedValid(from->GetForcedValid());
    target.AppendItem(log.object);
  }
}

}  // namespace detail
}  // namespace Tarn
