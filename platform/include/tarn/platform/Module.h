// Loading shared libraries at run time with the Windows calls, over dlopen.
//
// The file name is used as it is: "img.dll" is a file named "img.dll" on
// disk (the outside stand-ins are built under those names).
// - A name with a separator ("\" or "/") or a drive prefix is a path: it
//   goes through ToNativePath (Path.h) and is opened there, and only there.
// - A bare name is looked for, in this order, in the folder of the running
//   program, in the "lib" folder beside that folder (build/bin and
//   build/tests -> build/lib), in the current folder, and last by dlopen's
//   own search (LD_LIBRARY_PATH, run paths, the system's folders).
// LOAD_WITH_ALTERED_SEARCH_PATH is accepted: a library finds the libraries
// it needs through its own run path ($ORIGIN), which is what the flag asks
// for on Windows. LOAD_LIBRARY_AS_DATAFILE opens nothing: it checks that
// the file is there and answers a handle that GetModuleFileNameW and
// FreeLibrary accept and that has no entry points.
// Every call counts a reference as dlopen does; FreeLibrary drops one.
// Errors, as Windows tells them apart: a library that is not there, or
// that needs a library that is not there, gives ERROR_MOD_NOT_FOUND; one
// that imports a symbol nothing exports ERROR_PROC_NOT_FOUND; a file that
// is no library ERROR_BAD_EXE_FORMAT; a missing entry point
// ERROR_PROC_NOT_FOUND. The loader's own message is kept for diagnostics
// (LastLoadErrorText).
#pragma once

#include <string>

#include "tarn/platform/Errors.h"
#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u

TARN_C_EXPORT HMODULE LoadLibraryExW(LPCWSTR path, HANDLE reserved, DWORD flags);
// The 8-bit forms take the name in Windows-1252.
TARN_C_EXPORT HMODULE LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags);
TARN_C_EXPORT HMODULE LoadLibraryW(LPCWSTR path);
TARN_C_EXPORT HMODULE LoadLibraryA(LPCSTR path);
// Looks an entry point up by its exported name; null and ERROR_PROC_NOT_
// FOUND when it is not there, ERROR_INVALID_HANDLE for a null module.
TARN_C_EXPORT FARPROC GetProcAddress(HMODULE module, LPCSTR name);
TARN_C_EXPORT BOOL FreeLibrary(HMODULE module);
// The path of a loaded module (null: the running program), in the form
// FromNativePath gives; the Windows buffer rules: the length without
// terminator, or `size` with the text cut and ERROR_INSUFFICIENT_BUFFER
// when it does not fit.
TARN_C_EXPORT DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// The handle of a module that is already loaded, without counting a
// reference; null: the running program. A deliverable that the system
// names "Name.dll" is the shared library "libName.so" on this platform: a
// bare name ending in ".dll" that is not loaded under that name is looked
// for as "lib" + Name + ".so". Null and ERROR_MOD_NOT_FOUND when neither is
// loaded.
TARN_C_EXPORT HMODULE GetModuleHandleW(LPCWSTR name);

namespace tarn::platform {

// The handle of the loaded module that holds the address (a function or a
// variable of it), without counting a reference; null when none does. A
// library passes the address of one of its own functions to learn its own
// handle, which Windows hands to it at start-up.
TARN_EXPORT HMODULE ModuleOfAddress(const void* address);

// The loader's message for the calling thread's last failed load.
TARN_EXPORT std::string LastLoadErrorText();

}  // namespace tarn::platform
