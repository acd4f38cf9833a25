// Existence tests on the system's paths, through the platform's file layer.
#include "tarn/FileUtils.h"

#include "tarn/platform/Files.h"

namespace Tarn {

bool TarnFileExists(const std::wstring& path) { return tarn::platform::FileExists(path); }

bool TarnFolderExists(const std::wstring& path) { return tarn::platform::FolderExists(path); }

}  // namespace Tarn
