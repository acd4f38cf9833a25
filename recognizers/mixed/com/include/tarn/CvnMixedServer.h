// The entry points of the CvnMixed2 in-process server, with C linkage.
// DllMain runs from the library's load and unload (attach: the class name
// and the string table; detach: the profile factory leaves the registry,
// the string table the resource manager, and a detector still bound is
// given back). DllRegisterServer writes the application id, the two classes
// and the type library into HKEY_CLASSES_ROOT; DllUnregisterServer removes
// the classes and the type library and keeps the AppID key.
#pragma once

#include "tarn/platform/Com.h"

#ifndef DLL_PROCESS_DETACH
#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#endif

TARN_C_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
TARN_C_EXPORT HRESULT DllCanUnloadNow();
TARN_C_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
TARN_C_EXPORT HRESULT DllRegisterServer();
TARN_C_EXPORT HRESULT DllUnregisterServer();
