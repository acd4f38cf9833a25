// The in-process server of CvnMixed2: its entry points, class factories and
// registration scripts (the application id, one script per class, the type
// library's keys last).
#include "tarn/CvnMixedServer.h"

#include <iterator>
#include <vector>

#include "ComSupport.h"
#include "MixedEngine.h"
#include "Resources.h"
#include "tarn/RecogProfileMixed.h"
#include "tarn/platform/Registry.h"

namespace Tarn::mixed_com {

tarn::com::ComModule& Module() {
  static constinit tarn::com::ComModule module;
  return module;
}

namespace {

using tarn::platform::RegistryScript;

struct ClassEntry {
  const CLSID* clsid;
  const wchar_t* clsid_text;
  const wchar_t* description;
  const wchar_t* progid;       // versioned
  const wchar_t* independent;  // version-independent
  tarn::com::ClassFactory::Creator create;
};

constexpr const wchar_t* kAppId = L"{E387DAE1-8B62-4f59-BF64-14C71FF7CDBB}";
constexpr const wchar_t* kLibId = L"{7BF39927-5DDC-4852-8CA6-135F020D6CA3}";

const ClassEntry kClasses[] = {
    {&CLSID_CvnPageRecognizerMixed, L"{083D8A72-6676-4546-A468-9E7E8E72C68E}", L"CvnPageRecognizerMixed Class",
     L"CvnMixed.CvnPageRecognizerMixed.1", L"CvnMixed.CvnPageRecognizerMixed", CreatePageRecognizer},
    // The versioned ProgID of the profile is the one the product has always
    // registered.
    {&CLSID_CvnPageRecogProfileMixed, L"{B07D135A-7318-41D7-9760-487EBCF582F7}", L"CvnPageRecogProfileMixed Class",
     L"CvnMixed.CvnPageRecogProfileRecoSt.1", L"CvnMixed.CvnPageRecogProfileMixed", CreatePageProfile},
};

RegistryScript AppIdScript() {
  return RegistryScript{HKEY_CLASSES_ROOT,
                        {{L"AppID", nullptr, {}, true},
                         {L"AppID\\{E387DAE1-8B62-4f59-BF64-14C71FF7CDBB}", L"CvnMixed", {}, true},
                         {L"AppID\\CvnMixed.DLL", nullptr, {{L"AppID", kAppId}}}}};
}

RegistryScript ClassScript(const ClassEntry& c, std::vector<std::wstring>& texts) {
  texts.clear();
  texts.reserve(10);
  texts.push_back(std::wstring(c.progid) + L"\\CLSID");       // 0
  texts.push_back(std::wstring(c.independent) + L"\\CLSID");  // 1
  texts.push_back(std::wstring(c.independent) + L"\\CurVer"); // 2
  const std::wstring key = std::wstring(L"CLSID\\") + c.clsid_text;
  texts.push_back(key);                                       // 3
  texts.push_back(key + L"\\ProgID");                         // 4
  texts.push_back(key + L"\\VersionIndependentProgID");       // 5
  texts.push_back(key + L"\\Programmable");                   // 6
  texts.push_back(key + L"\\InprocServer32");                 // 7
  texts.push_back(key + L"\\TypeLib");                        // 8
  return RegistryScript{HKEY_CLASSES_ROOT,
                        {{c.progid, c.description, {}},
                         {texts[0].c_str(), c.clsid_text, {}},
                         {c.independent, c.description, {}},
                         {texts[1].c_str(), c.clsid_text, {}},
                         {texts[2].c_str(), c.progid, {}},
                         {L"CLSID", nullptr, {}, true},
                         {texts[3].c_str(), c.description, {{L"AppID", kAppId}}},
                         {texts[4].c_str(), c.progid, {}},
                         {texts[5].c_str(), c.independent, {}},
                         {texts[6].c_str(), nullptr, {}},
                         {texts[7].c_str(), L"%MODULE%", {{L"ThreadingModel", L"Apartment"}}},
                         {texts[8].c_str(), kLibId, {}}}};
}

RegistryScript TypeLibScript(std::vector<std::wstring>& texts) {
  static const wchar_t* const kInterfaces[][2] = {
      {L"{9AC3653F-233B-45DC-90C2-93D123B150A3}", L"ICvnPageRecognizer"},
      {L"{2100FF21-F9DB-4E15-8B7A-AD4178199E28}", L"ICvnPageRecognizerMixed"},
      {L"{E5F4B606-289B-4EAE-9461-65F68BDEFCA4}", L"ICvnRecogProfile"},
      {L"{5A855C32-6956-4A2F-B372-32E3C5EE651E}", L"ICvnPageRecogProfile"},
      {L"{A09F3587-1FBB-430A-A82B-603FCDF38763}", L"ICvnPageRecogProfileMixed"},
  };
  texts.clear();
  texts.reserve(8 + 3 * std::size(kInterfaces));
  const std::wstring lib = std::wstring(L"TypeLib\\") + kLibId;
  texts.push_back(lib);                         // 0
  texts.push_back(lib + L"\\4.0");              // 1
  texts.push_back(lib + L"\\4.0\\409\\win64");  // 2
  texts.push_back(lib + L"\\4.0\\FLAGS");       // 3
  texts.push_back(lib + L"\\4.0\\HELPDIR");     // 4
  RegistryScript script{HKEY_CLASSES_ROOT,
                        {{L"TypeLib", nullptr, {}, true},
                         {texts[0].c_str(), nullptr, {}},
                         {texts[1].c_str(), L"CvnMixedLib", {}},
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
    script.keys.push_back({texts[at + 2].c_str(), kLibId, {{L"Version", L"4.0"}}});
  }
  return script;
}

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
}  // namespace Tarn::mixed_com

using namespace Tarn::mixed_com;

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      Tarn::PageRecogProfileMixed::ClassName();
    } else if (reason == DLL_PROCESS_DETACH) {
      Tarn::UnregisterPageRecogProfileMixed();
      std::wstring ignored;
      Tarn::MixedEngine::UnloadDetector(ignored);
      Tarn::ReleaseMixedResources();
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
  static tarn::com::ClassFactory factories[] = {{Module(), kClasses[0].create}, {Module(), kClasses[1].create}};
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
      // The class keys are written whole: what an earlier registration left
      // below them goes first.
      result = tarn::platform::UnregisterScript(ClassScript(c, texts));
      if (FAILED(result)) return result;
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
