// Shared helpers of the evaluator plug-ins (see EvaluatorSupport.h).
#include "tarn/evaluators/EvaluatorSupport.h"

#include <cstdarg>
#include <istream>

#include "tarn/ClassNode.h"
#include "tarn/ExtractionMethod.h"
#include "tarn/Project.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Format.h"
#include "tarn/platform/Module.h"

namespace Tarn::detail {

void EvaluatorStrings::Attach(const void* anchor) {
  HMODULE module = tarn::platform::ModuleOfAddress(anchor);
  if (module == nullptr) module = const_cast<void*>(static_cast<const void*>(m_table));
  m_module = module;
  ResMgr::RegisterStringTable(module, m_table, m_count);
  if (m_manager == nullptr) m_manager = new ResMgr();
  m_manager->Init(module);
}

void EvaluatorStrings::Detach() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (size_t i = 0; i < m_keptCount; ++i) {
    delete *m_kept[i];
    *m_kept[i] = nullptr;
  }
  m_keptCount = 0;
  delete m_manager;
  m_manager = nullptr;
  if (m_module != nullptr) ResMgr::UnregisterStringTable(static_cast<HMODULE>(m_module));
  m_module = nullptr;
}

const ResMgr& EvaluatorStrings::Manager() {
  if (m_manager == nullptr) Attach(m_table);
  return *m_manager;
}

std::wstring EvaluatorStrings::Get(unsigned int id) { return Manager().GetString(id); }

const std::wstring& EvaluatorStrings::Keep(std::wstring*& slot, std::wstring text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (slot == nullptr) {
    slot = new std::wstring(std::move(text));
    if (m_keptCount < kMaxKept) m_kept[m_keptCount++] = &slot;
  }
  return *slot;
}

const std::wstring& EvaluatorStrings::Cached(std::wstring*& slot, unsigned int id) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (slot != nullptr) return *slot;
  }
  return Keep(slot, Get(id));
}

const std::wstring& EvaluatorStrings::Kept(std::wstring*& slot, const wchar_t* text) {
  return Keep(slot, text);
}

std::wstring FormatBounded(size_t capacity, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::wstring text = tarn::platform::VFormatW(format, arguments);
  va_end(arguments);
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
    stream->clear();
    stream->seekg(here);
    return -1;
  }
  return static_cast<int64_t>(end - here);
}

bool CountFits(std::istream* stream, uint64_t count, uint64_t minimumBytes) {
  const int64_t remaining = RemainingBytes(stream);
  if (remaining < 0) return true;
  return minimumBytes == 0 || count <= static_cast<uint64_t>(remaining) / minimumBytes;
}

}  // namespace Tarn::detail
