// Files, folders, file times and the common folders over POSIX calls.
#include "tarn/platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "tarn/platform/Environment.h"
#include "tarn/platform/Errors.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace tarn::platform {
namespace {

// FILETIME counts 100-ns steps from 1601-01-01; Unix time counts seconds
// from 1970-01-01, 11644473600 seconds later.
constexpr int64_t kTicksPerSecond = 10000000;
// Dividing by this drops the part of a time finer than one tick.
constexpr int64_t kNanosecondsPerTick = 100;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr size_t kCopyBlock = 1 << 16;

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t Ticks(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FILETIME FromTicks(uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// SetFileTimes takes a zero time as "leave this one alone". The pointer must not be null.
bool IsZero(const FILETIME* t) { return t->dwLowDateTime == 0 && t->dwHighDateTime == 0; }

FILETIME FromTimespec(const timespec& t) {
  return FileTimeFromUnix(static_cast<int64_t>(t.tv_sec), static_cast<uint32_t>(t.tv_nsec));
}

timespec ToTimespec(const FILETIME& t) {
  int64_t seconds;
  uint32_t nanoseconds;
  FileTimeToUnix(t, &seconds, &nanoseconds);
  timespec out;
  out.tv_sec = static_cast<time_t>(seconds);
  out.tv_nsec = static_cast<long>(nanoseconds);
  return out;
}

// Trailing slashes are dropped first, so "/a/b/" gives "/a". "/a" gives "/", and a bare "b" gives
// ".".
std::string ParentFolder(const std::string& native) {
  std::string trimmed = native;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : trimmed.substr(0, slash);
}

// stat follows links, so a link to a folder counts as a folder. Any failure, not just a missing
// name, answers false.
bool IsNativeFolder(const std::string& native) {
  struct stat info;
  return stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The Windows error for a failed call on `native`: a missing name is
// ERROR_FILE_NOT_FOUND when its folder is there, ERROR_PATH_NOT_FOUND when
// the folder is missing too.
DWORD ErrorFor(int error_number, const std::string& native) {
  // Opening "/a/b/c" with "/a/b" missing gives ERROR_PATH_NOT_FOUND. The number comes in by value,
  // so the stat made here may change errno without harm.
  if (error_number == ENOENT && !IsNativeFolder(ParentFolder(native))) return ERROR_PATH_NOT_FOUND;
  return ErrorFromErrno(error_number);
}

// The FALSE returned also serves the functions that return bool, so a failure can be recorded and
// returned in one statement.
BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Reads errno, so it must directly follow the failed call; another call in between could replace
// the value.
BOOL FailErrno(const std::string& native) { return Fail(ErrorFor(errno, native)); }

// Opens an existing file for reading; -1 (and the error set) when it is
// missing or is a folder.
int OpenForReading(const std::string& native, struct stat* info) {
  const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    FailErrno(native);
    return -1;
  }
  // Opening a folder for reading succeeds on Linux, so folders have to be turned away here. On
  // success the caller owns the descriptor and has the file's details in `info`.
  if (fstat(fd, info) != 0 || S_ISDIR(info->st_mode)) {
    close(fd);
    Fail(ERROR_ACCESS_DENIED);
    return -1;
  }
  return fd;
}

// Reads the file to its end, handing each block to `sink` (which answers
// false to stop); 0 at the end, else the errno of the failed read.
template <typename Sink>
int ReadBlocks(int fd, Sink&& sink) {
  // One buffer serves all reads, so a sink must copy whatever it wants to keep beyond its call.
  std::string block(kCopyBlock, '\0');
  for (;;) {
    const ssize_t n = read(fd, block.data(), block.size());
    // A signal arrived before any data was read; the read is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    // A sink that stops is expected to leave its reason in errno. EIO stands in when there is
    // none, because 0 would tell the caller that the file was read to its end.
    if (!sink(std::string_view(block.data(), static_cast<size_t>(n)))) return errno ? errno : EIO;
  }
}

// Writes all of `bytes`; false on a failed write.
bool WriteAll(int fd, std::string_view bytes) {
  // One write may take only part of the bytes. If 4096 of 65536 are taken, the loop goes on with
  // the other 61440.
  while (!bytes.empty()) {
    const ssize_t w = write(fd, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, since repeating it could loop forever.
    if (w <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(w));
  }
  return true;
}

// Copies the whole file; the target keeps the source's mode bits and
// last-write time. Copying a file onto itself is refused, so it is never
// truncated. `exclusive`: an existing target is an error.
BOOL CopyNative(const std::string& from, const std::string& to, bool exclusive) {
  struct stat source;
  const int in = OpenForReading(from, &source);
  if (in < 0) return FALSE;
  // The file is opened without O_TRUNC because it may turn out to be the source itself; emptying
  // it waits for the check below. The mode bits matter only when this call creates the file, and
  // the umask is taken from them.
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : 0),
                       source.st_mode & 07777);
  if (out < 0) {
    // close may change errno, so the reason is kept first.
    const int error_number = errno;
    close(in);
    // An existing target is reported as ERROR_FILE_EXISTS here, where ErrorFromErrno would give
    // ERROR_ALREADY_EXISTS.
    return Fail(error_number == EEXIST ? ERROR_FILE_EXISTS : ErrorFor(error_number, to));
  }
  struct stat target;
  // Device and inode together identify a file, so this also catches the source reached through a
  // link or another spelling of its path.
  if (fstat(out, &target) != 0 ||
      (target.st_dev == source.st_dev && target.st_ino == source.st_ino)) {
    close(in);
    close(out);
    return Fail(ERROR_SHARING_VIOLATION);
  }
  // ReadBlocks consults errno when the sink stops, so a value left over from earlier calls must
  // not be there.
  errno = 0;
  // Without this, a 4-byte source copied over a 10-byte target would leave the last 6 old bytes in
  // place.
  int error_number = ftruncate(out, 0) == 0 ? 0 : errno;
  if (error_number == 0)
    error_number = ReadBlocks(in, [&](std::string_view block) { return WriteAll(out, block); });
  if (error_number == 0) {
    // The times are set after the last write, which would otherwise move the last-write time to
    // now. The result is not checked, so a copy counts as done even if its times could not be set.
    const timespec times[2] = {source.st_atim, source.st_mtim};
    futimens(out, times);
  }
  close(in);
  // Some file systems report a failed write only at close. An earlier error is kept, as it is the
  // first cause.
  if (close(out) != 0 && error_number == 0) error_number = errno ? errno : EIO;
  if (error_number != 0) return Fail(ErrorFromErrno(error_number));
  return TRUE;
}

// What a Windows-style common folder is; empty for an unknown CSIDL.
std::wstring CommonFolder(int folder) {
  switch (folder) {
    case CSIDL_COMMON_APPDATA: return L"C:\\ProgramData";
    case CSIDL_APPDATA: return L"C:\\Users\\Default\\AppData\\Roaming";
    case CSIDL_LOCAL_APPDATA: return L"C:\\Users\\Default\\AppData\\Local";
    case CSIDL_PERSONAL: return L"C:\\Users\\Default\\Documents";
    case CSIDL_PROGRAM_FILES: return L"C:\\Program Files";
    case CSIDL_WINDOWS: return L"C:\\Windows";
    case CSIDL_SYSTEM: return L"C:\\Windows\\System32";
    case CSIDL_PROGRAM_FILES_COMMON: {
      // The only folder here that can be configured. GetEnv may also answer with the folder
      // installed beside the library; an unset or empty value falls back to the fixed path.
      const std::optional<std::wstring> configured = GetEnv(L"CommonProgramFiles");
      if (configured && !configured->empty()) return *configured;
      return L"C:\\Program Files\\Common Files";
    }
    default: return {};
  }
}

}  // namespace

// Second 0 of Unix time becomes 116444736000000000 ticks, and 1550 nanoseconds add 15 more. Times
// before 1601 cannot be expressed and become zero.
FILETIME FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
  const int64_t since_1601 = seconds + kSecondsFrom1601To1970;
  if (since_1601 < 0) return FILETIME{0, 0};
  return FromTicks(static_cast<uint64_t>(since_1601) * kTicksPerSecond +
                   nanoseconds / kNanosecondsPerTick);
}

