// The host's character collection class as an in-process server of its own:
// CoCreateInstance of CLSID {FC3F85F3-B3CB-48D2-9979-6382C21FD93A} gives a
// new, empty host character collection (the document-model wrapper of
// tarn/PnxObjects.h). The zone recognizer's COM class creates one per field
// by class id, as it would the host's; this library stands in for the
// host's registration of that class (DllRegisterServer writes its key).
#include <new>

#include "tarn/CvnA2iALib.h"
#include "tarn/XDocChars.h"
#include "tarn/platform/ComObject.h"
#include "tarn/platform/Registry.h"

namespace {

constinit tarn::com::ComModule g_module;

HRESULT CreateCharacters(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  try {
    Tarn::XDocChars* chars = Tarn::XDocChars::Create();
    IPnxXDocChars* wrapper = nullptr;
    const HRESULT made = PnxCreateXDocChars(chars, &wrapper);
    chars->Release();
    if (FAILED(made)) return made;
    // The wrapper is itself the IPnxXDocChars (a dispatch interface).
    HRESULT result = S_OK;
    if (IsEqualIID(iid, IID_IPnxXDocChars)) {
      *object = static_cast<IPnxXDocChars*>(wrapper);
      wrapper->AddRef();
    } else {
      result = wrapper->QueryInterface(iid, object);
    }
    wrapper->Release();
    return result;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

tarn::platform::RegistryScript Script() {
  return tarn::platform::RegistryScript{
      HKEY_CLASSES_ROOT,
      {{L"CLSID", nullptr, {}, true},
       {L"CLSID\\{FC3F85F3-B3CB-48D2-9979-6382C21FD93A}", L"PnxXDocChars Class", {}},
       {L"CLSID\\{FC3F85F3-B3CB-48D2-9979-6382C21FD93A}\\InprocServer32", L"%MODULE%",
        {{L"ThreadingModel", L"Both"}}}}};
}

}  // namespace

TARN_C_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  static tarn::com::ClassFactory factory{g_module, CreateCharacters};
  if (IsEqualCLSID(clsid, CLSID_PnxXDocChars)) return factory.QueryInterface(iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

TARN_C_EXPORT HRESULT DllCanUnloadNow() { return g_module.CanUnloadNow(); }

TARN_C_EXPORT HRESULT DllRegisterServer() {
  try {
    return tarn::platform::RegisterScript(Script(), reinterpret_cast<const void*>(&DllRegisterServer));
  } catch (...) {
    return E_FAIL;
  }
}

TARN_C_EXPORT HRESULT DllUnregisterServer() {
  try {
    return tarn::platform::UnregisterScript(Script());
  } catch (...) {
    return E_FAIL;
  }
}
