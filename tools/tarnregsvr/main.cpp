// tarnregsvr [-u] LIBRARY: registers an in-process COM server (its
// DllRegisterServer) into the registry file, or with -u removes it again
// (DllUnregisterServer), as regsvr32 does on Windows. Prints the result and
// exits with 0 on success, 1 when the library cannot be loaded, lacks the
// entry point or the call failed, and 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tarn/tools/CommandLine.h"
#include "tarn/tools/FileProblems.h"

#include "tarn/platform/Com.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Registry.h"
#include "tarn/platform/Text.h"

namespace {

const tarn::tools::Tool kTool = {
    "tarnregsvr",
    "usage: tarnregsvr [-u] LIBRARY\n"
    "\n"
    "Registers the in-process COM server LIBRARY (its DllRegisterServer) in the\n"
    "registry file, or with -u (also /u) removes it again (DllUnregisterServer).\n"
    "The registry file is TARN_REGISTRY_FILE, or else registry.reg in the root\n"
    "folder of drive C ($TARN_DRIVE_ROOT).\n"
    "\n"
    "  -u, /u      unregister\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "\n"
    "Exit status: 0 done, 1 the library cannot be loaded or the call failed,\n"
    "2 wrong command line.\n"};

// The readable form of a result: its name when it is one of the codes that
// registration answers, and always its hexadecimal value.
std::string ResultText(HRESULT code) {
  struct Named {
    HRESULT code;
    const char* name;
  };
  static const Named kNames[] = {
      {S_OK, "S_OK"},
      {E_FAIL, "E_FAIL"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {SELFREG_E_CLASS, "SELFREG_E_CLASS"},
      {SELFREG_E_TYPELIB, "SELFREG_E_TYPELIB"},
      {HRESULT_FROM_WIN32(ERROR_BADDB), "the registry file is not readable"},
      {HRESULT_FROM_WIN32(ERROR_CANTWRITE), "the registry file cannot be written"},
  };
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned int>(code));
  for (const Named& n : kNames)
    if (n.code == code) return std::string(n.name) + " (" + hex + ")";
  return hex;
}

// Whether the file starts as a shared library does (the ELF mark), so that
// a text or image file is named as such instead of by the loader's message.
bool IsSharedLibrary(const char* path) {
  static constexpr char kElfMark[] = {0x7f, 'E', 'L', 'F'};
  char start[sizeof kElfMark] = {};
  std::ifstream in(path, std::ios::binary);
  return in.read(start, sizeof start) && std::memcmp(start, kElfMark, sizeof kElfMark) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = tarn::tools::StandardOptions(kTool, argc, argv)) return *answered;
  bool unregister = false;
  const char* library = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "-u" || argument == "/u") {
      unregister = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return tarn::tools::UsageError(kTool, "unknown option " + argument);
    } else if (library != nullptr) {
      return tarn::tools::UsageError(kTool, "one LIBRARY only, not also " + argument);
    } else {
      library = argv[i];
    }
  }
  if (library == nullptr || *library == 0) return tarn::tools::UsageError(kTool, "LIBRARY is missing");
  // A path, or a name that is there in the current folder, names the file
  // itself, which can be checked before the loader tries it; any other bare
  // name is looked for along the loader's search path.
  std::error_code error;
  const bool file_named = std::strchr(library, '/') != nullptr || std::filesystem::exists(library, error);
  if (const std::string why = file_named ? tarn::tools::WhyUnreadable(library) : ""; !why.empty())
    return tarn::tools::Fail(kTool, std::string(library) + ": cannot be loaded: " + why);
  if (file_named && !IsSharedLibrary(library))
    return tarn::tools::Fail(kTool, std::string(library) + ": cannot be loaded: not a shared library (ELF) file");
  HMODULE module = LoadLibraryExW(tarn::platform::FromUtf8(library).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    // A bare name the loader does not find is said in plain words.
    const std::string why = file_named ? tarn::platform::LastLoadErrorText()
                                       : "no such file or folder, nor a library of that name on the library search path";
    return tarn::tools::Fail(kTool, std::string(library) + ": cannot be loaded: " + why);
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto call = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, entry));
  if (call == nullptr) return tarn::tools::Fail(kTool, std::string(library) + ": has no entry point " + entry);
  const HRESULT result = call();
  const std::string registry = tarn::platform::RegistryFilePath();
  if (SUCCEEDED(result)) {
    std::printf("%s in %s succeeded for %s: %s\n", entry, registry.c_str(), library, ResultText(result).c_str());
  } else {
    tarn::tools::Say(kTool, std::string(library) + ": " + entry + " in " + registry + " failed: " + ResultText(result));
  }
  // The server stays loaded until the program ends: the libraries it
  // brings along keep state for the life of the process, which unloading
  // them here would cut loose.
  return SUCCEEDED(result) ? 0 : 1;
}
