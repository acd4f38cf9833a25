// The base library's file helpers over std::filesystem on the native paths
// that the platform layer maps the system's paths to.
#include "tarn/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "tarn/StringUtils.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace Tarn {
namespace {

namespace fs = std::filesystem;

fs::path Native(const std::wstring& path) { return fs::path(tarn::platform::ToNativePath(path)); }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Adds a backslash only where the folder does not already end in a separator; an empty folder
// leaves the name relative.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  if (IsSeparator(folder.back())) return folder + name;
  return folder + L"\\" + name;
}

// A folder is reported as a folder whatever its access rights. For other entries, read-only means
// that this process may not write them.
uint32_t AttributesOf(const fs::directory_entry& entry) {
  std::error_code error;
  if (entry.is_directory(error)) return FILE_ATTRIBUTE_DIRECTORY;
  const std::string native = entry.path().string();
  return ::access(native.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

// Open searches by handle; each holds the entries still to hand out.
struct Search {
  // A snapshot taken by TarnFindFirst, so files created or deleted during the search do not
  // disturb the walk.
  std::vector<TarnFindData> entries;
  size_t next = 0;
};

// Guards both the map of searches and the last handle; take it before touching either.
std::mutex& SearchMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<intptr_t, Search>& Searches() {
  static std::map<intptr_t, Search> searches;
  return searches;
}

intptr_t& LastHandle() {
  static intptr_t handle = 0;
  return handle;
}

}  // namespace

bool TarnFileExists(const std::wstring& path) { return tarn::platform::FileExists(path); }

bool TarnFolderExists(const std::wstring& path) { return tarn::platform::FolderExists(path); }

bool CreateFolder(const std::wstring& path) { return !path.empty() && tarn::platform::CreateFolders(path); }

// The status is read without following links, so a link to a folder counts as a link and is
// removed itself, while a real folder is refused.
bool TarnDeleteFile(const std::wstring& path) {
  std::error_code error;
  const fs::path native = Native(path);
  if (fs::is_directory(fs::symlink_status(native, error))) return false;
  return fs::remove(native, error);
}

// Removes only an empty folder, since remove fails on one with content. A link to a folder is
// refused here and left to TarnDeleteFile.
bool TarnRmDir(const std::wstring& path) {
  std::error_code error;
  const fs::path native = Native(path);
  if (!fs::is_directory(fs::symlink_status(native, error))) return false;
  return fs::remove(native, error);
}

bool TarnDelTree(const std::wstring& path) {
  std::error_code error;
  const fs::path native = Native(path);
  if (!fs::is_directory(fs::symlink_status(native, error))) return false;
  // remove_all removes links inside the tree as links, never what they name.
  fs::remove_all(native, error);
  return !error;
}

bool TarnCopyFile(const std::wstring& source, const std::wstring& target, bool failIfExists) {
  return CopyFileW(source.c_str(), target.c_str(), failIfExists ? TRUE : FALSE) != FALSE;
}

// Copies the regular files of one folder level whose names match the mask; subfolders are not
// entered. No matching file still counts as success.
bool CopyFiles(const std::wstring& sourceFolder, const std::wstring& targetFolder, const std::wstring& mask,
               bool createTarget, bool overwrite) {
  if (!TarnFolderExists(sourceFolder)) return false;
  if (!TarnFolderExists(targetFolder)) {
    if (!createTarget || !CreateFolder(targetFolder)) return false;
  }
  std::vector<std::wstring> names;
  std::error_code error;
  // The names are collected before the first copy, so an error while listing returns false with no
  // file copied.
  for (fs::directory_iterator it(Native(sourceFolder), error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::wstring name = tarn::platform::FromUtf8(it->path().filename().string());
    if (MatchesFileMask(name, mask)) names.push_back(name);
  }
  if (error) return false;
  // Directory order is unspecified; sorting makes the copy order repeatable, and with it which
  // files are already there when a copy fails.
  std::sort(names.begin(), names.end());
  for (const std::wstring& name : names) {
    const std::wstring target = JoinPath(targetFolder, name);
    // An existing target is skipped and does not count as a failure.
    if (!overwrite && TarnFileExists(target)) continue;
    // Stops at the first failure and leaves the files copied so far in place.
    if (!TarnCopyFile(JoinPath(sourceFolder, name), target, false)) return false;
  }
  return true;
}

// A missing first file is never newer, and an existing one is newer than a missing other. Equal
// times give false.
bool FileIsNewerByDate(const std::wstring& path, const std::wstring& other) {
  FILETIME first{}, second{};
  if (!GetFileLastWriteTime(path.c_str(), &first)) return false;
  if (!GetFileLastWriteTime(other.c_str(), &second)) return true;
  return CompareFileTime(&first, &second) > 0;
}

// The separator is dropped: "a\b\c.txt" gives "a\b", and a bare name gives an empty folder.
std::wstring GetPathFolder(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

std::wstring GetPathFileName(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Compares without regard to case; "?" stands for exactly one character and "*" for any run, also
// an empty one.
bool MatchesFileMask(const std::wstring& name, const std::wstring& mask) {
  // "*.*" is every name on Windows, also one without a dot.
  if (mask == L"*.*" || mask == L"*") return true;
  // Iterative wildcard match with one back-track point for the last "*".
  size_t n = 0, m = 0, starMask = std::wstring::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == L'?' || TarnFoldCase(mask[m]) == TarnFoldCase(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == L'*') {
      // Remembers the star and first lets it match nothing; the branch below widens it when the
      // rest does not fit.
      starMask = m++;
      starName = n;
    } else if (starMask != std::wstring::npos) {
      // Lets the last star take one more character and retries the mask behind it. For "*ab" on
      // "aab", the star first takes nothing, "a" fits and "b" fails on the second "a"; then the
      // star takes the first "a" and "ab" fits. Earlier stars need no retry.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == L'*') ++m;
  // A trailing ".*" also matches a name without an extension.
  if (m + 2 == mask.size() && mask[m] == L'.' && mask[m + 1] == L'*') return true;
  return m == mask.size();
}

// Returns -1 when the folder does not exist or nothing matches. Otherwise the first entry is
// already in data, and the handle stays open until TarnFindClose.
intptr_t TarnFindFirst(const std::wstring& pattern, TarnFindData& data) {
  const std::wstring folder = GetPathFolder(pattern);
  const std::wstring mask = GetPathFileName(pattern);
  Search search;
  std::error_code error;
  // A pattern without a folder part searches the current folder.
  const fs::path nativeFolder = folder.empty() ? fs::path(".") : Native(folder);
  if (!fs::is_directory(nativeFolder, error)) return -1;
  // The directory iterator leaves out "." and "..", which a Windows search reports, so they are
  // added by hand ahead of the sorted entries.
  for (const wchar_t* dots : {L".", L".."}) {
    if (MatchesFileMask(dots, mask)) search.entries.push_back({FILE_ATTRIBUTE_DIRECTORY, dots});
  }
  std::vector<TarnFindData> found;
  for (fs::directory_iterator it(nativeFolder, error), end; !error && it != end; it.increment(error)) {
    const std::wstring name = tarn::platform::FromUtf8(it->path().filename().string());
    if (MatchesFileMask(name, mask)) found.push_back({AttributesOf(*it), name});
  }
  std::sort(found.begin(), found.end(), [](const TarnFindData& a, const TarnFindData& b) { return a.name < b.name; });
  search.entries.insert(search.entries.end(), found.begin(), found.end());
  if (search.entries.empty()) return -1;
  data = search.entries[0];
  search.next = 1;
  std::lock_guard<std::mutex> lock(SearchMutex());
  // Counting up before use makes the first handle 1, so neither 0 nor the -1 for failure is given
  // out.
  const intptr_t handle = ++LastHandle();
  Searches().emplace(handle, std::move(search));
  return handle;
}

// Gives false both for an unknown handle and at the end of the entries. A search that has run out
// still occupies the map until it is closed.
bool TarnFindNext(intptr_t handle, TarnFindData& data) {
  std::lock_guard<std::mutex> lock(SearchMutex());
  auto it = Searches().find(handle);
  if (it == Searches().end() || it->second.next >= it->second.entries.size()) return false;
  data = it->second.entries[it->second.next++];
  return true;
}

void TarnFindClose(intptr_t handle) {
  std::lock_guard<std::mutex> lock(SearchMutex());
  Searches().erase(handle);
}

}  // namespace Tarn
