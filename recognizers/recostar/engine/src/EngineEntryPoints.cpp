// The 33 entry records and their forwarding functions, in the order of the
// engine client's table.
#include "tarn/recostar/EngineEntryPoints.h"

#include <type_traits>

#include "tarn/recostar/EngineLibrary.h"

namespace {

using RecoStar::EngineEntry;
using RecoStar::EngineLibrary;

// Calls the entry point through its record, or answers the type's empty value
// when it cannot be resolved.
template <typename Fn, typename... Args>
auto Forward(EngineEntry& entry, EngineLibrary& library, const char* libraryName,
             const char* entryName, Args... args) {
  using Result = std::invoke_result_t<Fn, Args...>;
  // The record is asked on every call and is handed the library and both names each time, so the
  // wrappers below need no set-up call before their first use.
  FARPROC address = entry.Get(library, libraryName, entryName);
  if (address == nullptr) {
    // The test is made at compile time because the return type is deduced: a plain `if` would
    // leave both `return;` and `return Result{};` in one instantiation, and their types conflict.
    if constexpr (std::is_void_v<Result>) {
      return;
    } else {
      // Gives false, 0 or a null pointer. The arguments are not touched on this path, so an out
      // reference keeps what it held before the call.
      return Result{};
    }
  }
  // The cast is unchecked: Fn has to match the exported function's real parameters and return
  // type, or the call corrupts its arguments. For a void entry this returns a void expression,
  // which agrees with the bare return above.
  return reinterpret_cast<Fn>(address)(args...);
}

// One record per entry point, kept for the life of the process. The macros below paste `g_` onto
// the entry's name, so a record must be named exactly after its entry.
EngineEntry g_ImgDataCreate;
EngineEntry g_ImgDataUnlink;
EngineEntry g_ImgDataLink;
EngineEntry g_ImgRamUnlink;
EngineEntry g_ImgDataGetRamDirect;
EngineEntry g_ImgDataSetInfo;
EngineEntry g_ImageWorkItemLoad;
EngineEntry g_ImageWorkItemInit;
// From here on the records are used with the StdApi library, those before with the img library;
// the forwarding macro decides this, not the record itself.
EngineEntry g_StdApiRaiseError;
EngineEntry g_StdApiLoadLibrary;
EngineEntry g_StdApiMethodBegin;
EngineEntry g_StdApiMethodEnd;
EngineEntry g_StdApiGetImage;
EngineEntry g_StdApiLoadFromFile;
EngineEntry g_StdApiMakeRelative;
EngineEntry g_StdApiMakeAbsolute;
EngineEntry g_StdApiCreateCopy;
EngineEntry g_StdApiGetClassFactoryByName;
EngineEntry g_StdApiSaveToFile;
EngineEntry g_StdApiSaveToStream;
EngineEntry g_StdApiListClassFactories;
EngineEntry g_StdApiRegisterErrorHandler;
EngineEntry g_StdApiUnregisterErrorHandler;
EngineEntry g_StdApiRegisterProgressHandler;
EngineEntry g_StdApiUnregisterProgressHandler;
EngineEntry g_StdApiCreateAnsiString;
EngineEntry g_StdApiLoadFromMemory;
EngineEntry g_StdApiCreateErrorInfo;
EngineEntry g_StdApiAbort;
EngineEntry g_StdApiSetLibraryPath;
EngineEntry g_StdApiGetLibraryPath;
EngineEntry g_StdApiGetParameter;
EngineEntry g_StdApiSetParameter;

}  // namespace

// One name yields the signature, the record and the exported name: ImgDataLink becomes
// stdapi::ImgDataLinkFn, g_ImgDataLink and "ImgDataLink". Renaming an entry therefore changes what
// is looked up at run time. __VA_OPT__ drops the comma when an entry takes no arguments.
#define FORWARD_IMG(name, ...)                                                              \
  Forward<stdapi::name##Fn>(g_##name, RecoStar::ImgLibrary(), RecoStar::kImgLibraryName, \
                            #name __VA_OPT__(, ) __VA_ARGS__)
// Choosing the other macro for an entry would still compile, but would search the wrong library.
#define FORWARD_STDAPI(name, ...)                                                                 \
  Forward<stdapi::name##Fn>(g_##name, RecoStar::StdApiLibrary(), RecoStar::kStdApiLibraryName, \
                            #name __VA_OPT__(, ) __VA_ARGS__)

stdapi::ImgData* ImgDataCreate() { return FORWARD_IMG(ImgDataCreate); }
// The two unused arguments are still forwarded because the exported signature has them. A result
// of 0 can also mean that the entry was not resolved.
int32_t ImgDataUnlink(stdapi::ImgData* data, void* unused1, void* unused2) {
  return FORWARD_IMG(ImgDataUnlink, data, unused1, unused2);
}
int32_t ImgDataLink(stdapi::ImgData* data, void* unused1, void* unused2) {
  return FORWARD_IMG(ImgDataLink, data, unused1, unused2);
}
int32_t ImgRamUnlink(stdapi::ImgRamRecord* record) { return FORWARD_IMG(ImgRamUnlink, record); }
stdapi::ImgRamRecord* ImgDataGetRamDirect(stdapi::ImgData* data) {
  return FORWARD_IMG(ImgDataGetRamDirect, data);
}
int32_t ImgDataSetInfo(stdapi::ImgData* data, const stdapi::ImgInfo* info) {
  return FORWARD_IMG(ImgDataSetInfo, data, info);
}
// Go by the return value, not by `workItem`: after an unresolved entry it may still hold an
// earlier object.
bool ImageWorkItemLoad(int32_t kind, const char* path, stdapi::IObject** workItem) {
  return FORWARD_IMG(ImageWorkItemLoad, kind, path, workItem);
}
bool ImageWorkItemInit(int32_t kind, stdapi::ImgData* data, stdapi::IObject** workItem) {
  return FORWARD_IMG(ImageWorkItemInit, kind, data, workItem);
}

