// What the evaluator plug-ins share: bounded message formatting, the
// lookups of input fields and of the evaluator's class, the preparation of
// the result field, the ranking of candidates, the bounds that definition
// streams are read under, object creation and registration. Their string
// tables are ModuleStrings (tarn/ModuleStrings.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/FactoryEntries.h"
#include "tarn/ModuleStrings.h"
#include "tarn/XDocField.h"

namespace Tarn {

class ClassNode;
class ExtractionMethod;
class XDocument;

namespace detail {

// Formats with the system's format conventions into a buffer of `capacity`
// wide characters (terminator included): a longer text is cut.
std::wstring FormatBounded(size_t capacity, const wchar_t* format, ...);

// The document's result field of the locator, or null when the document
// has none.
XDocField* FindLocatorField(XDocument* document, const std::wstring& name);

// Empties the result field's sub-fields and sets its type.
void InitLocatorField(XDocField* field, int32_t fieldType);

// The evaluator's class: the project's class of its class id, or the root
// class when the id is 0; null without a project.
ClassNode* EvaluatorClass(ExtractionMethod& method);

// Best confidence first. The order among equal confidences is not defined.
template <class T>
void SortByConfidence(std::vector<T*>& items) {
  std::sort(items.begin(), items.end(),
            [](const T* a, const T* b) { return a->GetConfidence() > b->GetConfidence(); });
}

// The bytes a stream still holds from its read position, or -1 when the
// stream cannot tell.
int64_t RemainingBytes(std::istream* stream);

// True when `count` records of at least `minimumBytes` each may follow in
// the stream: the count is refused when the stream holds fewer bytes than
// the records need. A stream that cannot tell its size lets every count
// pass; its reads then fail at its end.
bool CountFits(std::istream* stream, uint64_t count, uint64_t minimumBytes);

// A newly made object (null when nothing could be allocated: BaseException
// 5) with the one reference its Create hands out.
template <class T>
T* Counted(T* object) {
  if (object == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  object->AddRefCount();
  return object;
}

// A plug-in's registration entries: its factory added to the host's
// platform, or removed by its name. They throw nothing.
template <class Factory>
void RegisterFactory() noexcept {
  AddFactoryEntry<Factory>(ExtractionMethodFactoryPlatform::GetFactoryPlatform());
}

template <class Factory>
void UnregisterFactory() noexcept {
  RemoveFactoryEntry<Factory>(ExtractionMethodFactoryPlatform::GetFactoryPlatform());
}

}  // namespace detail
}  // namespace Tarn
