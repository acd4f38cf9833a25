// The in-process server of CvnA2iADR2: its entry points, class factories
// and registration scripts (the application id, one script per class and
// the type library's keys last).
#include "tarn/CvnA2iADRServer.h"

#include <iterator>
#include <vector>

#include "ComSupport.h"
#include "internal/Resources.h"
#include "tarn/PageRecogProfileA2iADR.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Registry.h"

namespace Tarn::a2iadr_com {

tarn::com::ComModule& Module() {
  static constinit tarn::com::ComModule module;
  return module;
}

namespace {

using tarn::platform::RegistryScript;

struct ClassEntry {
  const CLSID* clsid;
  const wchar_t* clsid_text;
  const wchar_t* name;         // the coclass
  const wchar_t* progid;       // versioned
  const wchar_t* independent;  // version-independent
  tarn::com::ClassFactory::Creator create;
};

constexpr const wchar_t* kAppId = L"{EAF73171-EDA7-463a-A7B0-48EE40BC9E24}";
constexpr const wchar_t* kLibId = L"{DD5D40B2-5685-4B35-B340-6FA2FDC04618}";

const ClassEntry kClasses[] = {
    {&CLSID_CvnPageRecognizerA2iADR, L"{A067DB51-5D4E-4E33-8901-E6B6744204DC}", L"CvnPageRecognizerA2iADR",
     kRecognizerProgId, L"CvnA2iADR.CvnPageRecognizerA2iADR", CreatePageRecognizer},
    {&CLSID_CvnPageRecogProfileA2iADR, L"{AB1AE01F-2E90-4FCC-8122-ADC84E4C4A1C}", L"CvnPageRecogProfileA2iADR",
     kProfileProgId, L"CvnA2iADR.CvnPageRecogProfileA2iADR", CreatePageProfile},
};

RegistryScript AppIdScript() {
  return RegistryScript{HKEY_CLASSES_ROOT,
                        {{L"AppID", nullptr, {}, true},
                         {L"AppID\\{EAF73171-EDA7-463a-A7B0-48EE40BC9E24}", L"CvnA2iADR", {}, true},
                         {L"AppID\\CvnA2iADR.DLL", nullptr, {{L"AppID", kAppId}}}}};
}

// The script of one class; the texts live in `texts` while the script is used.
RegistryScript ClassScript(const ClassEntry& c, std::vector<std::wstring>& texts) {
  texts.clear();
  texts.reserve(10);
  texts.push_back(std::wstring(c.name) + L" Class");                // 0
  texts.push_back(std::wstring(c.progid) + L"\\CLSID");             // 1
  texts.push_back(std::wstring(c.independent) + L"\\CLSID");        // 2
  texts.push_back(std::wstring(c.independent) + L"\\CurVer");       // 3
  const std::wstring key = std::wstring(L"CLSID\\") + c.clsid_text;
  texts.push_back(key);                                             // 4
  texts.push_back(key + L"\\ProgID");                               // 5
  texts.push_back(key + L"\\VersionIndependentProgID");             // 6
  texts.push_back(key + L"\\Programmable");                         // 7
  texts.push_back(key + L"\\InprocServer32");                       // 8
  texts.push_back(key + L"\\TypeLib");                              // 9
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
      {L"{1C9CD5AD-5D6D-4A00-973D-703764C57266}", L"ICvnPageRecognizerA2iADR"},
      {L"{E5F4B606-289B-4EAE-9461-65F68BDEFCA4}", L"ICvnRecogProfile"},
      {L"{5A855C32-6956-4A2F-B372-32E3C5EE651E}", L"ICvnPageRecogProfile"},
      {L"{3C5518D6-933A-40F7-84E1-059062E9D9DB}", L"ICvnPageRecogProfileA2iADR"},
  };
  texts.clear();
  texts.reserve(8 + 3 * std::size(kInterfaces));
  const std::wstring lib = std::wstring(L"TypeLib\\") + kLibId;
  texts.push_back(lib);                         // 0
  texts.push_back(lib + L"\\4.0");              // 1
  texts.push_back(lib + L"\\4.0\\0\\win64");    // 2
  texts.push_back(lib + L"\\4.0\\FLAGS");       // 3
  texts.push_back(lib + L"\\4.0\\HELPDIR");     // 4
  RegistryScript script{HKEY_CLASSES_ROOT,
                        {{L"TypeLib", nullptr, {}, true},
                         {texts[0].c_str(), nullptr, {}},
                         {texts[1].c_str(), L"CvnA2iADRLib", {}},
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
HRESULT Shielded(Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

const void* ModuleAddress() { return reinterpret_cast<const void*>(&DllRegisterServer); }

}  // namespace
}  // namespace Tarn::a2iadr_com

using namespace Tarn::a2iadr_com;

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  try {
    if (reason == 1u) {
      // Made here so that they are destroyed only after the detach step.
      Tarn::PageRecogProfileA2iADR::ClassName();
      Tarn::A2iADRResources();
    } else if (reason == 0u) {
      Tarn::UnregisterPageRecogProfileA2iADR();
      Tarn::ReleaseA2iADRResources();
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
  return Shielded([] {
    HRESULT result = tarn::platform::RegisterScript(AppIdScript(), ModuleAddress());
    if (FAILED(result)) return result;
    std::vector<std::wstring> texts;
    for (const auto& c : kClasses) {
      // The class keys are written whole: what an earlier registration
      // left goes first.
      tarn::platform::UnregisterScript(ClassScript(c, texts));
      result = tarn::platform::RegisterScript(ClassScript(c, texts), ModuleAddress());
      if (FAILED(result)) return result;
    }
    return tarn::platform::RegisterScript(TypeLibScript(texts), ModuleAddress());
  });
}

HRESULT DllUnregisterServer() {
  return Shielded([] {
    std::vector<std::wstring> texts;
    for (const auto& c : kClasses) {
      const HRESULT result = tarn::platform::UnregisterScript(ClassScript(c, texts));
      if (FAILED(result)) return result;
    }
    const HRESULT result = tarn::platform::UnregisterScript(TypeLibScript(texts));
    if (FAILED(result)) return result;
    return tarn::platform::UnregisterScript(AppIdScript());
  });
}
