// Loading shared libraries with the Windows calls, over dlopen.
#include "tarn/platform/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace tarn::platform {
namespace {

// A module opened with LOAD_LIBRARY_AS_DATAFILE: no code is mapped, only
// the path is kept. Such handles carry a set low bit, as on Windows, so
// they never equal a dlopen handle (which is aligned).
struct DataModule {
  std::string native_path;
};

constexpr uintptr_t kDataModuleTag = 1;

bool IsDataModule(HMODULE module) {
  return (reinterpret_cast<uintptr_t>(module) & kDataModuleTag) != 0;
}

DataModule* AsDataModule(HMODULE module) {
  return reinterpret_cast<DataModule*>(reinterpret_cast<uintptr_t>(module) & ~kDataModuleTag);
}

HMODULE AsHandle(DataModule* data) {
  return reinterpret_cast<HMODULE>(reinterpret_cast<uintptr_t>(data) | kDataModuleTag);
}

thread_local std::string t_last_load_error;

bool IsFile(const std::string& native_path) {
  struct stat info;
  return stat(native_path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string RunningProgramPath() {
  std::vector<char> buffer(4096);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

std::string FolderOf(const std::string& native_path) {
  const size_t slash = native_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native_path.substr(0, slash);
}

bool IsPathName(std::wstring_view name) {
  return name.find_first_of(L"\\/") != std::wstring_view::npos ||
         (name.size() >= 2 && name[1] == L':');
}

// Where a bare library name is looked for, before dlopen's own search.
std::vector<std::string> BareNameFolders() {
  std::vector<std::string> folders;
  const std::string program = RunningProgramPath();
  if (!program.empty()) {
    const std::string folder = FolderOf(program);
    folders.push_back(folder);
    folders.push_back(FolderOf(folder) + "/lib");
  }
  folders.push_back(".");
  return folders;
}

// A relative native path made absolute against the current folder, so
// that the loader records, and GetModuleFileNameW gives, a full path.
std::string Absolute(const std::string& native_path) {
  if (!native_path.empty() && native_path.front() == '/') return native_path;
  std::vector<char> folder(4096);
  if (getcwd(folder.data(), folder.size()) == nullptr) return native_path;
  std::string path = folder.data();
  std::string_view rest = native_path;
  while (rest.substr(0, 2) == "./") rest.remove_prefix(2);
  if (path.back() != '/') path.push_back('/');
  return path.append(rest);
}

// The native file that a library name stands for; nothing when a bare
// name is found in none of our folders (dlopen's own search then follows).
std::optional<std::string> Locate(std::wstring_view name) {
  if (IsPathName(name)) return Absolute(ToNativePath(name));
  const std::string file = ToUtf8(name);
  for (const std::string& folder : BareNameFolders()) {
    const std::string candidate = folder + "/" + file;
    if (IsFile(candidate)) return Absolute(candidate);
  }
  return std::nullopt;
}

// The Windows error for a library file that is there and did not load, as
// Windows tells the same causes apart: a library it needs is missing
// (ERROR_MOD_NOT_FOUND), a symbol it imports is missing
// (ERROR_PROC_NOT_FOUND), or the file is no library (ERROR_BAD_EXE_FORMAT).
// The loader says which only in its message.
DWORD ErrorOfFailedLoad(const std::string& message) {
  if (message.find("cannot open shared object file") != std::string::npos)
    return ERROR_MOD_NOT_FOUND;
  if (message.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  return ERROR_BAD_EXE_FORMAT;
}

HMODULE OpenData(std::wstring_view name) {
  const std::optional<std::string> path = Locate(name);
  if (!path || !IsFile(*path)) {
    t_last_load_error = ToUtf8(name) + ": no such file";
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto* data = new DataModule{*path};
  return AsHandle(data);
}

HMODULE OpenCode(std::wstring_view name) {
  const std::optional<std::string> path = Locate(name);
  std::string target = path ? *path : ToUtf8(name);
  if (path && !IsFile(*path)) {
    t_last_load_error = *path + ": no such file";
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* message = dlerror();
    t_last_load_error = message ? message : target + ": cannot be loaded";
    SetLastError(path ? ErrorOfFailedLoad(t_last_load_error) : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return handle;
}

// The native path of a loaded code module.
std::string CodeModulePath(HMODULE module) {
  struct link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
  if (map->l_name == nullptr || map->l_name[0] == '\0') return RunningProgramPath();
  return map->l_name;
}

}  // namespace

HMODULE ModuleOfAddress(const void* address) {
  Dl_info info;
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr)
    return nullptr;
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) {
    // The running program is not found by its file name; it is the
    // module with no name in the loader's list.
    char* real = realpath(info.dli_fname, nullptr);
    const bool is_program = real != nullptr && RunningProgramPath() == real;
    std::free(real);
    if (!is_program) return nullptr;
    handle = dlopen(nullptr, RTLD_LAZY);
    if (handle == nullptr) return nullptr;
  }
  // The module stays loaded through its other references; this lookup
  // counts none, as GetModuleHandle does not.
  dlclose(handle);
  return handle;
}

std::string LastLoadErrorText() { return t_last_load_error; }

}  // namespace tarn::platform

using tarn::platform::AsDataModule;
using tarn::platform::IsDataModule;

HMODULE LoadLibraryExW(LPCWSTR path, HANDLE /*reserved*/, DWORD flags) {
  if (path == nullptr || *path == L'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (flags & LOAD_LIBRARY_AS_DATAFILE) return tarn::platform::OpenData(path);
  return tarn::platform::OpenCode(path);
}

HMODULE LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::wstring wide = tarn::platform::FromAnsi(path);
  return LoadLibraryExW(wide.c_str(), reserved, flags);
}

HMODULE LoadLibraryW(LPCWSTR path) { return LoadLibraryExW(path, nullptr, 0); }

HMODULE LoadLibraryA(LPCSTR path) { return LoadLibraryExA(path, nullptr, 0); }

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (module == nullptr || name == nullptr) {
    SetLastError(module == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (IsDataModule(module)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  dlerror();
  void* address = dlsym(module, name);
  if (address == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // Converting an object pointer to a function pointer is what dlsym's
  // contract requires of its callers.
  FARPROC entry;
  static_assert(sizeof(entry) == sizeof(address), "function and object pointers differ in size");
  std::memcpy(&entry, &address, sizeof(entry));
  return entry;
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (IsDataModule(module)) {
    delete AsDataModule(module);
    return TRUE;
  }
  if (dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  std::string native;
  if (module == nullptr) {
    native = tarn::platform::RunningProgramPath();
  } else if (IsDataModule(module)) {
    native = AsDataModule(module)->native_path;
  } else {
    native = tarn::platform::CodeModulePath(module);
  }
  if (native.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const std::wstring name = tarn::platform::FromNativePath(native);
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (name.size() + 1 > size) {
    // Cut to fit with its terminator, as Windows does.
    std::memcpy(buffer, name.data(), (size - 1) * sizeof(wchar_t));
    buffer[size - 1] = L'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  return static_cast<DWORD>(name.size());
}

namespace {

// The handle of a module loaded under this name, without keeping a
// reference; null when none is.
void* LoadedModule(LPCWSTR name) {
  const std::optional<std::string> path = tarn::platform::Locate(name);
  const std::string target = path ? *path : tarn::platform::ToUtf8(name);
  void* handle = dlopen(target.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle;
}

// "Name.dll" (any case of the extension, no folder) -> "libName.so"; empty
// for any other name.
std::wstring SharedLibraryOfSystemName(LPCWSTR name) {
  const std::wstring text(name);
  if (text.find_first_of(L"\\/:") != std::wstring::npos || text.size() <= 4) return {};
  std::wstring extension = text.substr(text.size() - 4);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  if (extension != L".dll") return {};
  return L"lib" + text.substr(0, text.size() - 4) + L".so";
}

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (name == nullptr) {
    void* self = dlopen(nullptr, RTLD_LAZY);
    if (self) dlclose(self);
    return self;
  }
  void* handle = LoadedModule(name);
  if (handle == nullptr) {
    const std::wstring shared = SharedLibraryOfSystemName(name);
    if (!shared.empty()) handle = LoadedModule(shared.c_str());
  }
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return handle;
}
