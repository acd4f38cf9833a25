// tarnregsvr [-u] LIBRARY: registers an in-process COM server (its
// DllRegisterServer) into the registry file, or with -u removes it again
// (DllUnregisterServer), as regsvr32 does on Windows. Prints the result and
// exits with 0 on success, 1 when the call failed and 2 for a wrong command
// line or a library that cannot be loaded or lacks the entry point.
#include <cstdio>
#include <cstring>
#include <string>

#include "tarn/platform/Com.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Registry.h"
#include "tarn/platform/Text.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  const char* library = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0 || std::strcmp(argv[i], "/u") == 0) unregister = true;
    else if (library == nullptr) library = argv[i];
    else library = "";
  }
  if (library == nullptr || *library == 0) {
    std::fprintf(stderr, "usage: tarnregsvr [-u] LIBRARY\n");
    return 2;
  }
  HMODULE module = LoadLibraryExW(tarn::platform::FromUtf8(library).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    std::fprintf(stderr, "tarnregsvr: %s cannot be loaded: %s\n", library,
                 tarn::platform::LastLoadErrorText().c_str());
    return 2;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto call = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, entry));
  if (call == nullptr) {
    std::fprintf(stderr, "tarnregsvr: %s has no entry point %s\n", library, entry);
    return 2;
  }
  const HRESULT result = call();
  const std::string registry = tarn::platform::RegistryFilePath();
  if (SUCCEEDED(result)) {
    std::printf("%s in %s succeeded for %s: %s\n", entry, registry.c_str(), library, ResultText(result).c_str());
  } else {
    std::fprintf(stderr, "%s in %s failed for %s: %s\n", entry, registry.c_str(), library, ResultText(result).c_str());
  }
  // The server stays loaded until the program ends: the libraries it
  // brings along keep state for the life of the process, which unloading
  // them here would cut loose.
  return SUCCEEDED(result) ? 0 : 1;
}
