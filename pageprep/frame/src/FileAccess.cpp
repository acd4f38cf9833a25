// Path mapping of the library's file access; see internal/FileAccess.h.
#include "internal/FileAccess.h"

#include <cctype>
#include <cstring>
#include <filesystem>

#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace {

// A drive's root folder always exists on the system the paths come from;
// its mapped folder is made when a file is first written below it. Folders
// below the root are never made.
void ensure_drive_root(const char* windows_path) {
  if (!std::isalpha(static_cast<unsigned char>(windows_path[0])) || windows_path[1] != ':') return;
  const std::string root = tarn::platform::DriveRoot(static_cast<wchar_t>(windows_path[0]));
  std::error_code error;
  if (!root.empty()) std::filesystem::create_directories(root, error);
}

}  // namespace

std::string native_path(const char* windows_path) {
  if (windows_path == nullptr) return std::string();
  return tarn::platform::ToNativePath(tarn::platform::FromAnsi(windows_path));
}

std::FILE* open_windows_file(const char* windows_path, const char* mode) {
  if (windows_path == nullptr || windows_path[0] == '\0') return nullptr;
  const std::string path = native_path(windows_path);
  if (path.empty()) return nullptr;
  if (std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr) ensure_drive_root(windows_path);
  return std::fopen(path.c_str(), mode);
}
