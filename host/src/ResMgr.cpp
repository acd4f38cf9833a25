// The host's resource manager: string tables registered per module, and the
// insertion of texts into a message without reading them as formats.
#include "tarn/ResMgr.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace Tarn {
namespace {

constexpr wchar_t kDefaultLanguage[] = L"en";

struct Table {
  const ResString* strings;
  size_t count;
};

// Process-wide, created on first use so that components may register their
// tables from their own static initialisers.
struct Registry {
  std::mutex mutex;
  std::map<HINSTANCE, Table> tables;
};

Registry& GetRegistry() {
  static Registry* registry = new Registry();  // lives until the process ends
  return *registry;
}

// Replaces the "%s" markers in order, "%1".."%3" by position and "%%" by a
// percent sign; every other character is kept as it is.
std::wstring Insert(const std::wstring& message, const wchar_t* const texts[3]) {
  std::wstring result;
  size_t next = 0;
  for (size_t i = 0; i < message.size(); ++i) {
    const wchar_t c = message[i];
    const wchar_t marker = i + 1 < message.size() ? message[i + 1] : L'\0';
    if (c != L'%' || marker == L'\0') {
      result += c;
      continue;
    }
    const wchar_t* text = nullptr;
    if (marker == L's' || marker == L'S') {
      text = next < 3 ? texts[next] : nullptr;
      ++next;
    } else if (marker >= L'1' && marker <= L'3') {
      text = texts[marker - L'1'];
    } else if (marker == L'%') {
      result += L'%';
      ++i;
      continue;
    } else {
      result += c;
      continue;
    }
    if (text != nullptr) result += text;
    ++i;
  }
  return result;
}

}  // namespace

ResMgr::ResMgr() {
  std::fill(std::begin(m_language), std::end(m_language), L'\0');
  std::copy(std::begin(kDefaultLanguage), std::end(kDefaultLanguage), m_language);
}

ResMgr::~ResMgr() = default;

void ResMgr::Init(HINSTANCE module, bool separateResources) {
  m_module = module;
  m_separateResources = separateResources ? 1 : 0;
}

void ResMgr::Init(HINSTANCE module) { Init(module, false); }

std::wstring ResMgr::GetString(unsigned int id) const {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto found = registry.tables.find(m_module);
  if (found == registry.tables.end()) return std::wstring();
  const Table& table = found->second;
  for (size_t i = 0; i < table.count; ++i)
    if (table.strings[i].id == id && table.strings[i].text != nullptr) return table.strings[i].text;
  return std::wstring();
}

std::wstring ResMgr::GetString(unsigned int id, const wchar_t* first, const wchar_t* second,
                               const wchar_t* third) const {
  const wchar_t* const texts[3] = {first, second, third};
  return Insert(GetString(id), texts);
}

void ResMgr::RegisterStringTable(HINSTANCE module, const ResString* strings, size_t count) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.tables[module] = Table{strings, strings != nullptr ? count : 0};
}

void ResMgr::UnregisterStringTable(HINSTANCE module) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.tables.erase(module);
}

}  // namespace Tarn
