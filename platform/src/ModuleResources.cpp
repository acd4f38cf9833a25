// Resource tables of loaded modules; see ModuleResources.h.
#include "tarn/platform/ModuleResources.h"

#include <cwchar>
#include <cwctype>
#include <dlfcn.h>

#include "tarn/platform/Errors.h"

namespace {

// Finds resources in a table that a shared library exports under a fixed symbol name.
// FindResourceW scans that table and returns a pointer to the matching entry as the handle, from
// which LoadResource and SizeofResource read. Nothing is copied, so a handle is good only while
// its module stays loaded.
const ModuleResourceTable* TableOf(HMODULE module) {
  if (module == nullptr) return nullptr;
  return static_cast<const ModuleResourceTable*>(dlsym(module, "TarnModuleResources"));
}

// "#105" is the number 105; any other text is no number.
bool NumberOf(LPCWSTR name, uint32_t& id) {
  if (name == nullptr || name[0] != L'#' || name[1] == L'\0') return false;
  uint64_t value = 0;
  for (const wchar_t* p = name + 1; *p != L'\0'; ++p) {
    // Testing value before each multiplication keeps a long run of digits from overflowing.
    // "#65536" gets through the loop and is refused by the check after it.
    if (*p < L'0' || *p > L'9' || value > 0xFFFF) return false;
    value = value * 10 + static_cast<uint64_t>(*p - L'0');
  }
  if (value > 0xFFFF) return false;
  id = static_cast<uint32_t>(value);
  return true;
}

bool SameType(const wchar_t* a, LPCWSTR b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a != L'\0' && *b != L'\0'; ++a, ++b)
    if (std::towupper(*a) != std::towupper(*b)) return false;
  // Equal only if both ended together, so "ICON" does not match "ICONS".
  return *a == *b;
}

}  // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  const ModuleResourceTable* table = TableOf(module);
  uint32_t id = 0;
  if (table == nullptr || !NumberOf(name, id)) {
    SetLastError(table == nullptr ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Decides which error is reported when no entry matches.
  bool typeSeen = false;
  for (uint32_t i = 0; i < table->count; ++i) {
    const ModuleResource& r = table->entries[i];
    if (!SameType(r.type, type)) continue;
    typeSeen = true;
    if (r.id == id) return &r;
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource == nullptr ? nullptr : resource->data; }

LPVOID LockResource(HGLOBAL data) { return const_cast<void*>(data); }

DWORD SizeofResource(HMODULE, HRSRC resource) { return resource == nullptr ? 0 : resource->size; }
