// The class factories and the registration scripts of an in-process COM
// server, made from its table (see ComServer.h).
#include "tarn/platform/ComServer.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "tarn/platform/LibraryModule.h"
#include "tarn/platform/Registry.h"

namespace tarn::com {

namespace {

using platform::RegistryScript;

// The class id of the standard dispatch marshaller (PSOAInterface), which
// marshals every dual interface of a type library.
constexpr const wchar_t* kDispatchMarshaller = L"{00020424-0000-0000-C000-000000000046}";

RegistryScript AppIdScript(const ServerTable& t, std::vector<std::wstring>& texts) {
  texts.clear();
  texts.reserve(2);
  texts.push_back(std::wstring(L"AppID\\") + t.app_id);
  texts.push_back(std::wstring(L"AppID\\") + t.app_name + L".DLL");
  return RegistryScript{HKEY_CLASSES_ROOT,
                        {{L"AppID", nullptr, {}, true},
                         {texts[0].c_str(), t.app_name, {}, t.app_id_kept},
                         {texts[1].c_str(), nullptr, {{L"AppID", t.app_id}}}}};
}

// The class's key below HKEY_CLASSES_ROOT.
std::wstring ClassKey(const ServerClass& c) {
  return L"CLSID\\" + (c.clsid_key != nullptr ? std::wstring(c.clsid_key) : GuidText(*c.clsid));
}

// The script of one class; its texts live in `texts` while the script is used.
RegistryScript ClassScript(const ServerTable& t, const ServerClass& c, std::vector<std::wstring>& texts) {
  constexpr size_t kClassTexts = 11;
  texts.clear();
  texts.reserve(kClassTexts);
  texts.push_back(GuidText(*c.clsid));                                          // 0
  texts.push_back(std::wstring(c.coclass) + L" Class");                         // 1
  const std::wstring key = ClassKey(c);
  texts.push_back(std::wstring(c.progid) + L"\\CLSID");                          // 2
  texts.push_back(std::wstring(c.independent) + L"\\CLSID");                     // 3
  texts.push_back(std::wstring(c.independent) + L"\\CurVer");                    // 4
  texts.push_back(key);                                                         // 5
  texts.push_back(key + L"\\ProgID");                                            // 6
  texts.push_back(key + L"\\VersionIndependentProgID");                          // 7
  texts.push_back(key + L"\\Programmable");                                      // 8
  texts.push_back(key + L"\\InprocServer32");                                    // 9
  texts.push_back(key + L"\\TypeLib");                                           // 10
  const wchar_t* clsid = texts[0].c_str();
  const wchar_t* description = texts[1].c_str();
  return RegistryScript{HKEY_CLASSES_ROOT,
                        {{c.progid, description, {}},
                         {texts[2].c_str(), clsid, {}},
                         {c.independent, description, {}},
                         {texts[3].c_str(), clsid, {}},
                         {texts[4].c_str(), c.progid, {}},
                         {L"CLSID", nullptr, {}, true},
                         {texts[5].c_str(), description, {{L"AppID", t.app_id}}},
                         {texts[6].c_str(), c.progid, {}},
                         {texts[7].c_str(), c.independent, {}},
                         {texts[8].c_str(), nullptr, {}},
                         {texts[9].c_str(), L"%MODULE%", {{L"ThreadingModel", L"Apartment"}}},
                         {texts[10].c_str(), t.lib_id, {}}}};
}

// The type library's keys: the library with its folder, then the dual
// interfaces.
RegistryScript TypeLibScript(const ServerTable& t, std::vector<std::wstring>& texts) {
  constexpr size_t kLibraryTexts = 5;
  constexpr size_t kTextsPerInterface = 3;
  texts.clear();
  // Reserved whole, so that the pointers the script keeps stay valid.
  texts.reserve(kLibraryTexts + kTextsPerInterface * t.interfaces.size());
  const std::wstring lib = std::wstring(L"TypeLib\\") + t.lib_id;
  const std::wstring version = lib + L"\\" + t.lib_version;
  texts.push_back(lib);                                                 // 0
  texts.push_back(version);                                             // 1
  texts.push_back(version + L"\\" + t.lib_locale + L"\\win64");         // 2
  texts.push_back(version + L"\\FLAGS");                                // 3
  texts.push_back(version + L"\\HELPDIR");                              // 4
  RegistryScript script{HKEY_CLASSES_ROOT,
                        {{L"TypeLib", nullptr, {}, true},
                         {texts[0].c_str(), nullptr, {}},
                         {texts[1].c_str(), t.lib_name, {}},
                         {texts[2].c_str(), L"%MODULE%", {}},
                         {texts[3].c_str(), L"0", {}},
                         {texts[4].c_str(), L"", {}},
                         {L"Interface", nullptr, {}, true}}};
  for (const ServerInterface& i : t.interfaces) {
    const std::wstring key = std::wstring(L"Interface\\") + i.iid_text;
    texts.push_back(key);
    texts.push_back(key + L"\\ProxyStubClsid32");
    texts.push_back(key + L"\\TypeLib");
    const size_t at = texts.size() - kTextsPerInterface;
    script.keys.push_back({texts[at].c_str(), i.name, {}});
    script.keys.push_back({texts[at + 1].c_str(), kDispatchMarshaller, {}});
    script.keys.push_back({texts[at + 2].c_str(), t.lib_id, {{L"Version", t.lib_version}}});
  }
  return script;
}

// What an earlier registration left below a class's keys goes as the table
// says, before the class is written.
HRESULT ClearEarlierClass(const ServerTable& t, const ServerClass& c, std::vector<std::wstring>& texts) {
  switch (t.earlier_class_keys) {
    case EarlierClassKeys::kKept:
      return S_OK;
    case EarlierClassKeys::kRemoved:
      return platform::UnregisterScript(ClassScript(t, c, texts));
    case EarlierClassKeys::kClassTreeRemoved:
      // A key that is not there is no failure.
      RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey(c).c_str());
      return S_OK;
  }
  return E_UNEXPECTED;
}

// Runs `work` with the thread locale set to the system default, puts the
// caller's locale back afterwards, and answers every exception as a code:
// no exception leaves an exported entry point.
template <typename Work>
HRESULT InSystemLocale(Work&& work) noexcept {
  const LCID saved = GetThreadLocale();
  SetThreadLocale(LOCALE_SYSTEM_DEFAULT);
  HRESULT result;
  try {
    result = work();
  } catch (const std::bad_alloc&) {
    result = E_OUTOFMEMORY;
  } catch (...) {
    result = E_FAIL;
  }
  SetThreadLocale(saved);
  return result;
}

}  // namespace

