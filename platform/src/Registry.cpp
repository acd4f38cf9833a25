// The registry kept in a text file (see Registry.h). The whole file is the
// unit: read and parsed on every call, changed in memory and written back
// under the lock by one rename.
#include "tarn/platform/Registry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <sstream>

#include "tarn/platform/Com.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace tarn::platform {
namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
// A registry file past this size is not one of ours: refused as unreadable.
constexpr std::streamoff kMaxFileSize = 16 * 1024 * 1024;

struct KeyHandle {
  std::wstring path;  // with its root
};

std::wstring Lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

const wchar_t* RootName(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
  if (key == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
  if (key == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
  return nullptr;
}

// The full path of a handle (a root or an opened key); false for a handle
// that is neither.
bool HandlePath(HKEY key, std::wstring& path) {
  if (key == nullptr) return false;
  if (const wchar_t* root = RootName(key)) {
    path = root;
    return true;
  }
  const uintptr_t value = reinterpret_cast<uintptr_t>(key);
  if (value >= 0x80000000u && value <= 0x8000000Fu) return false;
  path = reinterpret_cast<KeyHandle*>(key)->path;
  return true;
}

// Appends a relative path: empty parts (doubled or trailing separators)
// are dropped; false for a path that climbs (Windows has no "..", but a key
// name must not name a parent either).
bool Append(std::wstring& path, const wchar_t* sub_key) {
  if (sub_key == nullptr) return true;
  std::wstring part;
  for (const wchar_t* c = sub_key;; ++c) {
    if (*c == L'\\' || *c == 0) {
      if (!part.empty()) {
        path += L'\\';
        path += part;
        part.clear();
      }
      if (*c == 0) break;
    } else if (*c == L'[' || *c == L']' || *c == L'\n' || *c == L'\r') {
      return false;  // would break the file's key lines
    } else {
      part += *c;
    }
  }
  return true;
}

// The registry in memory: keys by lower-case path, in file order.
struct Store {
  std::vector<RegistryKeyRecord> keys;
  RegistryKeyRecord* Find(const std::wstring& path) {
    const std::wstring lower = Lower(path);
    for (auto& key : keys)
      if (Lower(key.path) == lower) return &key;
    return nullptr;
  }
  // Creates the key and its missing parents below the root.
  RegistryKeyRecord& Create(const std::wstring& path, bool& created) {
    created = false;
    size_t at = path.find(L'\\');
    while (true) {
      const size_t next = at == std::wstring::npos ? std::wstring::npos : path.find(L'\\', at + 1);
      const std::wstring prefix = next == std::wstring::npos ? path : path.substr(0, next);
      if (at != std::wstring::npos && Find(prefix) == nullptr) {
        keys.push_back(RegistryKeyRecord{prefix, {}});
        created = true;
      }
      if (next == std::wstring::npos) break;
      at = next;
    }
    RegistryKeyRecord* key = Find(path);
    if (key == nullptr) {
      keys.push_back(RegistryKeyRecord{path, {}});
      created = true;
      key = &keys.back();
    }
    return *key;
  }
};

enum class ReadResult { kOk, kMissing, kBad };

ReadResult ReadFileText(const std::string& file, std::string& text) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kBad;
  if (!S_ISREG(info.st_mode) || info.st_size > kMaxFileSize) return ReadResult::kBad;
  std::ifstream in(file, std::ios::binary);
  if (!in) return ReadResult::kBad;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return ReadResult::kOk;
}

LSTATUS Load(Store& store) {
  std::string text;
  switch (ReadFileText(RegistryFilePath(), text)) {
    case ReadResult::kMissing:
      store.keys.clear();
      return ERROR_SUCCESS;
    case ReadResult::kBad:
      return ERROR_BADDB;
    case ReadResult::kOk:
      break;
  }
  return ParseRegistryText(text, store.keys) ? ERROR_SUCCESS : ERROR_BADDB;
}

// Holds the registry's lock for one change.
class ChangeLock {
 public:
  ChangeLock() {
    const std::string file = RegistryFilePath();
    // The folder of a registry that does not exist yet (a fresh drive root).
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
    const std::string lock = file + ".lock";
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~ChangeLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

LSTATUS Save(const Store& store) {
  const std::string file = RegistryFilePath();
  const std::string temporary = file + ".tmp." + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return ERROR_CANTWRITE;
    out << FormatRegistryText(store.keys);
    out.flush();
    if (!out) {
      out.close();
      std::remove(temporary.c_str());
      return ERROR_CANTWRITE;
    }
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    std::remove(temporary.c_str());
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

// Runs `change` on the registry under the lock and writes it back when the
// change answers ERROR_SUCCESS and `changed` is set.
template <typename Change>
LSTATUS Modify(Change&& change) {
  try {
    ChangeLock lock;
    if (!lock.held()) return ERROR_CANTWRITE;
    Store store;
    LSTATUS status = Load(store);
    if (status != ERROR_SUCCESS) return status;
    bool changed = false;
    status = change(store, changed);
    if (status == ERROR_SUCCESS && changed) status = Save(store);
    return status;
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

void Escape(std::string& out, const std::string& text) {
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
}

// A quoted string starting at text[at] == '"'; advances past it.
bool Unquote(const std::string& line, size_t& at, std::string& value) {
  if (at >= line.size() || line[at] != '"') return false;
  ++at;
  value.clear();
  while (at < line.size()) {
    const char c = line[at++];
    if (c == '"') return true;
    if (c == '\\') {
      if (at >= line.size()) return false;
      const char escaped = line[at++];
      if (escaped != '\\' && escaped != '"') return false;
      value += escaped;
    } else {
      value += c;
    }
  }
  return false;
}

}  // namespace

std::string RegistryFilePath() {
  const std::optional<std::wstring> named = GetEnv(L"TARN_REGISTRY_FILE");
  if (named && !named->empty()) return ToNativePath(*named);
  return DriveRoot(L'C') + "/registry.reg";
}

bool ParseRegistryText(const std::string& text, std::vector<RegistryKeyRecord>& keys) {
  std::vector<RegistryKeyRecord> parsed;
  std::istringstream in(text);
  std::string line;
  bool header = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!header) {
      if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      if (line != kHeader) return false;
      header = true;
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.size() < 3 || line.back() != ']') return false;
      const std::wstring path = FromUtf8(line.substr(1, line.size() - 2));
      const size_t root_end = path.find(L'\\');
      const std::wstring root = path.substr(0, root_end);
      if (root != L"HKEY_CLASSES_ROOT" && root != L"HKEY_CURRENT_USER" && root != L"HKEY_LOCAL_MACHINE") return false;
      if (path.find(L"\\\\") != std::wstring::npos || path.back() == L'\\' || path.find(L'[') != std::wstring::npos)
        return false;
      const std::wstring lower = Lower(path);
      for (const auto& key : parsed)
        if (Lower(key.path) == lower) return false;
      parsed.push_back(RegistryKeyRecord{path, {}});
      continue;
    }
    if (parsed.empty()) return false;
    RegistryValue value;
    size_t at = 0;
    if (line[0] == '@') {
      at = 1;
    } else {
      std::string name;
      if (!Unquote(line, at, name) || name.empty()) return false;
      value.name = FromUtf8(name);
    }
    if (at >= line.size() || line[at] != '=') return false;
    ++at;
    if (at < line.size() && line[at] == '"') {
      std::string data;
      if (!Unquote(line, at, data) || at != line.size()) return false;
      value.type = REG_SZ;
      value.text = FromUtf8(data);
    } else if (line.compare(at, 6, "dword:") == 0 && line.size() == at + 14) {
      uint32_t number = 0;
      for (size_t i = at + 6; i < line.size(); ++i) {
        const char c = line[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        number = number * 16 + static_cast<uint32_t>(digit);
      }
      value.type = REG_DWORD;
      value.number = number;
    } else {
      return false;
    }
    auto& values = parsed.back().values;
    const std::wstring lower = Lower(value.name);
    for (const auto& existing : values)
      if (Lower(existing.name) == lower) return false;
    values.push_back(std::move(value));
  }
  if (!header) return false;
  keys = std::move(parsed);
  return true;
}

std::string FormatRegistryText(const std::vector<RegistryKeyRecord>& keys) {
  std::string out = kHeader;
  out += "\r\n";
  for (const auto& key : keys) {
    out += "\r\n[";
    out += ToUtf8(key.path);
    out += "]\r\n";
    for (const auto& value : key.values) {
      if (value.name.empty()) {
        out += '@';
      } else {
        out += '"';
        Escape(out, ToUtf8(value.name));
        out += '"';
      }
      out += '=';
      if (value.type == REG_DWORD) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "dword:%08x", value.number);
        out += buffer;
      } else {
        out += '"';
        Escape(out, ToUtf8(value.text));
        out += '"';
      }
      out += "\r\n";
    }
  }
  return out;
}

bool ReadRegistryString(HKEY root, const std::wstring& key, const std::wstring& name, std::wstring& value) {
  std::wstring path;
  if (!HandlePath(root, path) || !Append(path, key.c_str())) return false;
  Store store;
  if (Load(store) != ERROR_SUCCESS) return false;
  const RegistryKeyRecord* record = store.Find(path);
  if (record == nullptr) return false;
  const std::wstring lower = Lower(name);
  for (const auto& v : record->values) {
    if (Lower(v.name) == lower && v.type == REG_SZ) {
      value = v.text;
      return true;
    }
  }
  return false;
}

std::wstring ModulePathOfAddress(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::wstring();
  char resolved[4096];
  if (::realpath(info.dli_fname, resolved) == nullptr) return FromUtf8(info.dli_fname);
  return FromUtf8(resolved);
}

HRESULT RegisterScript(const RegistryScript& script, const void* module_address) {
  try {
    const std::wstring module = ModulePathOfAddress(module_address);
    for (const auto& key : script.keys) {
      HKEY opened = nullptr;
      LSTATUS status = RegCreateKeyExW(script.root, key.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr);
      if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
      auto set = [&](const wchar_t* name, const wchar_t* data) {
        std::wstring text = data;
        for (size_t at; (at = text.find(L"%MODULE%")) != std::wstring::npos;) text.replace(at, 8, module);
        return RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
      };
      if (key.default_value != nullptr) status = set(nullptr, key.default_value);
      for (const auto& value : key.values) {
        if (status != ERROR_SUCCESS) break;
        status = set(value.name, value.data);
      }
      RegCloseKey(opened);
      if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT UnregisterScript(const RegistryScript& script) {
  for (auto key = script.keys.rbegin(); key != script.keys.rend(); ++key) {
    if (key->keep) continue;
    const LSTATUS status = RegDeleteTreeW(script.root, key->path);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(status);
  }
  return S_OK;
}

}  // namespace tarn::platform

using namespace tarn::platform;

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM, void*, PHKEY result,
                        LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  try {
    std::wstring path;
    if (!HandlePath(key, path)) return ERROR_INVALID_HANDLE;
    if (!Append(path, sub_key)) return ERROR_INVALID_PARAMETER;
    bool created = false;
    const LSTATUS status = Modify([&](Store& store, bool& changed) {
      store.Create(path, created);
      changed = created;
      return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
    if (status != ERROR_SUCCESS) return status;
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = reinterpret_cast<HKEY>(new KeyHandle{path});
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  try {
    std::wstring path;
    if (!HandlePath(key, path)) return ERROR_INVALID_HANDLE;
    if (!Append(path, sub_key)) return ERROR_FILE_NOT_FOUND;
    Store store;
    const LSTATUS status = Load(store);
    if (status != ERROR_SUCCESS) return status;
    if (RootName(key) == nullptr || path.find(L'\\') != std::wstring::npos) {
      RegistryKeyRecord* record = store.Find(path);
      if (record == nullptr) return ERROR_FILE_NOT_FOUND;
      path = record->path;
    }
    *result = reinterpret_cast<HKEY>(new KeyHandle{path});
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  try {
    std::wstring path;
    if (!HandlePath(key, path)) return ERROR_INVALID_HANDLE;
    RegistryValue value;
    value.name = name == nullptr ? L"" : name;
    value.type = type;
    if (value.name.find_first_of(L"\r\n") != std::wstring::npos) return ERROR_INVALID_PARAMETER;
    if (type == REG_SZ) {
      if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
      const size_t count = size / sizeof(wchar_t);
      std::wstring text(reinterpret_cast<const wchar_t*>(data), count);
      if (const size_t zero = text.find(L'\0'); zero != std::wstring::npos) text.resize(zero);
      if (text.find_first_of(L"\r\n") != std::wstring::npos) return ERROR_INVALID_PARAMETER;
      value.text = std::move(text);
    } else if (type == REG_DWORD) {
      if (data == nullptr || size != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
      std::memcpy(&value.number, data, sizeof(DWORD));
    } else {
      return ERROR_INVALID_PARAMETER;
    }
    return Modify([&](Store& store, bool& changed) {
      RegistryKeyRecord* record = store.Find(path);
      if (record == nullptr) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
      const std::wstring lower = Lower(value.name);
      for (auto& existing : record->values) {
        if (Lower(existing.name) == lower) {
          existing = value;
          changed = true;
          return static_cast<LSTATUS>(ERROR_SUCCESS);
        }
      }
      record->values.push_back(value);
      changed = true;
      return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  try {
    std::wstring path;
    if (!HandlePath(key, path)) return ERROR_INVALID_HANDLE;
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    Store store;
    const LSTATUS status = Load(store);
    if (status != ERROR_SUCCESS) return status;
    const RegistryKeyRecord* record = store.Find(path);
    if (record == nullptr) return ERROR_FILE_NOT_FOUND;
    const std::wstring lower = Lower(name == nullptr ? L"" : name);
    for (const auto& value : record->values) {
      if (Lower(value.name) != lower) continue;
      if (type != nullptr) *type = value.type;
      const DWORD needed = value.type == REG_DWORD
                               ? static_cast<DWORD>(sizeof(DWORD))
                               : static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t));
      if (size == nullptr) return ERROR_SUCCESS;
      if (data == nullptr) {
        *size = needed;
        return ERROR_SUCCESS;
      }
      if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
      }
      if (value.type == REG_DWORD) std::memcpy(data, &value.number, sizeof(DWORD));
      else std::memcpy(data, value.text.c_str(), needed);
      *size = needed;
      return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR sub_key) {
  try {
    std::wstring path;
    if (!HandlePath(key, path)) return ERROR_INVALID_HANDLE;
    if (!Append(path, sub_key)) return ERROR_FILE_NOT_FOUND;
    const bool whole = sub_key == nullptr || path.find(L'\\') == std::wstring::npos;
    return Modify([&](Store& store, bool& changed) {
      const std::wstring lower = Lower(path);
      const std::wstring below = lower + L"\\";
      if (!whole && store.Find(path) == nullptr) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
      std::vector<RegistryKeyRecord> kept;
      for (auto& record : store.keys) {
        const std::wstring name = Lower(record.path);
        const bool inside = name.rfind(below, 0) == 0;
        const bool itself = name == lower;
        if (inside || (itself && !whole)) {
          changed = true;
          continue;
        }
        if (itself && whole && !record.values.empty()) {
          record.values.clear();  // a tree deleted below a handle keeps the key, not its values
          changed = true;
        }
        kept.push_back(std::move(record));
      }
      store.keys = std::move(kept);
      return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

LSTATUS RegCloseKey(HKEY key) {
  if (key == nullptr) return ERROR_INVALID_HANDLE;
  if (RootName(key) != nullptr) return ERROR_SUCCESS;
  delete reinterpret_cast<KeyHandle*>(key);
  return ERROR_SUCCESS;
}
