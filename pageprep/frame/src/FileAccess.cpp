// Path mapping of the library's file access; see internal/FileAccess.h.
#include "internal/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// How fopen's mode opens a file.
struct OpenMode {
  bool update;    // '+': read and written
  bool create;    // 'w' or 'a': written, and a missing file is made
  bool truncate;  // 'w': an existing file is emptied
  bool append;    // 'a'
};

OpenMode open_mode(const char* mode) {
  const bool w = std::strchr(mode, 'w') != nullptr, a = std::strchr(mode, 'a') != nullptr;
  return OpenMode{std::strchr(mode, '+') != nullptr, w || a, w, a};
}

// The file opened without waiting and kept only when it is a regular file:
// opening a pipe waits for its other end, a device reads or takes bytes
// without end. A missing file to be written is made (with the process's
// permission mask); an existing one is emptied only once it is known to be
// a regular file.
int open_regular_file(const std::string& path, const OpenMode& mode) {
  const int access = mode.update ? O_RDWR : mode.create ? O_WRONLY : O_RDONLY;
  const int flags = access | (mode.create ? O_CREAT : 0) | (mode.append ? O_APPEND : 0);
  constexpr mode_t kNewFileMode = 0666;
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return -1;
  struct stat info;
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // A regular file never blocks; the stream gets the plain flags back.
  if (!regular || fcntl(fd, F_SETFL, mode.append ? O_APPEND : 0) != 0 || (mode.truncate && ftruncate(fd, 0) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string native_path(const char* windows_path) {
  if (windows_path == nullptr) return std::string();
  return tarn::platform::ToNativePath(tarn::platform::FromAnsi(windows_path));
}

int open_windows_file_descriptor(const char* windows_path, const char* mode) {
  if (windows_path == nullptr || windows_path[0] == '\0') return -1;
  const std::string path = native_path(windows_path);
  if (path.empty()) return -1;
  const OpenMode how = open_mode(mode);
  if (how.create) ensure_drive_root(windows_path);
  return open_regular_file(path, how);
}

std::FILE* open_windows_file(const char* windows_path, const char* mode) {
  const int fd = open_windows_file_descriptor(windows_path, mode);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) close(fd);
  return file;
}