ServerFactories::ServerFactories(const ServerTable& table, ComModule& module) : table_(table) {
  const size_t count = std::min(table.classes.size(), kMaxServerClasses);
  for (size_t i = 0; i < count; ++i) factories_[i].emplace(module, table.classes[i].create);
}

HRESULT ServerFactories::Get(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (size_t i = 0; i < table_.classes.size() && factories_[i].has_value(); ++i)
    if (IsEqualCLSID(clsid, *table_.classes[i].clsid)) return factories_[i]->QueryInterface(iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT RegisterServer(const ServerTable& table, const void* module_address) noexcept {
  return InSystemLocale([&] {
    std::vector<std::wstring> texts;
    HRESULT result = platform::RegisterScript(AppIdScript(table, texts), module_address);
    if (FAILED(result)) return result;
    for (const ServerClass& c : table.classes) {
      result = ClearEarlierClass(table, c, texts);
      if (FAILED(result)) return result;
      result = platform::RegisterScript(ClassScript(table, c, texts), module_address);
      if (FAILED(result)) return result;
    }
    return platform::RegisterScript(TypeLibScript(table, texts), module_address);
  });
}

HRESULT UnregisterServer(const ServerTable& table) noexcept {
  return InSystemLocale([&] {
    std::vector<std::wstring> texts;
    for (const ServerClass& c : table.classes) {
      const HRESULT result = platform::UnregisterScript(ClassScript(table, c, texts));
      if (FAILED(result)) return result;
    }
    const HRESULT result = platform::UnregisterScript(TypeLibScript(table, texts));
    if (FAILED(result)) return result;
    return platform::UnregisterScript(AppIdScript(table, texts));
  });
}

BOOL ServerDllMain(const ServerTable& table, DWORD reason) noexcept {
  try {
    if (reason == DLL_PROCESS_ATTACH && table.attach != nullptr) table.attach();
    if (reason == DLL_PROCESS_DETACH && table.detach != nullptr) table.detach();
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

}  // namespace tarn::com
