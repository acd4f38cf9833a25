// The plumbing of an in-process COM server, given as data: the class
// factories, the four Dll* entry points and the registration script, all
// made from one table that names the server's classes, its application id
// and its type library.
//
// How it works: RegisterServer writes three scripts, in this order: the
// application id, one script per class (ProgID, version-independent ProgID,
// the CLSID key with InprocServer32 pointing at the library), then the type
// library with its dual interfaces, each marshalled by the standard dispatch
// marshaller. UnregisterServer removes the classes, the type library and the
// application id again, in that order. Both run with the thread locale set
// to the system default and catch every exception at the edge. The class
// factories are made on the first DllGetClassObject and live as long as the
// library; the module's lock count decides DllCanUnloadNow.
//
// Cost: registration is a few registry-file changes (one per script);
// DllGetClassObject is a linear look-up in a table of a few classes.
//
// How to add a server:
//   1. Its classes: each a ComObject (ComObject.h) with a creator
//      `HRESULT Create...(IUnknown* outer, REFIID iid, void** object)`, each
//      member's body run through ComEdge.h's GuardedCall, dispatch by a
//      DispTable (ComObject.h, rows from DispatchRows.h). A recognizer
//      server's page recognizer is the shared PageRecognizerComObject with
//      the server's traits, its profiles the shared RecogProfileComObject.
//   2. Its module: `TARN_COM_SERVER_MODULE(Module);` in the server's
//      namespace, a lock count that every object of the server holds while
//      it lives.
//   3. Its tables, in its ServerModule.cpp: a `ServerClass` row per class
//      (TARN_COM_SERVER_CLASS), a `ServerInterface` row per dual interface
//      of its type library, its attach and detach steps, and one
//      `ServerTable` that holds them with the application id and the type
//      library's id, name, version and locale folder.
//   4. `TARN_COM_SERVER_ENTRIES(kServer, Module())` at namespace scope (outside
//      any namespace) in that file: it defines DllMain (the table's steps),
//      DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
//      DllUnregisterServer.
//   5. Its tests on tarn/testing/ComServerFixture.h, with the registry files
//      it writes (first registration, a second one, removal) committed in its
//      tests' registry folder, made with tarnregsvr before any change to the
//      server, so that the fixture holds every later change to them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "tarn/platform/Com.h"
#include "tarn/platform/ComObject.h"
#include "tarn/platform/Export.h"

namespace tarn::com {

// One creatable class of a server. Its keys point at the class id in its
// registry form, "{...}" in capitals; their default value is "<coclass> Class".
struct ServerClass {
  const CLSID* clsid;
  const wchar_t* coclass;
  const wchar_t* progid;       // versioned, at most 39 characters
  const wchar_t* independent;  // version-independent
  ClassFactory::Creator create;
  // The CLSID key's name where it is written in another case than the class
  // id (as a server has always registered it); null: the class id.
  const wchar_t* clsid_key = nullptr;
};

// One dual interface of the type library.
struct ServerInterface {
  const wchar_t* iid_text;  // "{...}"
  const wchar_t* name;      // the default value of its key
};

// What a registration finds of an earlier one below a class's keys.
enum class EarlierClassKeys {
  kKept,         // written over: values set again, other keys stay
  kRemoved,      // the class's script is removed first, so its keys are written whole
  kClassTreeRemoved,  // only the CLSID key with everything below it is removed first
};

// Written with designated initialisers, in this order.
struct ServerTable {
  const wchar_t* app_id;    // "{...}"
  const wchar_t* app_name;  // the AppID key's value and the "<name>.DLL" key
  bool app_id_kept;         // the AppID\{...} key stays on unregistration
  std::span<const ServerClass> classes;
  const wchar_t* lib_id;       // "{...}"
  const wchar_t* lib_name;     // the type library's description
  const wchar_t* lib_version;  // "4.0"
  const wchar_t* lib_locale;   // the locale folder, "0" or "409"
  std::span<const ServerInterface> interfaces;
  EarlierClassKeys earlier_class_keys;
  // DllMain's steps when the library is loaded and unloaded; null: none.
  // Neither may rely on an order among the library's other objects
  // (LibraryModule.h); what one throws makes DllMain answer FALSE.
  void (*attach)() = nullptr;
  void (*detach)() = nullptr;
};

// The most classes one server holds: the factories live in a fixed array.
inline constexpr std::size_t kMaxServerClasses = 8;

// The class factories of one server, one per class of its table, made once.
class TARN_EXPORT ServerFactories {
 public:
  ServerFactories(const ServerTable& table, ComModule& module);
  // DllGetClassObject: the factory of clsid asked for iid.
  HRESULT Get(REFCLSID clsid, REFIID iid, void** object);

 private:
  const ServerTable& table_;
  std::optional<ClassFactory> factories_[kMaxServerClasses];
};

// DllRegisterServer and DllUnregisterServer of a server: `module_address`
// is an address inside the server library, whose path InprocServer32 gets.
TARN_EXPORT HRESULT RegisterServer(const ServerTable& table, const void* module_address) noexcept;
TARN_EXPORT HRESULT UnregisterServer(const ServerTable& table) noexcept;
// DllMain of a server: the table's attach step for DLL_PROCESS_ATTACH, its
// detach step for DLL_PROCESS_DETACH; FALSE when the step throws.
TARN_EXPORT BOOL ServerDllMain(const ServerTable& table, DWORD reason) noexcept;

}  // namespace tarn::com

// The lock count of a server, `ComModule& name()`: a function-local
// constant-initialised object, usable from the first construction of an
// object to the last release, whatever order the library's objects are set
// up in.
#define TARN_COM_SERVER_MODULE(name)             \
  ::tarn::com::ComModule& name() {               \
    static constinit ::tarn::com::ComModule lock; \
    return lock;                                 \
  }                                              \
  static_assert(true, "")

// A ServerClass row of the class `coclass` (its id CLSID_<coclass>) of the
// server `app`: the version-independent ProgID is "<app>.<coclass>"; the
// versioned `progid` and the `create` function as given, then the optional
// CLSID key name.
#define TARN_COM_SERVER_CLASS(app, coclass, progid, create, ...)                              \
  ::tarn::com::ServerClass {                                                                   \
    &CLSID_##coclass, L## #coclass, progid, L## #app "." #coclass, create __VA_OPT__(, ) __VA_ARGS__ \
  }

// The five exported entry points of the server whose table is `table` and
// whose lock count is `module`; written once at global scope of the server.
#define TARN_COM_SERVER_ENTRIES(table, module)                                              \
  static_assert((table).classes.size() <= ::tarn::com::kMaxServerClasses,                   \
                "more classes than the server's factories hold");                          \
  BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) { return ::tarn::com::ServerDllMain((table), reason); } \
  HRESULT DllCanUnloadNow() { return (module).CanUnloadNow(); }                             \
  HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {                    \
    static ::tarn::com::ServerFactories factories((table), (module));                       \
    return factories.Get(clsid, iid, object);                                               \
  }                                                                                         \
  HRESULT DllRegisterServer() {                                                             \
    return ::tarn::com::RegisterServer((table), reinterpret_cast<const void*>(&DllRegisterServer)); \
  }                                                                                         \
  HRESULT DllUnregisterServer() { return ::tarn::com::UnregisterServer(table); }
