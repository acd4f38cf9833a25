// Environment variables with Windows semantics over the process environment.
#include "tarn/platform/Environment.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "internal/NativeEnvironment.h"
#include "tarn/platform/Errors.h"
#include "tarn/platform/Text.h"

// Finds, sets and removes variables of the process environment by names compared without ASCII
// case. The Windows-named functions and the wide wrappers convert their text and end in the detail
// functions, which alone touch the environment. Those take one shared lock, so that a change made
// here cannot move the array while another call here walks it. A set first removes each spelling
// of the name, while a lookup prefers the exact spelling and then takes the first other one.
extern char** environ;

namespace tarn::platform {
namespace detail {
namespace {

// The lock is built on first use, so callers that run during static initialization find it ready.
// It is not recursive: code that holds it must not call NativeGetEnv, NativeSetEnv or
// NativeUnsetEnv.
std::mutex& EnvironmentLock() {
  static std::mutex lock;
  return lock;
}

// Only A to Z are folded, so "Path" equals "PATH", while bytes outside ASCII must match exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Every variable name that equals `name` ignoring case. Caller holds the lock.
std::vector<std::string> SpellingsOf(std::string_view name) {
  // The names are copied, not viewed, because the caller goes on to remove the entries they came
  // from.
  std::vector<std::string> names;
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    const std::string_view entry_name(*entry, static_cast<size_t>(equals - *entry));
    if (SameNameIgnoringCase(entry_name, name)) names.emplace_back(entry_name);
  }
  return names;
}

void UnsetAllSpellings(std::string_view name) {
  // The list is complete before the first unsetenv, which shifts the entries of environ and would
  // upset a walk still under way. The caller holds the lock.
  for (const std::string& spelling : SpellingsOf(name)) unsetenv(spelling.c_str());
}

// Windows always names the common program files folder; an installed
// platform library stands in for that with the tree installed beside it
// (P/lib/tarn/CommonFiles next to P/lib/libTarnPlatform.so), where the
// outside stand-ins are. Empty when there is none (as in the build tree,
// whose tests name their tree themselves).
std::string InstalledCommonFiles() {
  // The address of this function leads dladdr to the library file that contains it, so the folder
  // follows the library wherever it is installed.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&InstalledCommonFiles), &info) == 0 || info.dli_fname == nullptr) return "";
  std::string folder(info.dli_fname);
  const size_t slash = folder.find_last_of('/');
  // A bare file name means the current folder. For a library directly under the root the result is
  // empty, and the suffix then makes "/tarn/CommonFiles".
  folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
  folder += "/tarn/CommonFiles";
  struct stat status {};
  return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? folder : "";
}

}  // namespace

// The value is copied while the lock is held, since the pointer from getenv may not outlive a
// later change. A variable that is set but empty gives an empty string, not nullopt.
std::optional<std::string> NativeGetEnv(std::string_view name) {
  std::lock_guard<std::mutex> hold(EnvironmentLock());
  const std::string key(name);
  if (const char* value = std::getenv(key.c_str())) return std::string(value);
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    const std::string_view entry_name(*entry, static_cast<size_t>(equals - *entry));
    if (SameNameIgnoringCase(entry_name, name)) return std::string(equals + 1);
  }
  // Reached only when no spelling is set, so a variable in the environment overrides the installed
  // folder.
  if (SameNameIgnoringCase(name, "CommonProgramFiles")) {
    if (std::string installed = InstalledCommonFiles(); !installed.empty()) return installed;
  }
  return std::nullopt;
}

bool NativeSetEnv(std::string_view name, std::string_view value) {
  // An "=" would end the name early in the environment entry, and a zero would cut it short in the
  // C calls below.
  if (name.empty() || name.find('=') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return false;
  std::lock_guard<std::mutex> hold(EnvironmentLock());
  UnsetAllSpellings(name);
  const std::string key(name);
  // The value ends at its first zero, as a C string would.
  const std::string text(value.substr(0, value.find('\0')));
  return setenv(key.c_str(), text.c_str(), 1) == 0;
}

void NativeUnsetEnv(std::string_view name) {
  std::lock_guard<std::mutex> hold(EnvironmentLock());
  UnsetAllSpellings(name);
}

}  // namespace detail

