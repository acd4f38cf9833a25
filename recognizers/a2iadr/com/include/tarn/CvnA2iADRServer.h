// The exported entry points of the CvnA2iADR2 in-process server.
#pragma once

#include "tarn/platform/Com.h"
#include "tarn/platform/Export.h"

TARN_C_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
TARN_C_EXPORT HRESULT DllCanUnloadNow();
TARN_C_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
TARN_C_EXPORT HRESULT DllRegisterServer();
TARN_C_EXPORT HRESULT DllUnregisterServer();
