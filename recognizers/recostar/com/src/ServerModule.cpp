// The in-process server of CvnRecoStar2: its entry points, class factories
// and registration scripts (the application id, script 101, and one script
// per class, 103, 104, 106 and 107; the type library's keys last).
#include "tarn/CvnRecoStarServer.h"

#include "ComSupport.h"
#include "internal/Resources.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/RecogProfileFactoriesRecoStar.h"
#include "tarn/ZoneRecogProfileRecoStar.h"
#include "tarn/platform/Registry.h"

namespace Tarn::recostar_com {

tarn::com::ComModule& Module() {
  // Constant-initialised: usable from the first construction to the last
  // release, whatever order the library's objects are set up in.
  static constinit tarn::com::ComModule module;
  return module;
}

namespace {

using tarn::platform::RegistryScript;
using tarn::platform::RegistryScriptKey;

struct ClassEntry {
  const CLSID* clsid;
  const wchar_t* clsid_text;
  const wchar_t* name;            // the coclass
  const wchar_t* progid;          // versioned, at most 39 characters
  const wchar_t* independent;     // version-independent
  tarn::com::ClassFactory::Creator create;
};

constexpr const wchar_t* kAppId = L"{09ACDF03-5F7E-4ECB-9B74-894964CB92BF}";
constexpr const wchar_t* kLibId = L"{4DBE7A4C-5637-40EF-ACBD-FAB629687539}";

// The object map, in this order.
const ClassEntry kClasses[] = {
    {&CLSID_CvnPageRecognizerRecoStar, L"{386FB631-AB6D-4C92-86E8-69B14550DA68}", L"CvnPageRecognizerRecoStar",
     L"CvnRecoStar.CvnPageRecognizerRecoStar.1", L"CvnRecoStar.CvnPageRecognizerRecoStar", CreatePageRecognizer},
    {&CLSID_CvnPageRecogProfileRecoStar, L"{849A2B2C-DACD-4539-8EBA-7A764BC28F52}", L"CvnPageRecogProfileRecoStar",
     L"CvnRecoStar.CvnPageRecogProfileRecoSt.1", L"CvnRecoStar.CvnPageRecogProfileRecoStar", CreatePageProfile},
    {&CLSID_CvnZoneRecognizerRecoStar, L"{17ADACE1-5EBA-4EBA-B691-901DAB122CC7}", L"CvnZoneRecognizerRecoStar",
     L"CvnRecoStar.CvnZoneRecognizerRecoStar.1", L"CvnRecoStar.CvnZoneRecognizerRecoStar", CreateZoneRecognizer},
    {&CLSID_CvnZoneRecogProfileRecoStar, L"{F5269FFE-48A0-4968-B00D-0E477901E44D}", L"CvnZoneRecogProfileRecoStar",
     L"CvnRecoStar.CvnZoneRecogProfileRecoSt.1", L"CvnRecoStar.CvnZoneRecogProfileRecoStar", CreateZoneProfile},
};

RegistryScript AppIdScript() {
  return RegistryScript{HKEY_CLASSES_ROOT,
                        {{L"AppID", nullptr, {}, true},
                         {L"AppID\\{09ACDF03-5F7E-4ECB-9B74-894964CB92BF}", L"CvnRecoStar", {}},
                         {L"AppID\\CvnRecoStar.DLL", nullptr, {{L"AppID", kAppId}}}}};
}

// The script of one class; the texts live in `texts` while the script is used.
RegistryScript ClassScript(const ClassEntry& c, std::vector<std::wstring>& texts) {
  texts.clear();
  texts.reserve(8);
  const std::wstring description = std::wstring(c.name) + L" Class";
  texts.push_back(description);                                         // 0
  texts.push_back(std::wstring(c.progid) + L"\\CLSID");                 // 1
  texts.push_back(std::wstring(c.independent) + L"\\CLSID");            // 2
  texts.push_back(std::wstring(c.independent) + L"\\CurVer");           // 3
  const std::wstring key = std::wstring(L"CLSID\\") + c.clsid_text;
  texts.push_back(key);                                                 // 4
  texts.push_back(key + L"\\ProgID");                                   // 5
  texts.push_back(key + L"\\VersionIndependentProgID");                 // 6
  texts.push_back(key + L"\\Programmable");                             // 7
  texts.push_back(key + L"\\InprocServer32");                           // 8
  texts.push_back(key + L"\\TypeLib");                                  // 9
  const wchar_t* d = texts[0].c_str();
  return RegistryScript{HKEY_CLASSES_ROOT,
                        {{c.progid, d, {}},
                         {texts[1].c_str(), c.clsid_text, {}},
                         {c.independent, d, {}},
                         {texts[2].c_str(), c.clsid_text, {}},
                         {texts[3].c_str(), c.progid, {}},
                         {L"CLSID", nullptr, {}, true},
                         {texts[4].c_str(), d, {{L"AppID", kAppId}}},
                         {texts[5].c_str(), c.progid, {}},
                         {texts[6].c_str(), c.independent, {}},
                         {texts[7].c_str(), nullptr, {}},
                         {texts[8].c_str(), L"%MODULE%", {{L"ThreadingModel", L"Apartment"}}},
                         {texts[9].c_str(), kLibId, {}}}};
}

// The type library's keys: the library with its folder and the dual
// interfaces, each marshalled by the standard dispatch marshaller.
RegistryScript TypeLibScript(std::vector<std::wstring>& texts) {
  static const wchar_t* const kInterfaces[][2] = {
      {L"{9AC3653F-233B-45DC-90C2-93D123B150A3}", L"ICvnPageRecognizer"},
      {L"{A5F2B83B-1C4D-4FC4-B5FD-AD9FA6AD5C7E}", L"ICvnPageRecognizerRecoStar"},
      {L"{E5F4B606-289B-4EAE-9461-65F68BDEFCA4}", L"ICvnRecogProfile"},
      {L"{5A855C32-6956-4A2F-B372-32E3C5EE651E}", L"ICvnPageRecogProfile"},
      {L"{5CAB0412-2A4A-4780-8861-C39706D694FE}", L"ICvnPageRecogProfileRecoStar"},
      {L"{6BEC6E54-DED8-4C4D-98B9-3799A4366A0F}", L"ICvnZoneRecognizer"},
      {L"{A5E57115-A86E-4859-B4E1-C668F8B06FFE}", L"ICvnZoneRecognizerRecoStar"},
      {L"{1A8E5D4B-E195-4488-825B-C720C5E560BA}", L"ICvnZoneRecogProfile"},
      {L"{4A5137C1-7637-491E-B19C-6E132F33DD41}", L"ICvnZoneRecogProfileRecoStar"},
  };
  texts.clear();
  texts.reserve(8 + 3 * std::size(kInterfaces));
  const std::wstring lib = std::wstring(L"TypeLib\\") + kLibId;
  texts.push_back(lib);                         // 0
  texts.push_back(lib + L"\\5.0");              // 1
  texts.push_back(lib + L"\\5.0\\409\\win64");  // 2
  texts.push_back(lib + L"\\5.0\\FLAGS");       // 3
  texts.push_back(lib + L"\\5.0\\HELPDIR");     // 4
  RegistryScript script{HKEY_CLASSES_ROOT,
                        {{L"TypeLib", nullptr, {}, true},
                         {texts[0].c_str(), nullptr, {}},
                         {texts[1].c_str(), L"CvnRecoStarLib", {}},
                         {texts[2].c_str(), L"%MODULE%", {}},
                         {texts[3].c_str(), L"0", {}},
                         {texts[4].c_str(), L"", {}},
                         {L"Interface", nullptr, {}, true}}};
  for (const auto& entry : kInterfaces) {
    const std::wstring key = std::wstring(L"Interface\\") + entry[0];
    texts.push_back(key);
    texts.push_back(key + L"\\ProxyStubClsid32");
    texts.push_back(key + L"\\TypeLib");
    const size_t at = texts.size() - 3;
    script.keys.push_back({texts[at].c_str(), entry[1], {}});
    script.keys.push_back({texts[at + 1].c_str(), L"{00020424-0000-0000-C000-000000000046}", {}});
    script.keys.push_back({texts[at + 2].c_str(), kLibId, {{L"Version", L"5.0"}}});
  }
  return script;
}

// Runs `work` with the thread locale set to the system default and puts
// the caller's locale back afterwards.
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

const void* ModuleAddress() { return reinterpret_cast<const void*>(&DllRegisterServer); }

}  // namespace
}  // namespace Tarn::recostar_com

