// Environment variables with Windows semantics over the process environment.
//
// Values are held as UTF-8 in the process environment and seen as wide text
// here. Names are matched as Windows matches them, without regard to case:
// an exact match wins, otherwise the first variable whose name equals the
// asked one ignoring ASCII case. "CommonProgramFiles" is an ordinary
// variable; tests point it at build/CommonFiles.
// The functions take a process-wide lock, so they may be called from
// several threads; the C library's getenv/setenv around them are not
// guarded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

namespace tarn::platform {

// The value, or nothing when the variable is not set.
TARN_EXPORT std::optional<std::wstring> GetEnv(std::wstring_view name);
// Sets the variable (an empty value sets it empty).
TARN_EXPORT void SetEnv(std::wstring_view name, std::wstring_view value);
// Removes the variable (every spelling of its name).
TARN_EXPORT void UnsetEnv(std::wstring_view name);

}  // namespace tarn::platform

// ---- Windows forms --------------------------------------------------------
// Return rules, as on Windows:
// - the variable is set and its value fits in `size` characters with its
//   terminator: the value is copied, the answer is its length without the
//   terminator;
// - it does not fit (or buffer is null): nothing is copied, the answer is
//   the size needed, terminator included;
// - it is not set: 0, and GetLastError() is ERROR_ENVVAR_NOT_FOUND;
// - it is set but empty: 0, an empty buffer, and GetLastError() is
//   ERROR_SUCCESS.
TARN_C_EXPORT DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// The 8-bit form, with the value in Windows-1252.
TARN_C_EXPORT DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// Sets the variable; a null value removes it. FALSE with
// ERROR_INVALID_PARAMETER for a null or empty name or one containing "=".
TARN_C_EXPORT BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
// Replaces each "%NAME%" whose variable is set by its value; other text,
// unset names included, stays as it is. Answers the size needed with the
// terminator; copies only when that fits in `size`.
TARN_C_EXPORT DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);
