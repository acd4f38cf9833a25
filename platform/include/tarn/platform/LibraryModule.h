// The entry of a shared library: what it does when it is loaded (attach)
// and unloaded (detach), as a Windows library does in its DllMain.
//
// A library's attach step binds its string table (ModuleStrings.h) and
// makes what must outlive its detach step; its detach step takes back from
// the host, in a given order, everything the library put there (profile and
// method factories first, the string table last), so that nothing of an
// unloaded library stays registered. The load tests (tarn_load_test in
// cmake/TarnTargets.cmake) check exactly that.
//
// Adding a library: give it one Module.cpp that says its steps, with one of
//
//   TARN_LIBRARY_MODULE(attach, detach...)
//       `attach` is a function (or a lambda without captures) run when the
//       library is loaded; the `detach` steps run, in the order written,
//       when it is unloaded:
//         TARN_LIBRARY_MODULE([] { g_strings.Attach(); }, UnregisterAdvZoneLoc,
//                             [] { g_strings.Detach(); });
//   TARN_LIBRARY_DLLMAIN(DllMain)
//       a library that has a DllMain of its own (a COM server): it is called
//       with the library's module handle and DLL_PROCESS_ATTACH when the
//       library is loaded and DLL_PROCESS_DETACH when it is unloaded.
//
// Start-up order: the steps run from the library's constructor and
// destructor functions, before the library's other code is used and after
// the last of it. They may use only objects that are constant-initialised
// (a ModuleStrings is, by its declaration) or made on first use: such an
// object is there whatever the order of the library's files, which no
// global constructor then has to know. A step must not throw: there is no
// caller to tell.
#pragma once

#include "tarn/platform/Module.h"
#include "tarn/platform/Types.h"

#ifndef DLL_PROCESS_DETACH
#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#endif

namespace tarn::platform {

// One attach or detach step.
using LibraryStep = void (*)();

// Runs the steps in the order given.
template <typename... Steps>
void RunLibrarySteps(Steps... steps) {
  (static_cast<LibraryStep>(steps)(), ...);
}

}  // namespace tarn::platform

#define TARN_LIBRARY_MODULE(attach, ...)                                                                   \
  namespace {                                                                                              \
  __attribute__((constructor)) void TarnLibraryAttach() { ::tarn::platform::RunLibrarySteps(attach); }     \
  __attribute__((destructor)) void TarnLibraryDetach() { ::tarn::platform::RunLibrarySteps(__VA_ARGS__); } \
  }                                                                                                        \
  static_assert(true, "")

#define TARN_LIBRARY_DLLMAIN(dllMain)                                                  \
  namespace {                                                                          \
  HINSTANCE TarnLibraryInstance() {                                                    \
    return ::tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&dllMain)); \
  }                                                                                    \
  __attribute__((constructor)) void TarnLibraryAttach() {                              \
    dllMain(TarnLibraryInstance(), DLL_PROCESS_ATTACH, nullptr);                       \
  }                                                                                    \
  __attribute__((destructor)) void TarnLibraryDetach() {                               \
    dllMain(TarnLibraryInstance(), DLL_PROCESS_DETACH, nullptr);                       \
  }                                                                                    \
  }                                                                                    \
  static_assert(true, "")
