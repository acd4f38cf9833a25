// The entry points of the CvnRecoStar2 in-process server, with C linkage.
// DllMain runs from the library's load and unload (attach: the class names
// and the string table; detach: the zone, then the page profile factory
// leave their registries). DllRegisterServer writes the application id, the
// four classes and the type library into HKEY_CLASSES_ROOT (Registry.h says
// where that lives); DllUnregisterServer removes them again and keeps the
// CLSID, AppID, TypeLib and Interface keys. Both run in the system default
// locale and put the caller's back.
#pragma once

#include "tarn/platform/Com.h"

#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u

TARN_C_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
TARN_C_EXPORT HRESULT DllCanUnloadNow();
TARN_C_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
TARN_C_EXPORT HRESULT DllRegisterServer();
TARN_C_EXPORT HRESULT DllUnregisterServer();
