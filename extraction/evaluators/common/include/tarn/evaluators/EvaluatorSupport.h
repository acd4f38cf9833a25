// What the evaluator plug-ins share: their string tables and resource
// managers, bounded message formatting, the lookups of input fields and of
// the evaluator's class, the preparation of the result field, the ranking
// of candidates, the bounds that definition streams are read under, object
// creation and registration.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/FactoryEntries.h"
#include "tarn/ResMgr.h"
#include "tarn/XDocField.h"

namespace Tarn {

class ClassNode;
class ExtractionMethod;
class XDocument;

namespace detail {

// A plug-in's string table and the resource manager bound to it. Attach
// registers the table under the module that holds `anchor` (an address in
// the plug-in) and binds the manager; it runs when the plug-in is loaded.
// The manager and the kept texts (Cached, Kept) live until Detach, which
// runs when the plug-in is unloaded, after its factories are removed: so a
// host unloading the plug-in at exit still finds the names it removes the
// factories by, and an unloaded plug-in leaves nothing behind.
class EvaluatorStrings {
 public:
  constexpr EvaluatorStrings(const ResString* table, size_t count) : m_table(table), m_count(count) {}
  void Attach(const void* anchor);
  void Detach();
  const ResMgr& Manager();
  std::wstring Get(unsigned int id);
  // The text of the id, read once and then kept for every caller.
  const std::wstring& Cached(std::wstring*& slot, unsigned int id);
  // A fixed text, kept as a string for every caller.
  const std::wstring& Kept(std::wstring*& slot, const wchar_t* text);

 private:
  const std::wstring& Keep(std::wstring*& slot, std::wstring text);

  static constexpr size_t kMaxKept = 8;
  std::mutex m_mutex;  // the kept texts are made on first use, from any thread
  const ResString* m_table;
  size_t m_count;
  void* m_module = nullptr;
  ResMgr* m_manager = nullptr;
  std::wstring** m_kept[kMaxKept] = {};
  size_t m_keptCount = 0;
};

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
