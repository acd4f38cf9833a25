// Files, folders, file times and the common folders, with Windows-style
// paths that go through ToNativePath (Path.h) at the point where the file
// system is touched. Failures set GetLastError() (Errors.h).
//
// The common folders of SHGetFolderPathW are fixed places below drive C's
// root (Path.h), given back in their Windows form:
//   CSIDL_COMMON_APPDATA        C:\ProgramData
//   CSIDL_APPDATA               C:\Users\Default\AppData\Roaming
//   CSIDL_LOCAL_APPDATA         C:\Users\Default\AppData\Local
//   CSIDL_PERSONAL              C:\Users\Default\Documents
//   CSIDL_PROGRAM_FILES         C:\Program Files
//   CSIDL_PROGRAM_FILES_COMMON  the value of CommonProgramFiles when it is
//                               set and not empty, else
//                               C:\Program Files\Common Files
//   CSIDL_WINDOWS               C:\Windows
//   CSIDL_SYSTEM                C:\Windows\System32
// The folder is created when it does not exist yet (on Windows these
// folders always exist). Another CSIDL gives E_INVALIDARG.
//
// File times: Linux keeps no creation time; a file's creation time reads as
// its last status change and setting it is accepted and has no effect.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROGRAM_FILES_COMMON 0x002b
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0u
#define SHGFP_TYPE_DEFAULT 1u

// ---- Windows forms --------------------------------------------------------
// FILE_ATTRIBUTE_DIRECTORY for a folder; for a file FILE_ATTRIBUTE_READONLY
// when its owner may not write it, else FILE_ATTRIBUTE_NORMAL;
// INVALID_FILE_ATTRIBUTES (and ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND)
// when nothing is there.
TARN_C_EXPORT DWORD GetFileAttributesW(LPCWSTR path);
// One level; ERROR_ALREADY_EXISTS when something is there, ERROR_PATH_NOT_
// FOUND when the parent is missing. The security argument is ignored.
TARN_C_EXPORT BOOL CreateDirectoryW(LPCWSTR path, void* security);
// Only an empty folder; ERROR_DIR_NOT_EMPTY otherwise.
TARN_C_EXPORT BOOL RemoveDirectoryW(LPCWSTR path);
// Only a file; a folder gives ERROR_ACCESS_DENIED.
TARN_C_EXPORT BOOL DeleteFileW(LPCWSTR path);
// Copies content and last-write time; with fail_if_exists an existing
// target gives ERROR_FILE_EXISTS and is left alone.
TARN_C_EXPORT BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL fail_if_exists);
// Renames a file or folder. Without MOVEFILE_REPLACE_EXISTING an existing
// target gives ERROR_ALREADY_EXISTS; across file systems it needs
// MOVEFILE_COPY_ALLOWED (files only). A null target is refused with
// ERROR_INVALID_PARAMETER (deleting at reboot has no meaning here).
TARN_C_EXPORT BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);
TARN_C_EXPORT BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
// The temporary folder (TempFolder) with a final separator, "/" after a
// native path ("/tmp/"), "\" after a drive path. The answer follows the Windows buffer rules: the length without terminator
// when it fits in `size`, else the size needed with it.
TARN_C_EXPORT DWORD GetTempPathW(DWORD size, LPWSTR buffer);
// -1, 0 or 1 as the first time is earlier than, equal to or later than the
// second.
TARN_C_EXPORT LONG CompareFileTime(const FILETIME* first, const FILETIME* second);
TARN_C_EXPORT void GetSystemTimeAsFileTime(FILETIME* time);
// See the table above; `buffer` holds at least MAX_PATH characters. S_OK,
// E_INVALIDARG for an unknown folder, E_FAIL when it cannot be created or
// does not fit.
TARN_C_EXPORT HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags,
                                       LPWSTR buffer);

// The file's last-write time; FALSE (and the error) when it is not there.
TARN_C_EXPORT BOOL GetFileLastWriteTime(LPCWSTR path, FILETIME* last_write);

namespace tarn::platform {

TARN_EXPORT bool FileExists(std::wstring_view path);    // a file, not a folder
TARN_EXPORT bool FolderExists(std::wstring_view path);  // a folder
// Creates the folder with every missing level; true when it exists at the end.
TARN_EXPORT bool CreateFolders(std::wstring_view path);
TARN_EXPORT bool ReadWholeFile(std::wstring_view path, std::string& content);
// Creates or replaces the file with the bytes. The file is replaced whole or
// not at all: when the write fails, what was there before stays.
TARN_EXPORT bool WriteWholeFile(std::wstring_view path, std::string_view content);
// The size of a file in bytes; false when it is not a readable file.
TARN_EXPORT bool GetFileSize(std::wstring_view path, uint64_t& size);
// The temporary folder, NativeTempFolder() in the form FromNativePath gives
// (so "C:\..." when it lies inside a drive root), no final separator.
TARN_EXPORT std::wstring TempFolder();
// fopen of a Windows-style path; the mode is fopen's, where "t" and a
// ",ccs=..." part are dropped (text mode keeps the bytes as they are here).
TARN_EXPORT std::FILE* OpenFile(std::wstring_view path, const char* mode);

// Reading and setting a file's times. A null pointer skips that time; when
// setting, a time whose two halves are 0 also leaves that time unchanged.
TARN_EXPORT bool GetFileTimes(std::wstring_view path, FILETIME* creation, FILETIME* last_access,
                              FILETIME* last_write);
TARN_EXPORT bool SetFileTimes(std::wstring_view path, const FILETIME* creation,
                              const FILETIME* last_access, const FILETIME* last_write);

// FILETIME <-> Unix time (seconds and nanoseconds since 1970-01-01 UTC);
// FILETIME has 100-ns steps, so the nanoseconds are truncated to them.
TARN_EXPORT FILETIME FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);
TARN_EXPORT void FileTimeToUnix(const FILETIME& time, int64_t* seconds, uint32_t* nanoseconds);

}  // namespace tarn::platform
