// The TarnText string table, registered with the resource manager on first
// use under the library's module handle.
#include "internal/TextResources.h"
#include "internal/ModuleStatics.h"

#include <iterator>

#include "tarn/ResMgr.h"
#include "tarn/platform/Module.h"

namespace Tarn {

namespace {

constexpr ResString kStrings[] = {
    {kTextSaveError, L"Error while saving TextClassifier."},
    {kTextLoadError, L"Error while loading TextClassifier."},
};

ResMgr* g_manager = nullptr;  // made at load, given back at unload

const ResMgr& Resources() {
  if (g_manager == nullptr) {
    HMODULE module = tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&TextString));
    if (module == nullptr) module = const_cast<ResString*>(kStrings);
    ResMgr::RegisterStringTable(module, kStrings, std::size(kStrings));
    g_manager = new ResMgr();
    g_manager->Init(module, false);
  }
  return *g_manager;
}

}  // namespace

void ReleaseTextResources() {
  if (g_manager == nullptr) return;
  ResMgr::UnregisterStringTable(g_manager->GetResourceHandle());
  delete g_manager;
  g_manager = nullptr;
}

std::wstring TextString(unsigned int id) { return Resources().GetString(id); }

}  // namespace Tarn
