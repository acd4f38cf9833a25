// Loading of the engine libraries by full path from the engine folder, with
// the redirect-file rule, and resolution of their entry points.
#include "tarn/recostar/EngineLibrary.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "tarn/platform/Errors.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/recostar/EngineEntryPoints.h"

namespace RecoStar {

const char* const kImgLibraryName = "img.dll";
const char* const kStdApiLibraryName = "StdApiRegistry.dll";

namespace {

// Loaded with the library's own folder searched for what it needs.
constexpr DWORD kLoadFlags = LOAD_WITH_ALTERED_SEARCH_PATH;

// Declared in the order of construction; the component's unloading frees the
// folder first, then "StdApiRegistry.dll", then "img.dll".
EngineLibrary g_imgLibrary;
EngineLibrary g_stdApiLibrary;
std::string g_libraryFolder;

std::filesystem::path NativeOf(const std::string& ansiPath) {
  return std::filesystem::path(tarn::platform::ToNativePath(tarn::platform::FromAnsi(ansiPath)));
}

// The canonical form of a path whose last parts may not exist yet.
std::filesystem::path Canonical(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path result = std::filesystem::weakly_canonical(path, ec);
  if (ec) return path.lexically_normal();
  return result;
}

// Whether `path` names a file strictly below the engine folder (after links,
// "." and ".." are resolved).
bool IsInsideEngineFolder(const std::filesystem::path& path) {
  if (g_libraryFolder.empty()) return false;
  const std::filesystem::path folder = Canonical(NativeOf(g_libraryFolder));
  const std::filesystem::path file = Canonical(path);
  auto f = folder.begin();
  auto p = file.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator of the folder
    if (p == file.end() || *p != *f) return false;
  }
  return p != file.end();
}

// Whether a Windows-style or native path text is absolute.
bool IsAbsolutePathText(const std::string& text) {
  if (!text.empty() && (text[0] == '\\' || text[0] == '/')) return true;
  return text.size() >= 2 && text[1] == ':';
}

HMODULE LoadByPath(const std::string& path) {
  return LoadLibraryExA(path.c_str(), nullptr, kLoadFlags);
}

}  // namespace

EngineLibrary& ImgLibrary() { return g_imgLibrary; }
EngineLibrary& StdApiLibrary() { return g_stdApiLibrary; }
const std::string& GetEngineLibraryPath() { return g_libraryFolder; }

void EngineLibrary::Link(EngineEntry& entry) {
  entry.owner = this;
  entry.next = firstEntry_;
  firstEntry_ = &entry;
}

FARPROC EngineEntry::Get(EngineLibrary& library, const char* libraryName, const char* entryName) {
  if (address != nullptr) return address;
  address = library.Resolve(libraryName, entryName, false);
  if (owner == nullptr) library.Link(*this);
  return address;
}

FARPROC EngineLibrary::Resolve(const char* libraryName, const char* entryName, bool optional) {
  if (module_ == nullptr && !Load(libraryName != nullptr ? libraryName : "?")) return nullptr;
  FARPROC address = GetProcAddress(module_, entryName != nullptr ? entryName : "?");
  if (address == nullptr && !optional) {
    lastError_ = GetLastError();
    return nullptr;
  }
  lastError_ = 0;
  return address;
}

bool EngineLibrary::Load(const char* libraryName) {
  if (libraryName == nullptr) return false;
  if (g_libraryFolder.empty()) {
    // Without the engine folder there is no full path; a bare name would be
    // searched for in places that the engine does not own.
    lastError_ = ERROR_MOD_NOT_FOUND;
    return false;
  }
  const std::string name = libraryName;
  // A library name is a file name inside the folder, never a path.
  if (name.find_first_of("\\/") != std::string::npos || name == "." || name == "..") {
    lastError_ = ERROR_MOD_NOT_FOUND;
    return false;
  }
  const std::string path = g_libraryFolder + "\\" + name;
  if (!LoadFromRedirectFile(path.c_str())) {
    module_ = LoadByPath(path);
    if (module_ == nullptr) {
      lastError_ = GetLastError();
      if (lastError_ == 0) lastError_ = ERROR_MOD_NOT_FOUND;
      return false;
    }
  }
  loadedHere_ = true;
  lastError_ = 0;
  if (name == kStdApiLibraryName) {
    const char* enginePath = StdApiGetLibraryPath();
    if (enginePath == nullptr || std::strstr(enginePath, g_libraryFolder.c_str()) == nullptr) {
      StdApiSetLibraryPath(g_libraryFolder.c_str(), true);
    }
  }
  return true;
}

bool EngineLibrary::LoadFromRedirectFile(const char* path) {
  if (module_ != nullptr) return true;
  if (path == nullptr) return false;
  const std::filesystem::path native = NativeOf(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(native, ec)) return false;
  const auto size = std::filesystem::file_size(native, ec);
  if (ec || size == 0) return false;
  if (static_cast<int64_t>(size) >= kRedirectFileLimit) {
    // The library itself.
    module_ = LoadByPath(path);
    return module_ != nullptr;
  }
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  std::vector<char> head(kRedirectReadSize);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  const size_t got = static_cast<size_t>(in.gcount());
  std::string text(head.data(), got);
  const size_t lineEnd = text.find('\n');
  if (lineEnd == std::string::npos) {
    // The name must end within what was read.
    if (got == kRedirectReadSize) return false;
  } else {
    text.resize(lineEnd);
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();  // CR LF read as LF
  text.resize(std::strlen(text.c_str()));
  if (text.empty()) return false;
  const std::string target = IsAbsolutePathText(text) ? text : g_libraryFolder + "\\" + text;
  if (!IsInsideEngineFolder(NativeOf(target))) return false;
  module_ = LoadByPath(target);
  return module_ != nullptr;
}

void EngineLibrary::Unload() {
  for (EngineEntry* entry = firstEntry_; entry != nullptr; entry = entry->next) {
    entry->address = nullptr;
  }
  if (module_ != nullptr) {
    if (loadedHere_) FreeLibrary(module_);
    module_ = nullptr;
    loadedHere_ = false;
  }
}

bool SetEngineLibraryPath(const wchar_t* folder) {
  if (folder == nullptr) return false;
  // Counting pass first: a character may take more than one byte.
  const size_t count = std::wcstombs(nullptr, folder, 0);
  if (count == static_cast<size_t>(-1) || count == 0) return false;
  std::vector<char> buffer(count + 1, '\0');
  if (std::wcstombs(buffer.data(), folder, buffer.size()) != count) return false;
  g_libraryFolder.assign(buffer.data(), count);
  if (g_stdApiLibrary.IsLoaded()) StdApiSetLibraryPath(g_libraryFolder.c_str(), true);
  return true;
}

void UnloadEngineLibraries() {
  g_libraryFolder.clear();
  g_stdApiLibrary.Unload();
  g_imgLibrary.Unload();
}

}  // namespace RecoStar
