// Windows-style paths as the components build them ("C:\Data\x.xdc",
// "%CommonProgramFiles%\Zelkor\...") turned into native paths at the one
// place where the file system is touched, and back.
//
// The mapping (ToNativePath), applied to the text in this order:
// - "\\?\" at the start (the long-path prefix) is dropped.
// - Every "\" becomes "/".
// - A drive prefix "X:" (either case; "C:\x", "c:/x" and the drive-relative
//   "C:x" alike) maps to that drive's root folder, and the rest is put below
//   it. Drive C's root is the folder named by the environment variable
//   TARN_DRIVE_ROOT, or "<system temp>/drive_c" when that is unset or empty.
//   Any other drive X is the folder "drive_x" (lower case) beside drive C's
//   root, so D:\ with TARN_DRIVE_ROOT=/b/drive_c is /b/drive_d.
//   "." and ".." below a drive root are resolved in the text, and ".." never
//   climbs above the root ("C:\..\x" is "C:\x", as on Windows).
// - A UNC path "\\server\share\x" maps to "<parent of drive C's root>/unc/
//   server/share/x".
// - A path that starts with a single "\" ("\Zelkor\x", the root of the
//   current drive on Windows) maps below drive C's root.
// - A path that starts with "/" is a native absolute path and stays as it is
//   (only its backslashes become slashes): the environment may name native
//   folders, such as CommonProgramFiles in tests.
// - Anything else is relative to the current folder and stays relative.
// File names keep their case and their text: "img.dll" stays "img.dll".
// The result is UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

namespace tarn::platform {

TARN_EXPORT std::string ToNativePath(std::wstring_view windows_path);

// A native (UTF-8) path as wide text. A path inside a drive root maps back
// to its drive form with backslashes ("<drive C root>/x/y" -> "C:\x\y");
// any other path keeps its slashes, which the components accept as
// separators and which ToNativePath keeps as they are.
TARN_EXPORT std::wstring FromNativePath(const std::string& native_path);

// The native root folder of a drive letter (see above); empty for a
// character that is not a letter.
TARN_EXPORT std::string DriveRoot(wchar_t drive_letter);

// The system's temporary folder as a native path, without a final "/"
// (TMPDIR when set and absolute, else /tmp).
TARN_EXPORT std::string NativeTempFolder();

}  // namespace tarn::platform

// ---- Windows forms --------------------------------------------------------
// TRUE when a file or folder exists at the path.
TARN_C_EXPORT BOOL PathFileExistsW(LPCWSTR path);
// Cuts the last element (and the separator before it) off the path in
// place: "C:\a\b.txt" -> "C:\a", "C:\a" -> "C:\", "b.txt" -> "". Both "\"
// and "/" are separators. TRUE when something was cut.
TARN_C_EXPORT BOOL PathRemoveFileSpecW(LPWSTR path);