// With nothing to return, an unresolved entry makes this a silent no-op; the same holds for the
// other void wrappers.
void StdApiRaiseError(stdapi::IObject* message) { FORWARD_STDAPI(StdApiRaiseError, message); }
bool StdApiLoadLibrary(const char* name) { return FORWARD_STDAPI(StdApiLoadLibrary, name); }
void StdApiMethodBegin(const char* name, stdapi::IObject* object) {
  FORWARD_STDAPI(StdApiMethodBegin, name, object);
}
void StdApiMethodEnd(const char* name, stdapi::IObject* object) {
  FORWARD_STDAPI(StdApiMethodEnd, name, object);
}
bool StdApiGetImage(stdapi::IObject* object, stdapi::IObject** image) {
  return FORWARD_STDAPI(StdApiGetImage, object, image);
}
bool StdApiLoadFromFile(const char* path, stdapi::IObject** object) {
  return FORWARD_STDAPI(StdApiLoadFromFile, path, object);
}
bool StdApiMakeRelative(const char* path, stdapi::IObject** text) {
  return FORWARD_STDAPI(StdApiMakeRelative, path, text);
}
bool StdApiMakeAbsolute(const char* path, stdapi::IObject** text) {
  return FORWARD_STDAPI(StdApiMakeAbsolute, path, text);
}
bool StdApiCreateCopy(stdapi::IObject* object, stdapi::IObject** copy) {
  return FORWARD_STDAPI(StdApiCreateCopy, object, copy);
}
// IClassFactory does not derive from IObject, hence an out reference type of its own.
bool StdApiGetClassFactoryByName(const char* name, stdapi::IClassFactory** factory) {
  return FORWARD_STDAPI(StdApiGetClassFactoryByName, name, factory);
}
bool StdApiSaveToFile(stdapi::IObject* object, const char* path) {
  return FORWARD_STDAPI(StdApiSaveToFile, object, path);
}
// The engine writes by calling back into `stream`. A ByteStream accepts only writes inside the
// size last allocated: with 8 bytes, offset 4 and count 5 is refused.
bool StdApiSaveToStream(stdapi::IObject* object, stdapi::IByteStream* stream) {
  return FORWARD_STDAPI(StdApiSaveToStream, object, stream);
}
bool StdApiListClassFactories(stdapi::IObject** list, int32_t flags) {
  return FORWARD_STDAPI(StdApiListClassFactories, list, flags);
}
// IErrorHandler has no reference count, so registering cannot keep the handler alive; its owner
// must do so until it is unregistered.
bool StdApiRegisterErrorHandler(stdapi::IErrorHandler* handler) {
  return FORWARD_STDAPI(StdApiRegisterErrorHandler, handler);
}
bool StdApiUnregisterErrorHandler(stdapi::IErrorHandler* handler) {
  return FORWARD_STDAPI(StdApiUnregisterErrorHandler, handler);
}
// The handler is an untyped pointer, so the compiler cannot check what is passed.
bool StdApiRegisterProgressHandler(void* handler) {
  return FORWARD_STDAPI(StdApiRegisterProgressHandler, handler);
}
bool StdApiUnregisterProgressHandler(void* handler) {
  return FORWARD_STDAPI(StdApiUnregisterProgressHandler, handler);
}
bool StdApiCreateAnsiString(stdapi::IObject** text) {
  return FORWARD_STDAPI(StdApiCreateAnsiString, text);
}
bool StdApiLoadFromMemory(const char* text, int32_t length, stdapi::IObject** object) {
  return FORWARD_STDAPI(StdApiLoadFromMemory, text, length, object);
}
bool StdApiCreateErrorInfo(int32_t category, stdapi::IObject* source, int32_t id, const char* text,
                           stdapi::IObject** message) {
  return FORWARD_STDAPI(StdApiCreateErrorInfo, category, source, id, text, message);
}
void StdApiAbort() { FORWARD_STDAPI(StdApiAbort); }
bool StdApiSetLibraryPath(const char* path, bool flag) {
  return FORWARD_STDAPI(StdApiSetLibraryPath, path, flag);
}
// Null, not an empty text, when the entry cannot be resolved; test it before using it as a string.
const char* StdApiGetLibraryPath() { return FORWARD_STDAPI(StdApiGetLibraryPath); }
bool StdApiGetParameter(const char* name, stdapi::IObject** value) {
  return FORWARD_STDAPI(StdApiGetParameter, name, value);
}
bool StdApiSetParameter(const char* name, const char* value, int32_t flags) {
  return FORWARD_STDAPI(StdApiSetParameter, name, value, flags);
}
