// Resources that a library carries, reached through its module handle with
// the Windows calls FindResourceW, LoadResource, LockResource and
// SizeofResource, and the handle of a loaded deliverable by its system name.
//
// A module carries its resources as one table exported under the C name
// "TarnModuleResources" (a ModuleResourceTable); FindResourceW looks the
// table up in the module it is given, so each library finds its own and no
// other's. Names and types are texts ("TBL") or numbers written "#105".
//
// System names: a deliverable that the system calls "Name.dll" is the
// shared library file "libName.so" here. ModuleHandleOfSystemName finds a
// loaded module by either name without counting a reference (as
// GetModuleHandleW does), null when neither is loaded.
#pragma once

#include <cstdint>

#include "tarn/platform/Module.h"
#include "tarn/platform/Types.h"

namespace Tarn::a2iadr {

struct ModuleResource {
  const wchar_t* type;   // "TBL"
  uint32_t id;           // 105
  const void* data;
  uint32_t size;
};
struct ModuleResourceTable {
  uint32_t count;
  const ModuleResource* entries;
};

using HRSRC = const ModuleResource*;
using HGLOBAL = const void*;

// The resource of the type and name in the module's table, or null
// (ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND).
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

HMODULE ModuleHandleOfSystemName(LPCWSTR name);

}  // namespace Tarn::a2iadr
