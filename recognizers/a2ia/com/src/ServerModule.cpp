// The in-process server of CvnA2iA2: its entry points, its class factory and
// its registration (script 101, the application id; script 106, the class;
// then the type library's keys).
#include "ComServer.h"
#include "internal/A2iAEngineRegistry.h"
#include "internal/Resources.h"
#include "tarn/CvnA2iALib.h"
#include "tarn/CvnA2iAServer.h"
#include "tarn/ZoneRecognizerA2iA.h"
#include "tarn/platform/Registry.h"

namespace Tarn::a2ia_com {

tarn::com::ComModule& Module() {
  static constinit tarn::com::ComModule module;
  return module;
}

namespace {

using tarn::platform::RegistryScript;

constexpr const wchar_t* kAppId = L"{E620B725-301E-4041-8B36-FBAA44C9D79F}";
constexpr const wchar_t* kLibId = L"{2DDC0F6F-56FB-4660-BB34-08BB78B6CCEC}";
constexpr const wchar_t* kDescription = L"CvnZoneRecognizerA2iA Class";
constexpr const wchar_t* kProgId = L"CvnA2iA.CvnZoneRecognizerA2iA.1";
constexpr const wchar_t* kIndependent = L"CvnA2iA.CvnZoneRecognizerA2iA";
// The class key as the script writes it, "4c19" in lower case.
constexpr const wchar_t* kClassKey = L"CLSID\\{6AC6B1CD-B9ED-4c19-B95C-B48CCC5F214A}";
constexpr const wchar_t* kClassId = L"{6AC6B1CD-B9ED-4C19-B95C-B48CCC5F214A}";

RegistryScript AppIdScript() {
  return RegistryScript{HKEY_CLASSES_ROOT,
                        {{L"AppID", nullptr, {}, true},
                         {L"AppID\\{E620B725-301E-4041-8B36-FBAA44C9D79F}", L"CvnA2iA", {}},
                         {L"AppID\\CvnA2iA.DLL", nullptr, {{L"AppID", kAppId}}}}};
}

RegistryScript ClassScript() {
  return RegistryScript{
      HKEY_CLASSES_ROOT,
      {{kProgId, kDescription, {}},
       {L"CvnA2iA.CvnZoneRecognizerA2iA.1\\CLSID", kClassId, {}},
       {kIndependent, kDescription, {}},
       {L"CvnA2iA.CvnZoneRecognizerA2iA\\CLSID", kClassId, {}},
       {L"CvnA2iA.CvnZoneRecognizerA2iA\\CurVer", kProgId, {}},
       {L"CLSID", nullptr, {}, true},
       {kClassKey, kDescription, {{L"AppID", kAppId}}},
       {L"CLSID\\{6AC6B1CD-B9ED-4c19-B95C-B48CCC5F214A}\\ProgID", kProgId, {}},
       {L"CLSID\\{6AC6B1CD-B9ED-4c19-B95C-B48CCC5F214A}\\VersionIndependentProgID", kIndependent, {}},
       {L"CLSID\\{6AC6B1CD-B9ED-4c19-B95C-B48CCC5F214A}\\Programmable", nullptr, {}},
       {L"CLSID\\{6AC6B1CD-B9ED-4c19-B95C-B48CCC5F214A}\\InprocServer32", L"%MODULE%",
        {{L"ThreadingModel", L"Apartment"}}},
       {L"CLSID\\{6AC6B1CD-B9ED-4c19-B95C-B48CCC5F214A}\\TypeLib", kLibId, {}}}};
}

// The type library's keys: the library with its folder and the dual
// interface, marshalled by the standard dispatch marshaller.
RegistryScript TypeLibScript() {
  return RegistryScript{
      HKEY_CLASSES_ROOT,
      {{L"TypeLib", nullptr, {}, true},
       {L"TypeLib\\{2DDC0F6F-56FB-4660-BB34-08BB78B6CCEC}", nullptr, {}},
       {L"TypeLib\\{2DDC0F6F-56FB-4660-BB34-08BB78B6CCEC}\\4.0", L"Zelkor Corvane A2iA 4.0", {}},
       {L"TypeLib\\{2DDC0F6F-56FB-4660-BB34-08BB78B6CCEC}\\4.0\\0\\win64", L"%MODULE%", {}},
       {L"TypeLib\\{2DDC0F6F-56FB-4660-BB34-08BB78B6CCEC}\\4.0\\FLAGS", L"0", {}},
       {L"TypeLib\\{2DDC0F6F-56FB-4660-BB34-08BB78B6CCEC}\\4.0\\HELPDIR", L"", {}},
       {L"Interface", nullptr, {}, true},
       {L"Interface\\{6A5B327D-A886-41AD-8195-C7081AA7756B}", L"ICvnZoneRecognizerA2iA Interface", {}},
       {L"Interface\\{6A5B327D-A886-41AD-8195-C7081AA7756B}\\ProxyStubClsid32",
        L"{00020424-0000-0000-C000-000000000046}", {}},
       {L"Interface\\{6A5B327D-A886-41AD-8195-C7081AA7756B}\\TypeLib", kLibId, {{L"Version", L"4.0"}}}}};
}

const void* ModuleAddress() { return reinterpret_cast<const void*>(&DllRegisterServer); }

template <typename Work>
HRESULT Safely(Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace
}  // namespace Tarn::a2ia_com

using namespace Tarn::a2ia_com;

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_DETACH) {
      Tarn::ZoneRecognizerA2iA::ReleaseAll();
      Tarn::a2ia_detail::ReleaseEngineWrappers();
      Tarn::ReleaseA2iAResources();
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
  static tarn::com::ClassFactory factory{Module(), CreateZoneRecognizer};
  if (IsEqualCLSID(clsid, CLSID_CvnZoneRecognizerA2iA)) return factory.QueryInterface(iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllRegisterServer() {
  return Safely([] {
    HRESULT result = tarn::platform::RegisterScript(AppIdScript(), ModuleAddress());
    if (FAILED(result)) return result;
    // The class key and its Programmable key are made afresh.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
    result = tarn::platform::RegisterScript(ClassScript(), ModuleAddress());
    if (FAILED(result)) return result;
    return tarn::platform::RegisterScript(TypeLibScript(), ModuleAddress());
  });
}

HRESULT DllUnregisterServer() {
  return Safely([] {
    HRESULT result = tarn::platform::UnregisterScript(ClassScript());
    if (FAILED(result)) return result;
    result = tarn::platform::UnregisterScript(TypeLibScript());
    if (FAILED(result)) return result;
    return tarn::platform::UnregisterScript(AppIdScript());
  });
}
