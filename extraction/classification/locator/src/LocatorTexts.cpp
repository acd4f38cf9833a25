// The TarnClassification string table, registered with the resource
// manager on first use under the library's module handle.
#include "internal/LocatorTexts.h"

#include <iterator>

#include "tarn/ResMgr.h"
#include "tarn/platform/Module.h"

namespace Tarn {

namespace {

constexpr ResString kStrings[] = {
    {kTextNoProject, L"No project selected"},
    {kTextNone, L"<none>"},
    {kTextDisplayName, L"Classification Locator"},
    {kTextDescription, L"Retrieves the class of a document using a different project."},
    {kTextCopyFailed, L"Failed to copy project"},
    {kTextCreateFolder, L"Failed to create directory \"%s\""},
};

ResMgr* g_manager = nullptr;  // made at load, given back at unload

const ResMgr& Resources() {
  if (g_manager == nullptr) {
    HMODULE module = tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&kStrings));
    if (module == nullptr) module = const_cast<ResString*>(kStrings);
    ResMgr::RegisterStringTable(module, kStrings, std::size(kStrings));
    g_manager = new ResMgr();
    g_manager->Init(module, false);
  }
  return *g_manager;
}

}  // namespace

void ReleaseLocatorTexts() {
  if (g_manager == nullptr) return;
  ResMgr::UnregisterStringTable(g_manager->GetResourceHandle());
  delete g_manager;
  g_manager = nullptr;
}

std::wstring LocatorText(unsigned int id) { return Resources().GetString(id); }

std::wstring LocatorText(unsigned int id, const std::wstring& insert) {
  return Resources().GetString(id, insert.c_str(), nullptr, nullptr);
}

}  // namespace Tarn
