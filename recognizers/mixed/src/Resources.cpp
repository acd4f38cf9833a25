#include "Resources.h"

#include <iterator>
#include <mutex>

#include "tarn/ResMgr.h"
#include "tarn/platform/Module.h"

namespace Tarn {
namespace {

constexpr ResString kStrings[] = {
    {105, L"Mixed Print"},
    {106, L"Page Recognizer Mixed Print"},
    {107, L"Mixed Print"},
    {108, L"Page Recognizer Mixed Print"},
    {112, L"Mixed Print"},
    {200, L"At least one of the required arguments is NULL."},
    {201, L"Recognize failed: %s"},
    {202, L"Feature not supported"},
    {301, L"Could not initialize engine. (%s)"},
    {303, L"Could not perform recognition. (%s)"},
    {306, L"Could not load Mixed DLL \"%s\""},
    {309, L"Hand_Print_Sense failed: %s"},
    {310, L"Hand_Print_Sense failed with an unknown error."},
};

// Constant-initialised, so that the detach step can read them whatever the
// order in which the library's objects are destroyed.
constinit std::mutex g_registrationMutex;
constinit HMODULE g_registeredModule = nullptr;

ResMgr& Manager() {
  static ResMgr manager;
  return manager;
}

const ResMgr& Resources() {
  std::lock_guard<std::mutex> lock(g_registrationMutex);
  ResMgr& manager = Manager();
  if (g_registeredModule == nullptr) {
    HMODULE module = tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&Resources));
    if (module == nullptr) module = const_cast<ResString*>(kStrings);
    ResMgr::RegisterStringTable(module, kStrings, std::size(kStrings));
    manager.Init(module, false);
    g_registeredModule = module;
  }
  return manager;
}

}  // namespace

std::wstring MixedString(unsigned int id) { return Resources().GetString(id); }

std::wstring MixedString(unsigned int id, const std::wstring& inserted) {
  return Resources().GetString(id, inserted.c_str(), L"", L"");
}

void ReleaseMixedResources() {
  std::lock_guard<std::mutex> lock(g_registrationMutex);
  if (g_registeredModule == nullptr) return;
  ResMgr::UnregisterStringTable(g_registeredModule);
  g_registeredModule = nullptr;
}

}  // namespace Tarn
