// Where the library touches the file system: its paths are Windows-style
// 8-bit texts (Windows-1252), turned into native paths by the platform's
// mapping at the moment a file is opened or a folder is listed.
#pragma once

#include <cstdio>
#include <string>

// The native path for an 8-bit Windows path.
std::string native_path(const char* windows_path);
// fopen of the mapped path; null when it cannot be opened or is no regular
// file (a pipe or a device is refused without waiting on it). Writing below
// a drive ("C:\...") makes the drive's mapped root folder if it is missing.
std::FILE* open_windows_file(const char* windows_path, const char* mode);
// The same as a file descriptor (-1 when refused), for readers that read
// the bytes themselves.
int open_windows_file_descriptor(const char* windows_path, const char* mode);
