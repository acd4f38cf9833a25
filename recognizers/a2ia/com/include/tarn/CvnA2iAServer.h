// The entry points of the CvnA2iA2 in-process server, with C linkage.
// DllMain runs from the library's load and unload (detach: the engine
// wrappers are given back, engines unloaded, and the string table leaves
// the host's resource manager). DllRegisterServer writes the application id
// (script 101), the class (script 106) and the type library's keys into
// HKEY_CLASSES_ROOT; DllUnregisterServer removes them and keeps the AppID,
// CLSID, TypeLib and Interface keys.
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
