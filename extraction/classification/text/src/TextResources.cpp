// The TarnText string table, registered with the resource manager on first
// use under the library's module handle.
#include "internal/TextResources.h"

#include <iterator>

#include "tarn/ResMgr.h"
#include "tarn/platform/Module.h"

namespace Tarn {

namespace {

constexpr ResString kStrings[] = {
    {kTextSaveError, L"Error while saving TextClassifier."},
    {kTextLoadError, L"Error while loading TextClassifier."},
};

const ResMgr& Resources() {
  static const ResMgr* manager = [] {
    HMODULE module = tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&TextString));
    if (module == nullptr) module = const_cast<ResString*>(kStrings);
    ResMgr::RegisterStringTable(module, kStrings, std::size(kStrings));
    auto* made = new ResMgr();  // lives until the process ends
    made->Init(module, false);
    return made;
  }();
  return *manager;
}

}  // namespace

std::wstring TextString(unsigned int id) { return Resources().GetString(id); }

}  // namespace Tarn
