// The registry kept in a text file (see Registry.h). The whole file is the
// unit: parsed in one pass into keys with an index by name, kept in memory
// while the file stays as it was, changed on a copy and written back under
// the lock by one rename.
//
// Cost: a lookup in an unchanged file is one fstat and one hash lookup; a
// changed file is read and parsed once, in time linear in its size; a
// change copies the keys and writes the whole file (a registration script
// is one change). Removing trees is one pass over the keys however many
// trees a script names.
#include "tarn/platform/Registry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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

wchar_t LowerChar(wchar_t c) {
  if (c < 0x80) return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
  return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

std::wstring Lower(std::wstring text) {
  for (auto& c : text) c = LowerChar(c);
  return text;
}

// Equal without regard to case, without making copies.
bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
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

// The registry in memory: keys in file order, found through an index by
// lower-case path, so that finding or creating a key costs one hash lookup
// whatever the size of the registry.
struct Store {
  std::vector<RegistryKeyRecord> keys;
  std::unordered_map<std::wstring, size_t> index;  // lower-case path -> position in keys

  const RegistryKeyRecord* Find(const std::wstring& path) const {
    const auto found = index.find(Lower(path));
    return found == index.end() ? nullptr : &keys[found->second];
  }
  RegistryKeyRecord* Find(const std::wstring& path) {
    return const_cast<RegistryKeyRecord*>(static_cast<const Store&>(*this).Find(path));
  }
  // Appends a key; false when one of that name (in any case) is there.
  bool Add(std::wstring path) {
    if (!index.emplace(Lower(path), keys.size()).second) return false;
    keys.push_back(RegistryKeyRecord{std::move(path), {}});
    return true;
  }
  // Creates the key and its missing parents below the root.
  RegistryKeyRecord& Create(const std::wstring& path, bool& created) {
    created = false;
    const size_t root_end = path.find(L'\\');
    if (root_end != std::wstring::npos) {
      for (size_t at = path.find(L'\\', root_end + 1); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        created |= Add(path.substr(0, at));
    }
    created |= Add(path);
    return *Find(path);
  }
  // Sets a value of the key, replacing the one of that name (in any case);
  // false when the key held that value already.
  static bool SetValue(RegistryKeyRecord& key, const RegistryValue& value) {
    const std::wstring lower = Lower(value.name);
    for (auto& existing : key.values) {
      if (Lower(existing.name) != lower) continue;
      if (existing.name == value.name && existing.type == value.type && existing.text == value.text &&
          existing.number == value.number)
        return false;
      existing = value;
      return true;
    }
    key.values.push_back(value);
    return true;
  }
};

bool ParseStore(const std::string& text, Store& store);

// What tells one state of the file from another without reading it: a
// change in place gives it a new size or new times, a replacement by rename
// a new inode and a new change time.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

FileIdentity IdentityOf(const struct stat& info) {
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// File times advance in clock ticks (at most 10 ms apart), so two changes
// of a file within one tick can leave the same times behind. A file whose
// last change (its ctime, which no writer can set) lies this long before it
// was read cannot have changed unseen since: any later change gives it a
// later change time.
constexpr int64_t kSettledNanoseconds = 50'000'000;

int64_t Nanoseconds(const timespec& time) { return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

bool Settled(const struct stat& info) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(info.st_ctim) + kSettledNanoseconds < Nanoseconds(now);
}

// The registry as last read or written by this process. A reader trusts it
// without reading when the file's identity is the same and the file had
// settled when it was read; otherwise it reads the file and parses it only
// when the text differs.
struct Snapshot {
  std::string file;  // the native path it was read from
  bool missing = true;
  FileIdentity identity;
  bool settled = false;
  std::string text;
  std::shared_ptr<const Store> store;
};

// One per process, made on first use and kept to the end (never destroyed,
// so that a registry call from another library's shutdown still finds it).
struct Cache {
  std::mutex lock;
  Snapshot snapshot;
};
Cache& TheCache() {
  static Cache* cache = new Cache;
  return *cache;
}

std::shared_ptr<const Store> EmptyStore() {
  static const std::shared_ptr<const Store>* empty = new std::shared_ptr<const Store>(std::make_shared<Store>());
  return *empty;
}

// Reads the whole of an open regular file of `size` bytes; false when it
// cannot be read or turns out larger than the limit.
bool ReadAll(int fd, off_t size, std::string& text) {
  text.resize(static_cast<size_t>(size) + 1);  // one more byte finds a file that grew
  size_t have = 0;
  while (have < text.size()) {
    const ssize_t got = ::read(fd, text.data() + have, text.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    have += static_cast<size_t>(got);
    if (have > static_cast<size_t>(kMaxFileSize)) return false;
    if (have == text.size()) text.resize(text.size() * 2);
  }
  text.resize(have);
  return true;
}

// The registry as the file holds it now: a missing file is an empty
// registry; one that cannot be read or does not parse answers ERROR_BADDB.
LSTATUS Load(std::shared_ptr<const Store>& store) {
  const std::string file = RegistryFilePath();
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> guard(cache.lock);
  Snapshot& last = cache.snapshot;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) return ERROR_BADDB;
    last = Snapshot{};
    last.file = file;
    store = EmptyStore();
    return ERROR_SUCCESS;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileSize) return ERROR_BADDB;
  const FileIdentity identity = IdentityOf(info);
  const bool known = last.file == file && !last.missing && last.store != nullptr;
  if (known && last.settled && last.identity == identity) {
    store = last.store;
    return ERROR_SUCCESS;
  }
  std::string text;
  if (!ReadAll(fd, info.st_size, text)) return ERROR_BADDB;
  std::shared_ptr<const Store> current;
  if (known && last.text == text) {
    current = last.store;
  } else {
    auto parsed = std::make_shared<Store>();
    if (!ParseStore(text, *parsed)) return ERROR_BADDB;
    current = std::move(parsed);
  }
  last = Snapshot{file, false, identity, Settled(info), std::move(text), current};
  store = std::move(current);
  return ERROR_SUCCESS;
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

// Writes the registry to a temporary file and puts it in place by one
// rename; the new state becomes what this process knows of the file.
LSTATUS Save(std::shared_ptr<const Store> store) {
  const std::string file = RegistryFilePath();
  const std::string temporary = file + ".tmp." + std::to_string(::getpid());
  std::string text = FormatRegistryText(store->keys);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return ERROR_CANTWRITE;
    out << text;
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
  struct stat info {};
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> guard(cache.lock);
  if (::stat(file.c_str(), &info) == 0) {
    cache.snapshot = Snapshot{file, false, IdentityOf(info), false, std::move(text), std::move(store)};
  } else {
    cache.snapshot = Snapshot{};  // read anew next time
  }
  return ERROR_SUCCESS;
}

// Runs `change` on a copy of the registry under the lock and writes it back
// when the change answers ERROR_SUCCESS and `changed` is set; otherwise the
// registry stays as it was.
template <typename Change>
LSTATUS Modify(Change&& change) {
  try {
    ChangeLock lock;
    if (!lock.held()) return ERROR_CANTWRITE;
    std::shared_ptr<const Store> current;
    LSTATUS status = Load(current);
    if (status != ERROR_SUCCESS) return status;
    auto store = std::make_shared<Store>(*current);
    bool changed = false;
    status = change(*store, changed);
    if (status == ERROR_SUCCESS && changed) status = Save(std::move(store));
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

// Registry text is nearly all ASCII, which widens byte by byte; anything
// else goes through the UTF-8 decoder.
std::wstring Wide(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return FromUtf8(text);
  return std::wstring(text.begin(), text.end());
}

// A quoted string starting at line[at] == '"', as wide text; advances past
// it. Text without escapes is converted straight from the line.
bool Unquote(std::string_view line, size_t& at, std::wstring& value) {
  if (at >= line.size() || line[at] != '"') return false;
  const size_t start = ++at;
  bool escaped = false;
  for (; at < line.size() && line[at] != '"'; ++at) {
    if (line[at] != '\\') continue;
    if (at + 1 >= line.size() || (line[at + 1] != '\\' && line[at + 1] != '"')) return false;
    escaped = true;
    ++at;
  }
  if (at >= line.size()) return false;
  const std::string_view inside = line.substr(start, at - start);
  ++at;
  if (!escaped) {
    value = Wide(inside);
    return true;
  }
  std::string plain;
  plain.reserve(inside.size());
  for (size_t i = 0; i < inside.size(); ++i) plain += inside[i] == '\\' ? inside[++i] : inside[i];
  value = Wide(plain);
  return true;
}

// A key's values are few: a repeated name is looked for among them, and only
// in a key of more values than this through a set of their names.
constexpr size_t kValuesSearchedInTurn = 16;

// Whether the key holds a value of that name already; `names` is the set of
// the key's lower-case names once it has more than a few.
bool RepeatsName(const RegistryKeyRecord& key, const std::wstring& name, std::unordered_set<std::wstring>& names) {
  if (key.values.size() < kValuesSearchedInTurn) {
    for (const auto& value : key.values)
      if (SameName(value.name, name)) return true;
    return false;
  }
  if (names.empty())
    for (const auto& value : key.values) names.insert(Lower(value.name));
  return !names.insert(Lower(name)).second;
}

// One pass over the lines; the key index and each key's values find a
// repeated name at once.
bool ParseStore(const std::string& text, Store& store) {
  // About a key for every hundred bytes, as servers write them.
  constexpr size_t kBytesPerKey = 100;
  Store parsed;
  parsed.index.reserve(text.size() / kBytesPerKey);
  std::unordered_set<std::wstring> names;  // of the current key once it has many values
  bool header = false;
  for (size_t next = 0; next < text.size();) {
    const size_t end = std::min(text.find('\n', next), text.size());
    std::string_view line(text.data() + next, end - next);
    next = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!header) {
      if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
      if (line != kHeader) return false;
      header = true;
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.size() < 3 || line.back() != ']') return false;
      std::wstring path = Wide(line.substr(1, line.size() - 2));
      const std::wstring_view root = std::wstring_view(path).substr(0, path.find(L'\\'));
      if (root != L"HKEY_CLASSES_ROOT" && root != L"HKEY_CURRENT_USER" && root != L"HKEY_LOCAL_MACHINE") return false;
      if (path.find(L"\\\\") != std::wstring::npos || path.back() == L'\\' || path.find(L'[') != std::wstring::npos)
        return false;
      if (!parsed.Add(std::move(path))) return false;
      if (!names.empty()) names.clear();
      continue;
    }
    if (parsed.keys.empty()) return false;
    RegistryValue value;
    size_t at = 0;
    if (line[0] == '@') {
      at = 1;
    } else {
      if (!Unquote(line, at, value.name) || value.name.empty()) return false;
    }
    if (at >= line.size() || line[at] != '=') return false;
    ++at;
    if (at < line.size() && line[at] == '"') {
      if (!Unquote(line, at, value.text) || at != line.size()) return false;
      value.type = REG_SZ;
    } else if (line.substr(at, 6) == "dword:" && line.size() == at + 14) {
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
    if (RepeatsName(parsed.keys.back(), value.name, names)) return false;
    parsed.keys.back().values.push_back(std::move(value));
  }
  if (!header) return false;
  store = std::move(parsed);
  return true;
}

}  // namespace

std::string RegistryFilePath() {
  const std::optional<std::wstring> named = GetEnv(L"TARN_REGISTRY_FILE");
  if (named && !named->empty()) return ToNativePath(*named);
  return DriveRoot(L'C') + "/registry.reg";
}

bool ParseRegistryText(const std::string& text, std::vector<RegistryKeyRecord>& keys) {
  Store store;
  if (!ParseStore(text, store)) return false;
  keys = std::move(store.keys);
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

namespace {

// A value whose name or text would break the file's lines is refused.
LSTATUS StringValue(const wchar_t* name, std::wstring text, RegistryValue& value) {
  value.name = name == nullptr ? L"" : name;
  value.type = REG_SZ;
  if (value.name.find_first_of(L"\r\n") != std::wstring::npos) return ERROR_INVALID_PARAMETER;
  if (text.find_first_of(L"\r\n") != std::wstring::npos) return ERROR_INVALID_PARAMETER;
  value.text = std::move(text);
  return ERROR_SUCCESS;
}

// A tree to remove: its lower-case path, and whether the key itself stays
// with its values cleared (a root, or a tree deleted below a handle).
struct RemovedTree {
  std::wstring lower;
  bool keep_key;
};

// Removes every listed tree in one pass over the index (whose names are the
// keys' lower-case paths already), then moves the kept keys together in file
// order and gives the index their new positions. A key goes when one of its
// ancestors (its path cut at a separator) or the key itself is listed, so
// the work is a hash lookup per level of each key whatever the number of
// trees: a server's removal costs what its registration costs, not its keys
// times the registry's.
void DeleteTrees(Store& store, const std::vector<RemovedTree>& trees, bool& changed) {
  std::unordered_map<std::wstring_view, bool> listed;  // lower-case path -> the key itself stays
  for (const auto& tree : trees) {
    const auto [at, added] = listed.emplace(tree.lower, tree.keep_key);
    if (!added) at->second = at->second && tree.keep_key;
  }
  enum class Fate : unsigned char { kKept, kValuesCleared, kRemoved };
  std::vector<Fate> fates(store.keys.size(), Fate::kKept);
  for (const auto& [name, position] : store.index) {
    const std::wstring_view view(name);
    bool removed = false;
    for (size_t at = view.find(L'\\'); at != std::wstring_view::npos && !removed; at = view.find(L'\\', at + 1))
      removed = listed.count(view.substr(0, at)) != 0;
    const auto itself = listed.find(view);
    if (removed || (itself != listed.end() && !itself->second)) fates[position] = Fate::kRemoved;
    else if (itself != listed.end()) fates[position] = Fate::kValuesCleared;
  }
  constexpr size_t kGone = SIZE_MAX;
  std::vector<size_t> moved_to(store.keys.size(), kGone);
  size_t kept = 0;
  for (size_t i = 0; i < store.keys.size(); ++i) {
    if (fates[i] == Fate::kRemoved) {
      changed = true;
      continue;
    }
    RegistryKeyRecord& record = store.keys[i];
    if (fates[i] == Fate::kValuesCleared && !record.values.empty()) {
      record.values.clear();  // a tree deleted below a handle keeps the key, not its values
      changed = true;
    }
    if (kept != i) store.keys[kept] = std::move(record);
    moved_to[i] = kept++;
  }
  store.keys.resize(kept);
  for (auto entry = store.index.begin(); entry != store.index.end();) {
    if (moved_to[entry->second] == kGone) {
      entry = store.index.erase(entry);
    } else {
      entry->second = moved_to[entry->second];
      ++entry;
    }
  }
}

// Removes the key at `path` with everything below it; `whole` (a root, or
// no sub key) removes what is below and the key's own values, keeping it.
LSTATUS DeleteTree(Store& store, const std::wstring& path, bool whole, bool& changed) {
  if (!whole && store.Find(path) == nullptr) return ERROR_FILE_NOT_FOUND;
  DeleteTrees(store, {RemovedTree{Lower(path), whole}}, changed);
  return ERROR_SUCCESS;
}

}  // namespace

bool ReadRegistryString(HKEY root, const std::wstring& key, const std::wstring& name, std::wstring& value) {
  std::wstring path;
  if (!HandlePath(root, path) || !Append(path, key.c_str())) return false;
  try {
    std::shared_ptr<const Store> store;
    if (Load(store) != ERROR_SUCCESS) return false;
    const RegistryKeyRecord* record = store->Find(path);
    if (record == nullptr) return false;
    const std::wstring lower = Lower(name);
    for (const auto& v : record->values) {
      if (Lower(v.name) == lower && v.type == REG_SZ) {
        value = v.text;
        return true;
      }
    }
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::wstring ModulePathOfAddress(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::wstring();
  char resolved[4096];
  if (::realpath(info.dli_fname, resolved) == nullptr) return FromUtf8(info.dli_fname);
  return FromUtf8(resolved);
}

// A script is one change of the registry: every key and value is written in
// memory and the file once, and a failure leaves the registry as it was.
HRESULT RegisterScript(const RegistryScript& script, const void* module_address) {
  try {
    const std::wstring module = ModulePathOfAddress(module_address);
    std::wstring root;
    if (!HandlePath(script.root, root)) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
    const LSTATUS status = Modify([&](Store& store, bool& changed) -> LSTATUS {
      for (const auto& key : script.keys) {
        std::wstring path = root;
        if (!Append(path, key.path)) return ERROR_INVALID_PARAMETER;
        bool created = false;
        store.Create(path, created);
        changed |= created;
        auto set = [&](const wchar_t* name, const wchar_t* data) -> LSTATUS {
          std::wstring text = data;
          for (size_t at; (at = text.find(L"%MODULE%")) != std::wstring::npos;) text.replace(at, 8, module);
          RegistryValue value;
          const LSTATUS made = StringValue(name, std::move(text), value);
          if (made != ERROR_SUCCESS) return made;
          changed |= Store::SetValue(*store.Find(path), value);
          return ERROR_SUCCESS;
        };
        LSTATUS result = ERROR_SUCCESS;
        if (key.default_value != nullptr) result = set(nullptr, key.default_value);
        for (const auto& value : key.values) {
          if (result != ERROR_SUCCESS) break;
          result = set(value.name, value.data);
        }
        if (result != ERROR_SUCCESS) return result;
      }
      return ERROR_SUCCESS;
    });
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT UnregisterScript(const RegistryScript& script) {
  try {
    std::wstring root;
    if (!HandlePath(script.root, root)) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
    // Every tree the script names goes in one pass; which keys go does not
    // depend on the order (a key already gone is no failure).
    std::vector<RemovedTree> trees;
    for (const auto& key : script.keys) {
      if (key.keep) continue;
      std::wstring path = root;
      if (!Append(path, key.path)) continue;  // a name no key can have is not there
      const bool whole = key.path == nullptr || path.find(L'\\') == std::wstring::npos;
      trees.push_back(RemovedTree{Lower(path), whole});
    }
    const LSTATUS status = Modify([&](Store& store, bool& changed) -> LSTATUS {
      DeleteTrees(store, trees, changed);
      return ERROR_SUCCESS;
    });
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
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
    std::shared_ptr<const Store> store;
    const LSTATUS status = Load(store);
    if (status != ERROR_SUCCESS) return status;
    if (RootName(key) == nullptr || path.find(L'\\') != std::wstring::npos) {
      const RegistryKeyRecord* record = store->Find(path);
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
    if (type == REG_SZ) {
      if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
      const size_t count = size / sizeof(wchar_t);
      std::wstring text(reinterpret_cast<const wchar_t*>(data), count);
      if (const size_t zero = text.find(L'\0'); zero != std::wstring::npos) text.resize(zero);
      const LSTATUS made = StringValue(name, std::move(text), value);
      if (made != ERROR_SUCCESS) return made;
    } else if (type == REG_DWORD) {
      value.name = name == nullptr ? L"" : name;
      value.type = REG_DWORD;
      if (value.name.find_first_of(L"\r\n") != std::wstring::npos) return ERROR_INVALID_PARAMETER;
      if (data == nullptr || size != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
      std::memcpy(&value.number, data, sizeof(DWORD));
    } else {
      return ERROR_INVALID_PARAMETER;
    }
    return Modify([&](Store& store, bool& changed) {
      RegistryKeyRecord* record = store.Find(path);
      if (record == nullptr) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
      changed = Store::SetValue(*record, value);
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
    std::shared_ptr<const Store> store;
    const LSTATUS status = Load(store);
    if (status != ERROR_SUCCESS) return status;
    const RegistryKeyRecord* record = store->Find(path);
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
    return Modify([&](Store& store, bool& changed) { return DeleteTree(store, path, whole, changed); });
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