using namespace Tarn::recostar_com;

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      // The class names that the registries compare with are made here, so
      // that they are destroyed only after the detach step.
      Tarn::PageRecogProfileRecoStar::ClassName();
      Tarn::ZoneRecogProfileRecoStar::ClassName();
      Tarn::RecoStarResources();
    } else if (reason == DLL_PROCESS_DETACH) {
      Tarn::UnregisterZoneRecogProfileRecoStar();
      Tarn::UnregisterPageRecogProfileRecoStar();
      Tarn::ReleaseRecoStarResources();
    }
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

HRESULT DllCanUnloadNow() { return Module().CanUnloadNow(); }

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  static tarn::com::ClassFactory factories[] = {
      {Module(), kClasses[0].create}, {Module(), kClasses[1].create},
      {Module(), kClasses[2].create}, {Module(), kClasses[3].create}};
  for (size_t i = 0; i < std::size(kClasses); ++i)
    if (IsEqualCLSID(clsid, *kClasses[i].clsid)) return factories[i].QueryInterface(iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllRegisterServer() {
  return InSystemLocale([] {
    HRESULT result = tarn::platform::RegisterScript(AppIdScript(), ModuleAddress());
    if (FAILED(result)) return result;
    std::vector<std::wstring> texts;
    for (const auto& c : kClasses) {
      result = tarn::platform::RegisterScript(ClassScript(c, texts), ModuleAddress());
      if (FAILED(result)) return result;
    }
    return tarn::platform::RegisterScript(TypeLibScript(texts), ModuleAddress());
  });
}

HRESULT DllUnregisterServer() {
  return InSystemLocale([] {
    std::vector<std::wstring> texts;
    HRESULT result = S_OK;
    for (const auto& c : kClasses) {
      result = tarn::platform::UnregisterScript(ClassScript(c, texts));
      if (FAILED(result)) return result;
    }
    result = tarn::platform::UnregisterScript(TypeLibScript(texts));
    if (FAILED(result)) return result;
    return tarn::platform::UnregisterScript(AppIdScript());
  });
}