std::optional<std::wstring> GetEnv(std::wstring_view name) {
  if (name.empty()) return std::nullopt;
  std::optional<std::string> value = detail::NativeGetEnv(ToUtf8(name));
  if (!value) return std::nullopt;
  return FromUtf8(*value);
}

// A name that NativeSetEnv refuses changes nothing, and the caller is not told.
void SetEnv(std::wstring_view name, std::wstring_view value) {
  detail::NativeSetEnv(ToUtf8(name), ToUtf8(value));
}

void UnsetEnv(std::wstring_view name) { detail::NativeUnsetEnv(ToUtf8(name)); }

}  // namespace tarn::platform

namespace {

// Copies a value into the caller's buffer by the Windows rules of
// GetEnvironmentVariable: the length when it fits, else the size needed.
template <typename Char>
DWORD DeliverValue(const std::basic_string<Char>& value, Char* buffer, DWORD size) {
  // Sizes count characters with the final zero. For "abc", a size of 3 returns 4 and copies
  // nothing, while a size of 4 copies the text and returns 3. A result below the size passed in
  // therefore means the value was delivered.
  const size_t needed = value.size() + 1;
  if (buffer == nullptr || size < needed) return static_cast<DWORD>(needed);
  std::memcpy(buffer, value.c_str(), needed * sizeof(Char));
  // An empty value returns 0, as a missing variable does; clearing the last error lets the caller
  // tell them apart.
  if (value.empty()) SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(value.size());
}

}  // namespace

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  if (name == nullptr || *name == L'\0') {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const std::optional<std::wstring> value = tarn::platform::GetEnv(name);
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  return DeliverValue(*value, buffer, size);
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const std::optional<std::wstring> value = tarn::platform::GetEnv(tarn::platform::FromAnsi(name));
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // The conversion comes before the size check, so the length returned counts narrow bytes, not
  // wide characters.
  return DeliverValue(tarn::platform::ToAnsi(*value), buffer, size);
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr || *name == L'\0' || std::wcschr(name, L'=') != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string key = tarn::platform::ToUtf8(name);
  // A null value removes the variable, and this succeeds even when there was none.
  if (value == nullptr) {
    tarn::platform::detail::NativeUnsetEnv(key);
    return TRUE;
  }
  if (!tarn::platform::detail::NativeSetEnv(key, tarn::platform::ToUtf8(value))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

// Replaces each %name% that is set. With A unset and B set to "x", "%A%B%" first yields "%A", then
// the second "%" opens the name B, giving "%Ax".
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (source == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::wstring_view in(source);
  std::wstring out;
  size_t pos = 0;
  while (pos < in.size()) {
    const size_t open = in.find(L'%', pos);
    if (open == std::wstring_view::npos) break;
    out.append(in.substr(pos, open - pos));
    const size_t close = in.find(L'%', open + 1);
    if (close == std::wstring_view::npos) {
      // A "%" without a partner goes out with the rest of the text after the loop.
      pos = open;
      break;
    }
    const std::wstring_view name = in.substr(open + 1, close - open - 1);
    const std::optional<std::wstring> value =
        name.empty() ? std::nullopt : tarn::platform::GetEnv(name);
    if (value) {
      out.append(*value);
      pos = close + 1;
    } else {
      // Not a variable: keep the first "%" and its text, and let the
      // second "%" start the next name.
      out.append(in.substr(open, close - open));
      pos = close;
    }
  }
  out.append(in.substr(pos));
  // The result counts the final zero whether or not the text was copied, and a destination that is
  // too small is left untouched.
  const size_t needed = out.size() + 1;
  if (destination != nullptr && size >= needed)
    std::memcpy(destination, out.c_str(), needed * sizeof(wchar_t));
  return static_cast<DWORD>(needed);
}
