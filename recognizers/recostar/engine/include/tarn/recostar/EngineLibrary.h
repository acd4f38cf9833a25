// Run-time loading of the RecoStar engine libraries and resolution of their
// entry points.
//
// The engine is not linked to the component. Two holders, one for "img.dll"
// and one for "StdApiRegistry.dll", load their library on first use from the
// engine library folder (set with SetEngineLibraryPath) and keep it until the
// component is unloaded. Each entry point has an EngineEntry that resolves its
// address once and links itself into its library's list, so that unloading can
// forget every resolved address.
//
// A library is only ever loaded by its full path inside the engine folder:
// never by bare name, never from the current directory. The file at that path
// may be the library itself (10000 bytes or more) or a small redirect file
// whose first line names the library to load; the named library must lie
// inside the engine folder as well, otherwise the redirect is refused.
//
// No lock guards the holders: they are written on first use from the thread
// that calls, as the recognizers reach the engine one call at a time.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Types.h"

namespace RecoStar {

class EngineLibrary;

// One entry point of an engine library.
struct EngineEntry {
  FARPROC address = nullptr;       // null until resolved
  EngineLibrary* owner = nullptr;  // null until the entry is linked
  EngineEntry* next = nullptr;     // next resolved entry of the same library

  // The entry's address, resolved and linked on the first call; null when the
  // library or the entry point is missing (the next call tries again).
  FARPROC Get(EngineLibrary& library, const char* libraryName, const char* entryName);
};

class EngineLibrary {
 public:
  // A file this large or larger is the library itself, not a redirect file.
  static constexpr int64_t kRedirectFileLimit = 10000;
  // How much of a redirect file is read; the library's name must end within.
  static constexpr size_t kRedirectReadSize = 1024;

  constexpr EngineLibrary() = default;
  EngineLibrary(const EngineLibrary&) = delete;
  EngineLibrary& operator=(const EngineLibrary&) = delete;
  ~EngineLibrary() { Unload(); }

  FARPROC Resolve(const char* libraryName, const char* entryName, bool optional);
  bool Load(const char* libraryName);
  bool LoadFromRedirectFile(const char* path);
  void Unload();

  bool IsLoaded() const { return module_ != nullptr; }
  bool LoadedHere() const { return loadedHere_; }
  DWORD LastError() const { return lastError_; }
  HMODULE Module() const { return module_; }
  EngineEntry* FirstEntry() const { return firstEntry_; }
  void Link(EngineEntry& entry);

 private:
  bool loadedHere_ = false;
  DWORD lastError_ = 0;
  HMODULE module_ = nullptr;
  EngineEntry* firstEntry_ = nullptr;
};

// The two holders and their library names.
EngineLibrary& ImgLibrary();
EngineLibrary& StdApiLibrary();
extern const char* const kImgLibraryName;     // "img.dll"
extern const char* const kStdApiLibraryName;  // "StdApiRegistry.dll"

// Sets the engine library folder (converted to 8 bits in the current C locale)
// and, when "StdApiRegistry.dll" is already loaded, passes it to the engine.
// False when the text cannot be converted or is empty.
bool SetEngineLibraryPath(const wchar_t* folder);

// The engine library folder as set (8-bit), empty before the first call.
const std::string& GetEngineLibraryPath();

// Forgets the folder and unloads both libraries, in the order of the
// component's unloading (folder, "StdApiRegistry.dll", "img.dll"); the next
// call of a forwarding function loads and resolves anew.
void UnloadEngineLibraries();

}  // namespace RecoStar