// Either output may be null. The offset is subtracted after the division, so times before 1970 get
// negative seconds while the nanoseconds stay between 0 and 999999900. For example, 15000000 ticks
// are 1 second after 1601 began plus 500000000 nanoseconds.
void FileTimeToUnix(const FILETIME& time, int64_t* seconds, uint32_t* nanoseconds) {
  const uint64_t ticks = Ticks(time);
  if (seconds) *seconds = static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
  if (nanoseconds)
    *nanoseconds = static_cast<uint32_t>((ticks % kTicksPerSecond) * kNanosecondsPerTick);
}

// Anything that exists and is not a folder counts, devices included. A link whose target is
// missing does not.
bool FileExists(std::wstring_view path) {
  struct stat info;
  return !path.empty() && stat(ToNativePath(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool FolderExists(std::wstring_view path) { return !path.empty() && IsNativeFolder(ToNativePath(path)); }

bool CreateFolders(std::wstring_view path) {
  if (path.empty()) return false;
  const std::string native = ToNativePath(path);
  std::error_code error;
  std::filesystem::create_directories(native, error);
  // The folder's presence decides, not the result of the call above, so a folder that was already
  // there or that another process just made is a success. If the call reported no error and there
  // is still no folder, ENOTDIR supplies the code.
  if (IsNativeFolder(native)) return true;
  SetLastError(ErrorFromErrno(error ? error.value() : ENOTDIR));
  return false;
}

bool ReadWholeFile(std::wstring_view path, std::string& content) {
  struct stat info;
  const int fd = OpenForReading(ToNativePath(path), &info);
  if (fd < 0) return false;
  std::string data;
  const int error_number = ReadBlocks(fd, [&](std::string_view block) {
    data.append(block);
    return true;
  });
  close(fd);
  if (error_number != 0) return Fail(ErrorFromErrno(error_number));
  // The caller's string changes only after the whole file was read; on failure it keeps its old
  // content.
  content = std::move(data);
  return true;
}

// The bytes go to a temporary file beside the target, which then replaces the
// target in one rename: a write that fails half-way (a full disk, a size
// limit) leaves the file that was there as it was.
bool WriteWholeFile(std::wstring_view path, std::string_view content) {
  const std::string native = ToNativePath(path);
  // The temporary name shares the target's folder because rename works only within one file
  // system. mkstemp replaces the X characters in place, so the string then holds the real name.
  std::string temporary = native + ".tmp-XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) return FailErrno(native);
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    const int error_number = errno;
    // Until fdopen succeeds the descriptor has to be closed by hand; afterwards the stream owns it
    // and fclose closes it.
    close(descriptor);
    unlink(temporary.c_str());
    return Fail(ErrorFromErrno(error_number));
  }
  const bool written = content.empty() || std::fwrite(content.data(), 1, content.size(), file) == content.size();
  // Taken before fclose, which may overwrite the reason for a failed fwrite.
  int error_number = errno;
  // fclose writes out what is still buffered, so a full disk may show only here. That is why the
  // rename waits for its result.
  const bool closed = std::fclose(file) == 0;
  if (written && !closed) error_number = errno;
  if (!written || !closed) {
    unlink(temporary.c_str());
    return Fail(ErrorFromErrno(error_number ? error_number : EIO));
  }
  // mkstemp creates the file for its owner only; a written file gets the
  // usual rights.
  const mode_t mask = umask(0);
  // The umask can be read only by setting it, so the old value is put back at once. It belongs to
  // the whole process.
  umask(mask);
  // With a umask of 022 the file gets 0644.
  chmod(temporary.c_str(), 0666 & ~mask);
  if (std::rename(temporary.c_str(), native.c_str()) != 0) {
    error_number = errno;
    unlink(temporary.c_str());
    return Fail(ErrorFor(error_number, native));
  }
  return true;
}

bool GetFileSize(std::wstring_view path, uint64_t& size) {
  const std::string native = ToNativePath(path);
  struct stat info;
  if (stat(native.c_str(), &info) != 0) return FailErrno(native);
  if (S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  size = static_cast<uint64_t>(info.st_size);
  return true;
}

std::wstring TempFolder() { return FromNativePath(NativeTempFolder()); }

std::FILE* OpenFile(std::wstring_view path, const char* mode) {
  if (mode == nullptr) return nullptr;
  std::string native_mode;
  // Drops the Windows-only parts of the mode: "rt, ccs=UTF-8" becomes "r". A "t" has no meaning to
  // fopen here, and everything from the first comma on is left out.
  for (const char* m = mode; *m && *m != ','; ++m) {
    if (*m != 't') native_mode.push_back(*m);
  }
  const std::string native = ToNativePath(path);
  std::FILE* file = std::fopen(native.c_str(), native_mode.c_str());
  if (file == nullptr) SetLastError(ErrorFor(errno, native));
  return file;
}

bool GetFileTimes(std::wstring_view path, FILETIME* creation, FILETIME* last_access,
                  FILETIME* last_write) {
  const std::string native = ToNativePath(path);
  // statx is used because plain stat has no field for the birth time.
  struct statx info;
  if (statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
    return FailErrno(native);
  const auto time_of = [](const struct statx_timestamp& t) {
    return FileTimeFromUnix(t.tv_sec, t.tv_nsec);
  };
  // The birth time where the file system keeps one, else the last change
  // of the file's status.
  if (creation) *creation = time_of((info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime);
  if (last_access) *last_access = time_of(info.stx_atime);
  if (last_write) *last_write = time_of(info.stx_mtime);
  return true;
}

// The creation time is ignored, as utimensat sets only the access and write times. A null or zero
// time leaves that time as it is.
bool SetFileTimes(std::wstring_view path, const FILETIME* /*creation*/, const FILETIME* last_access,
                  const FILETIME* last_write) {
  const std::string native = ToNativePath(path);
  timespec times[2];
  // Slot 0 is the access time and slot 1 the write time. UTIME_OMIT makes the call skip a slot,
  // and its seconds are then not looked at.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (last_access && !IsZero(last_access)) times[0] = ToTimespec(*last_access);
  if (last_write && !IsZero(last_write)) times[1] = ToTimespec(*last_write);
  if (utimensat(AT_FDCWD, native.c_str(), times, 0) != 0) return FailErrno(native);
  return true;
}

}  // namespace tarn::platform

using tarn::platform::ErrorFor;
using tarn::platform::Fail;
using tarn::platform::FailErrno;
using tarn::platform::ToNativePath;

DWORD GetFileAttributesW(LPCWSTR path) {
  if (path == nullptr || *path == L'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string native = ToNativePath(path);
  struct stat info;
  if (stat(native.c_str(), &info) != 0) {
    SetLastError(ErrorFor(errno, native));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(info.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Read-only means that the owner's write bit is off; whether this process could write the file
  // is not asked. Folders have already returned, so they are not reported as read-only.
  return (info.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL CreateDirectoryW(LPCWSTR path, void* /*security*/) {
  if (path == nullptr || *path == L'\0') return Fail(ERROR_PATH_NOT_FOUND);
  const std::string native = ToNativePath(path);
  if (mkdir(native.c_str(), 0777) != 0) {
    // For mkdir, ENOENT means that a folder on the way is missing, so the parent need not be
    // looked up.
    return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFor(errno, native));
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  if (path == nullptr || *path == L'\0') return Fail(ERROR_PATH_NOT_FOUND);
  const std::string native = ToNativePath(path);
  if (rmdir(native.c_str()) != 0) {
    // POSIX lets rmdir report a folder with entries by either number. Without this line EEXIST
    // would be reported as ERROR_ALREADY_EXISTS.
    if (errno == ENOTEMPTY || errno == EEXIST) return Fail(ERROR_DIR_NOT_EMPTY);
    if (errno == ENOTDIR) return Fail(ERROR_DIRECTORY);
    return FailErrno(native);
  }
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  if (path == nullptr || *path == L'\0') return Fail(ERROR_PATH_NOT_FOUND);
  const std::string native = ToNativePath(path);
  struct stat info;
  // lstat looks at a link itself, so deleting a link to a folder removes the link and leaves the
  // folder alone.
  if (lstat(native.c_str(), &info) != 0) return FailErrno(native);
  if (S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (unlink(native.c_str()) != 0) return FailErrno(native);
  return TRUE;
}

BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL fail_if_exists) {
  if (existing == nullptr || target == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return tarn::platform::CopyNative(ToNativePath(existing), ToNativePath(target),
                                    fail_if_exists != FALSE);
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
  if (existing == nullptr || target == nullptr || *target == L'\0')
    return Fail(ERROR_INVALID_PARAMETER);
  const std::string from = ToNativePath(existing);
  const std::string to = ToNativePath(target);
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  int result;
  if (replace) {
    result = rename(from.c_str(), to.c_str());
  } else {
    // Checks for the target and renames in a single step, so a target that appears at the last
    // moment is not replaced.
    result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace rename: look, then rename.
      struct stat info;
      // lstat also finds a link whose own target is missing, which the rename would otherwise
      // replace.
      if (lstat(to.c_str(), &info) == 0) return Fail(ERROR_ALREADY_EXISTS);
      result = rename(from.c_str(), to.c_str());
    }
  }
  if (result == 0) return TRUE;
  // rename cannot cross file systems. When the flags allow it, the file is copied and the source
  // removed only after the copy succeeded. CopyNative refuses folders, so they cannot be moved
  // this way, and it has already set the last error when it fails.
  if (errno == EXDEV) {
    if (!(flags & MOVEFILE_COPY_ALLOWED)) return Fail(ERROR_NOT_SAME_DEVICE);
    if (!tarn::platform::CopyNative(from, to, !replace)) return FALSE;
    if (unlink(from.c_str()) != 0) return FailErrno(from);
    return TRUE;
  }
  // When replacing, ENOTEMPTY is let through and becomes ERROR_DIR_NOT_EMPTY below.
  if (errno == EEXIST || (errno == ENOTEMPTY && !replace)) return Fail(ERROR_ALREADY_EXISTS);
  const int error_number = errno;
  struct stat source;
  // rename does not say which of the two names its error concerns. If the source cannot be found
  // the error is about the source; otherwise the saved number is read against the target, so a
  // missing target folder gives ERROR_PATH_NOT_FOUND.
  if (lstat(from.c_str(), &source) != 0) return FailErrno(from);
  return Fail(ErrorFor(error_number, to));
}

BOOL MoveFileW(LPCWSTR existing, LPCWSTR target) { return MoveFileExW(existing, target, 0); }

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  std::wstring folder = tarn::platform::TempFolder();
  // The final separator of the folder's own form: "/" after a native path,
  // "\\" after a drive path.
  if (folder.back() != L'/' && folder.back() != L'\\') folder += folder.front() == L'/' ? L'/' : L'\\';
  // The folder "/tmp" becomes "/tmp/" and needs 6 characters: a smaller buffer gets 6 returned and
  // nothing written, a large enough one gets the text and 5.
  const size_t needed = folder.size() + 1;
  if (buffer == nullptr || size < needed) return static_cast<DWORD>(needed);
  std::memcpy(buffer, folder.c_str(), needed * sizeof(wchar_t));
  return static_cast<DWORD>(folder.size());
}

// Compares the joined 64-bit values, since the low halves alone wrap around about every seven
// minutes. Neither pointer may be null.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  const uint64_t a = tarn::platform::Ticks(*first);
  const uint64_t b = tarn::platform::Ticks(*second);
  return a < b ? -1 : (a > b ? 1 : 0);
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  if (time == nullptr) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  *time = tarn::platform::FromTimespec(now);
}

HRESULT SHGetFolderPathW(HWND /*owner*/, int folder, HANDLE /*token*/, DWORD /*flags*/,
                         LPWSTR buffer) {
  if (buffer == nullptr) return E_INVALIDARG;
  // From here on, every failure leaves the caller an empty string.
  buffer[0] = L'\0';
  // Callers may combine the folder number with flag bits, which are removed before the lookup. The
  // folder is created below whichever flags were given.
  const std::wstring path = tarn::platform::CommonFolder(folder & ~CSIDL_FLAG_MASK);
  if (path.empty()) return E_INVALIDARG;
  // The buffer's size is not passed in, so it must hold MAX_PATH characters; the path may use all
  // but one, which the final zero needs.
  if (path.size() >= MAX_PATH) return E_FAIL;
  if (!tarn::platform::CreateFolders(path)) return E_FAIL;
  std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  return S_OK;
}

BOOL GetFileLastWriteTime(LPCWSTR path, FILETIME* last_write) {
  if (path == nullptr || last_write == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return tarn::platform::GetFileTimes(path, nullptr, nullptr, last_write) ? TRUE : FALSE;
}
