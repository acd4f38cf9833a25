// The forwarding functions of the RecoStar engine's entry points: one per
// exported function of "img.dll" and "StdApiRegistry.dll", named as the entry
// point and taking its arguments. The first call loads the library when that
// has not happened yet and resolves the entry point by name; later calls go
// straight through (EngineLibrary.h).
//
// An entry point that cannot be resolved fails the call: a function answering
// bool gives false, one answering a pointer gives null, one answering a number
// gives 0, and one without a result does nothing. The library holder keeps the
// system error of the failed load or look-up (EngineLibrary::LastError).
#pragma once

#include <cstdint>

#include "tarn/recostar/StdApi.h"

// img.dll
stdapi::ImgData* ImgDataCreate();
// The engine's two further arguments are not used by any caller; they pass as null.
int32_t ImgDataUnlink(stdapi::ImgData* data, void* unused1 = nullptr, void* unused2 = nullptr);
int32_t ImgDataLink(stdapi::ImgData* data, void* unused1, void* unused2);
int32_t ImgRamUnlink(stdapi::ImgRamRecord* record);
stdapi::ImgRamRecord* ImgDataGetRamDirect(stdapi::ImgData* data);
int32_t ImgDataSetInfo(stdapi::ImgData* data, const stdapi::ImgInfo* info);
bool ImageWorkItemLoad(int32_t kind, const char* path, stdapi::IObject** workItem);
bool ImageWorkItemInit(int32_t kind, stdapi::ImgData* data, stdapi::IObject** workItem);

// StdApiRegistry.dll
void StdApiRaiseError(stdapi::IObject* message);
bool StdApiLoadLibrary(const char* name);
void StdApiMethodBegin(const char* name, stdapi::IObject* object);
void StdApiMethodEnd(const char* name, stdapi::IObject* object);
bool StdApiGetImage(stdapi::IObject* object, stdapi::IObject** image);
bool StdApiLoadFromFile(const char* path, stdapi::IObject** object);
bool StdApiMakeRelative(const char* path, stdapi::IObject** text);
bool StdApiMakeAbsolute(const char* path, stdapi::IObject** text);
bool StdApiCreateCopy(stdapi::IObject* object, stdapi::IObject** copy);
bool StdApiGetClassFactoryByName(const char* name, stdapi::IClassFactory** factory);
bool StdApiSaveToFile(stdapi::IObject* object, const char* path);
bool StdApiSaveToStream(stdapi::IObject* object, stdapi::IByteStream* stream);
bool StdApiListClassFactories(stdapi::IObject** list, int32_t flags);
bool StdApiRegisterErrorHandler(stdapi::IErrorHandler* handler);
bool StdApiUnregisterErrorHandler(stdapi::IErrorHandler* handler);
bool StdApiRegisterProgressHandler(void* handler);
bool StdApiUnregisterProgressHandler(void* handler);
bool StdApiCreateAnsiString(stdapi::IObject** text);
bool StdApiLoadFromMemory(const char* text, int32_t length, stdapi::IObject** object);
bool StdApiCreateErrorInfo(int32_t category, stdapi::IObject* source, int32_t id, const char* text,
                           stdapi::IObject** message);
void StdApiAbort();
bool StdApiSetLibraryPath(const char* path, bool flag);
const char* StdApiGetLibraryPath();
bool StdApiGetParameter(const char* name, stdapi::IObject** value);
bool StdApiSetParameter(const char* name, const char* value, int32_t flags);
