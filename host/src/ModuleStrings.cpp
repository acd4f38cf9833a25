// A library's string table and kept texts (see tarn/ModuleStrings.h).
#include "tarn/ModuleStrings.h"

#include <utility>

#include "tarn/platform/Module.h"

namespace Tarn {

// The caller must hold m_mutex. A set m_manager marks the attached state, so repeated calls do
// nothing.
void ModuleStrings::AttachLocked() {
  if (m_manager != nullptr) return;
  HINSTANCE module = tarn::platform::ModuleOfAddress(this);
  // Outside any loaded module (which the loader never gives us) the table
  // itself is a handle no other table has.
  if (module == nullptr) module = const_cast<ResString*>(m_table);
  // The table is registered under the handle before the manager is initialised with that same
  // handle.
  ResMgr::RegisterStringTable(module, m_table, m_count);
  m_manager = new ResMgr();
  m_manager->Init(module, false);
  m_module = module;
}

void ModuleStrings::Attach() {
  std::lock_guard<std::mutex> lock(m_mutex);
  AttachLocked();
}

// Ends the life of every text handed out by Keep and of the manager, so references to them must no
// longer be in use. A later Attach or Manager call starts afresh.
void ModuleStrings::Detach() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_kept != nullptr) {
    // Setting each caller's slot to null lets Keep fill it again after a new attach.
    for (std::wstring** slot : *m_kept) {
      delete *slot;
      *slot = nullptr;
    }
    delete m_kept;
    m_kept = nullptr;
  }
  delete m_manager;
  m_manager = nullptr;
  if (m_module != nullptr) ResMgr::UnregisterStringTable(m_module);
  m_module = nullptr;
}

// Attaches on first use, so Get works without an earlier Attach. The lock covers only the
// attaching, not the caller's use of the reference.
const ResMgr& ModuleStrings::Manager() {
  std::lock_guard<std::mutex> lock(m_mutex);
  AttachLocked();
  return *m_manager;
}

// Unlike Manager this does not attach; it is null until something else has.
HINSTANCE ModuleStrings::Module() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_module;
}

std::wstring ModuleStrings::Get(unsigned int id) { return Manager().GetString(id); }

std::wstring ModuleStrings::Get(unsigned int id, const wchar_t* first, const wchar_t* second, const wchar_t* third) {
  return Manager().GetString(id, first, second, third);
}

// The first text stays: with a filled slot the new text is dropped. The slot's address is
// remembered for Detach, so the slot must stay in place and live until then.
std::wstring& ModuleStrings::Keep(std::wstring*& slot, std::wstring text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (slot == nullptr) {
    if (m_kept == nullptr) m_kept = new std::vector<std::wstring**>();
    m_kept->reserve(m_kept->size() + 1);  // so that the push below cannot throw
    slot = new std::wstring(std::move(text));
    m_kept->push_back(&slot);
  }
  return *slot;
}

const std::wstring& ModuleStrings::Cached(std::wstring*& slot, unsigned int id) {
  {
    // The lock is given up before Get, which takes the same non-recursive mutex through Manager.
    // Two threads may both load the text, but Keep retains only one.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (slot != nullptr) return *slot;
  }
  return Keep(slot, Get(id));
}

const std::wstring& ModuleStrings::Kept(std::wstring*& slot, const wchar_t* text) { return Keep(slot, text); }

// Gives an empty string to be filled later when the slot has no text yet.
std::wstring& ModuleStrings::Slot(std::wstring*& slot) { return Keep(slot, std::wstring()); }

void MethodTexts::Attach() {
  m_strings.Attach();
  // Called for their effect: they create the kept strings. In the kFilledByFirstMethod mode the
  // other two start out empty until Fill.
  Name();
  if (m_reading == kFilledByFirstMethod) {
    DisplayName();
    Description();
  }
}

void MethodTexts::Fill() {
  if (m_reading != kFilledByFirstMethod) return;
  std::wstring& displayName = m_strings.Slot(m_displayName);
  // Assigns into the existing string instead of replacing it, so references handed out earlier
  // show the text too.
  if (displayName.empty()) displayName = m_strings.Get(m_displayNameId);
  std::wstring& description = m_strings.Slot(m_description);
  if (description.empty()) description = m_strings.Get(m_descriptionId);
}

const std::wstring& MethodTexts::Name() { return m_strings.Kept(m_name, m_nameText); }
const std::wstring& MethodTexts::DisplayName() { return Text(m_displayName, m_displayNameId); }
const std::wstring& MethodTexts::Description() { return Text(m_description, m_descriptionId); }

const std::wstring& MethodTexts::Text(std::wstring*& slot, unsigned int id) {
  // Only kReadWhenAsked loads the text here; in other modes the caller gets the slot as it stands,
  // possibly empty.
  return m_reading == kReadWhenAsked ? m_strings.Cached(slot, id) : m_strings.Slot(slot);
}

}  // namespace Tarn
