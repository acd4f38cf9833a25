// The registry that in-process servers register into and CoCreateInstance
// reads, with the Windows calls. It is kept in a UTF-8 text file in the
// layout of a registry export ("Windows Registry Editor Version 5.00", one
// "[HKEY_CLASSES_ROOT\Key\Sub]" line per key, then `@="..."` for the default
// value and `"Name"="..."` or `"Name"=dword:0000000a` for named values, with
// `\\` and `\"` escaped). The file is named by TARN_REGISTRY_FILE; without it
// it is "registry.reg" in the root folder of drive C (Path.h).
//
// Processes share one registry through the file: every call looks at the
// file and reads it again when it changed (its inode, size or times differ,
// or it changed too recently for its times to tell), so a change by another
// process is seen by the next call, while an unchanged registry of any size
// is not parsed again. A change is made under an exclusive lock of
// "<file>.lock", written to a temporary file beside it and put in place by
// one rename, so that a reader sees the old or the new registry, never half
// of one; a registration script is written as one change. A file that does not
// parse is left as it is: reads answer ERROR_BADDB and changes are refused
// with it. Key names compare without regard to case, as on Windows.
// Only the three roots HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE exist; values are REG_SZ or REG_DWORD.
#pragma once

#include <string>
#include <vector>

#include "tarn/platform/Errors.h"
#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using LSTATUS = LONG;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_DWORD 4u
#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu
#define ERROR_BADDB 1009u
#define ERROR_MORE_DATA 234u
#define ERROR_CANTWRITE 1013u

TARN_C_EXPORT LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR class_name, DWORD options,
                                      REGSAM access, void* security, PHKEY result, LPDWORD disposition);
TARN_C_EXPORT LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access, PHKEY result);
// REG_SZ data is a zero-terminated wide string, its size in bytes.
TARN_C_EXPORT LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                     DWORD size);
// The Windows buffer rules: a null `data` asks for the size; a buffer too
// small gives ERROR_MORE_DATA and the size needed.
TARN_C_EXPORT LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                       LPDWORD size);
// Removes the sub key with everything below it (null: everything below key).
TARN_C_EXPORT LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR sub_key);
TARN_C_EXPORT LSTATUS RegCloseKey(HKEY key);

namespace tarn::platform {

// The native path of the registry file (see above).
TARN_EXPORT std::string RegistryFilePath();

// A default or string value read in one step; false when the key or value
// is not there, not a string, or the file does not parse.
TARN_EXPORT bool ReadRegistryString(HKEY root, const std::wstring& key, const std::wstring& name,
                                    std::wstring& value);

// The registrar: a script of keys that a server writes at registration and
// removes at unregistration. "%MODULE%" in a value becomes the full path of
// the library that holds `module_address` (found with dladdr).
struct RegistryScriptValue {
  const wchar_t* name;  // null or empty: the default value
  const wchar_t* data;
};
struct RegistryScriptKey {
  const wchar_t* path;           // below the script's root, "\"-separated
  const wchar_t* default_value;  // null: none
  std::vector<RegistryScriptValue> values;
  // A key that removal keeps (such as CLSID and AppID): only the keys of the
  // script below it are removed.
  bool keep = false;
};
struct RegistryScript {
  HKEY root;
  std::vector<RegistryScriptKey> keys;
};

// Writes every key and value in one change of the file; the first failure is
// answered as an HRESULT and leaves the registry as it was.
TARN_EXPORT HRESULT RegisterScript(const RegistryScript& script, const void* module_address);
// Removes each key that is not kept, with all below it, in one change of the
// file and one pass over its keys; a key already gone is no failure.
TARN_EXPORT HRESULT UnregisterScript(const RegistryScript& script);
// The full native path of the library holding the address, as a wide path.
TARN_EXPORT std::wstring ModulePathOfAddress(const void* address);

// Parses a registry file's text into keys and values (the fuzz target's
// entry); false for text that is not a registry export.
struct RegistryValue {
  std::wstring name;
  DWORD type = REG_SZ;
  std::wstring text;
  DWORD number = 0;
};
struct RegistryKeyRecord {
  std::wstring path;  // with its root, "HKEY_CLASSES_ROOT\..."
  std::vector<RegistryValue> values;
};
TARN_EXPORT bool ParseRegistryText(const std::string& text, std::vector<RegistryKeyRecord>& keys);
TARN_EXPORT std::string FormatRegistryText(const std::vector<RegistryKeyRecord>& keys);

}  // namespace tarn::platform
