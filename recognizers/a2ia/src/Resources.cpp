// The string table of CvnA2iA2 and its registration with the host's
// resource manager (see internal/Resources.h).
#include "internal/Resources.h"

#include <iterator>
#include <mutex>

#include "tarn/ResMgr.h"
#include "tarn/platform/Module.h"

namespace Tarn {
namespace {

constexpr ResString kStrings[] = {
    {200, L"At least one of the required arguments is NULL."},
    {201, L"Recognize failed: %s"},
    {202, L"Feature not supported"},
    {306, L"Could not load A2iA DLL \"%s\""},
    {309, L"Could not create instance of PnxXDocChars for output."},
    {311, L"The document type is not supported."},
    {312, L"Document could not be processed with A2IA OCR Engine. A2iA reported: "},
};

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

std::wstring A2iAString(unsigned int id) { return Resources().GetString(id); }

std::wstring A2iAString(unsigned int id, const std::wstring& first) {
  return Resources().GetString(id, first.c_str(), nullptr, nullptr);
}

void ReleaseA2iAResources() {
  std::lock_guard<std::mutex> lock(g_registrationMutex);
  if (g_registeredModule == nullptr) return;
  ResMgr::UnregisterStringTable(g_registeredModule);
  g_registeredModule = nullptr;
}

}  // namespace Tarn
