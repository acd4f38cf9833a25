// Existence tests for files and folders, on the system's Windows-style paths
// (mapped to native paths by the platform layer).
#pragma once

#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

// True when the path names an existing file (not a folder).
TARN_EXPORT bool TarnFileExists(const std::wstring& path);
// True when the path names an existing folder.
TARN_EXPORT bool TarnFolderExists(const std::wstring& path);

}  // namespace Tarn
