// Resources that a library carries, reached through its module handle with
// the Windows calls FindResourceW, LoadResource, LockResource and
// SizeofResource.
//
// A module carries its resources as one table exported under the C name
// "TarnModuleResources" (a ModuleResourceTable, TARN_MODULE_RESOURCES
// declares it); FindResourceW looks the table up in the module it is given,
// so each library finds its own and no other's. Names are numbers written
// "#105"; types are texts ("TBL"), compared without regard to case. The
// resource bytes stay where the table points: LoadResource and
// LockResource hand them out, and nothing is ever freed.
// Errors: a module without a table, or without the type, gives
// ERROR_RESOURCE_TYPE_NOT_FOUND; a name it does not hold
// ERROR_RESOURCE_NAME_NOT_FOUND.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

struct ModuleResource {
  const wchar_t* type;  // "TBL"
  uint32_t id;          // 105
  const void* data;
  uint32_t size;
};
struct ModuleResourceTable {
  uint32_t count;
  const ModuleResource* entries;
};

using HRSRC = const ModuleResource*;
using HGLOBAL = const void*;

#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814u

// The table a library exports; define it once in the library:
//   TARN_MODULE_RESOURCES = {count, entries};
#define TARN_MODULE_RESOURCES extern "C" TARN_EXPORT const ModuleResourceTable TarnModuleResources

TARN_C_EXPORT HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
TARN_C_EXPORT HGLOBAL LoadResource(HMODULE module, HRSRC resource);
TARN_C_EXPORT LPVOID LockResource(HGLOBAL data);
TARN_C_EXPORT DWORD SizeofResource(HMODULE module, HRSRC resource);
