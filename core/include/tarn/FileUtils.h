// The base library's file helpers, on the system's Windows-style paths
// (mapped to native paths by the platform layer at the one place where the
// file system is touched).
//
// What the plug-ins rely on, and the choices made where they leave it open:
// - CreateFolder creates every missing level and is true when the folder
//   exists at the end (also when it was there already).
// - TarnDeleteFile removes a file (never a folder); TarnRmDir an empty
//   folder; TarnDelTree a folder with all it holds. Links inside the tree are
//   removed as links: nothing outside the folder is ever touched.
// - TarnCopyFile copies the bytes and the last-write time; with failIfExists
//   an existing target is left alone and the answer is false.
// - CopyFiles(source, target, mask, createTarget, overwrite) copies the
//   regular files directly inside `source` whose names match `mask`
//   (Windows wildcards "*" and "?", without regard to case; "*.*" matches
//   every name, with or without a dot). Sub-folders are not copied: a class's
//   sample folder holds its own pages, its sub-classes have their own
//   folders. createTarget creates a missing target folder (every level);
//   without it a missing target fails. overwrite replaces existing target
//   files; without it an existing target file stays as it is and counts as
//   copied. A missing source folder fails. The copy stops at the first file
//   that cannot be copied and answers false.
// - FileIsNewerByDate(a, b) is true when a exists and b does not, or when a's
//   last-write time is later than b's.
// - GetPathFolder is the part of a path before its last "\" or "/" (empty
//   when it has neither); GetPathFileName the part after it.
// - TarnFindFirst/TarnFindNext/TarnFindClose enumerate the names matching
//   the last component of a pattern such as "C:\Data\*.*", "." and ".."
//   included as Windows lists them; TarnFindFirst answers -1 when nothing
//   matches (the search is then already closed; closing -1 does nothing).
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

// True when the path names an existing file (not a folder).
TARN_EXPORT bool TarnFileExists(const std::wstring& path);
// True when the path names an existing folder.
TARN_EXPORT bool TarnFolderExists(const std::wstring& path);

TARN_EXPORT bool CreateFolder(const std::wstring& path);
TARN_EXPORT bool TarnDeleteFile(const std::wstring& path);
TARN_EXPORT bool TarnRmDir(const std::wstring& path);
TARN_EXPORT bool TarnDelTree(const std::wstring& path);
TARN_EXPORT bool TarnCopyFile(const std::wstring& source, const std::wstring& target, bool failIfExists);
TARN_EXPORT bool CopyFiles(const std::wstring& sourceFolder, const std::wstring& targetFolder,
                           const std::wstring& mask, bool createTarget, bool overwrite);
TARN_EXPORT bool FileIsNewerByDate(const std::wstring& path, const std::wstring& other);

TARN_EXPORT std::wstring GetPathFolder(const std::wstring& path);
TARN_EXPORT std::wstring GetPathFileName(const std::wstring& path);

// True when `name` matches the Windows wildcard `mask`, without regard to case.
TARN_EXPORT bool MatchesFileMask(const std::wstring& name, const std::wstring& mask);

// One entry of a search: FILE_ATTRIBUTE_DIRECTORY for a folder, else
// FILE_ATTRIBUTE_NORMAL (FILE_ATTRIBUTE_READONLY when it cannot be written).
struct TarnFindData {
  uint32_t attributes = 0;
  std::wstring name;
};

TARN_EXPORT intptr_t TarnFindFirst(const std::wstring& pattern, TarnFindData& data);
TARN_EXPORT bool TarnFindNext(intptr_t handle, TarnFindData& data);
TARN_EXPORT void TarnFindClose(intptr_t handle);

}  // namespace Tarn
