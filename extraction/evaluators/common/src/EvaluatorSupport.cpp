// Shared helpers of the evaluator plug-ins (see EvaluatorSupport.h).
#include "tarn/evaluators/EvaluatorSupport.h"

#include <cstdarg>
#include <istream>

#include "tarn/ClassNode.h"
#include "tarn/ExtractionMethod.h"
#include "tarn/Project.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Format.h"

namespace Tarn::detail {

std::wstring FormatBounded(size_t capacity, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::wstring text = tarn::platform::VFormatW(format, arguments);
  va_end(arguments);
  // The capacity includes room for a terminating zero, so at most capacity - 1 characters are
  // kept: with 4, "12345" becomes "123". Zero is answered first, because capacity - 1 would wrap
  // round to the largest size_t.
  if (capacity == 0) return std::wstring();
  if (text.size() > capacity - 1) text.resize(capacity - 1);
  return text;
}

XDocField* FindLocatorField(XDocument* document, const std::wstring& name) {
  if (document == nullptr || !document->LocatorExists(name)) return nullptr;
  return document->GetLocatorByName(name);
}

void InitLocatorField(XDocField* field, int32_t fieldType) {
  field->ClearSubFields();
  field->SetFieldType(static_cast<eExtractionFieldType>(fieldType));
}

ClassNode* EvaluatorClass(ExtractionMethod& method) {
  Project* project = method.GetProject();
  if (project == nullptr) return nullptr;
  // Class id 0 stands for the project's root class.
  return method.GetClassId() == 0 ? project->GetRootClass() : project->GetClassByID(method.GetClassId());
}

int64_t RemainingBytes(std::istream* stream) {
  if (stream == nullptr || !*stream) return -1;
  const std::streampos here = stream->tellg();
  if (here == std::streampos(-1)) return -1;
  stream->seekg(0, std::ios::end);
  const std::streampos end = stream->tellg();
  stream->seekg(here);
  if (end == std::streampos(-1) || !*stream) {
    // seekg does nothing on a stream whose fail bit is set, so the state is cleared before the
    // read position is restored.
    stream->clear();
    stream->seekg(here);
    return -1;
  }
  return static_cast<int64_t>(end - here);
}

// A stream that cannot be measured is not refused here. Dividing avoids the overflow that count *
// minimumBytes could cause: with 10 bytes left and 4 per entry, 2 entries fit and 3 do not.
bool CountFits(std::istream* stream, uint64_t count, uint64_t minimumBytes) {
  const int64_t remaining = RemainingBytes(stream);
  if (remaining < 0) return true;
  return minimumBytes == 0 || count <= static_cast<uint64_t>(remaining) / minimumBytes;
}

}  // namespace Tarn::detail
