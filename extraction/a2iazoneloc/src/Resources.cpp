// The module's string table and module-wide texts (see A2iAZoneLocTexts.h).
// The table is a constant array, registered with the resource manager under
// the module's handle on first use; the texts are plain pointers made on
// first use and given back when the library is unloaded.
#include <iterator>

#include "internal/A2iAZoneLocTexts.h"
#include "tarn/ResMgr.h"
#include "tarn/platform/Module.h"

namespace Tarn {
namespace {

constexpr ResString kStrings[] = {
    {100, L"A2iA Zone Locator"},
    {101, L"Locates zones on a document."},
    {102, L"No reference image set."},
    {103, L"Corrupt TBL string."},
    {105, L"Not supported A2iA DocumentType: %s. All changes will be discarded."},
};

int g_moduleAnchor = 0;

ResMgr* g_manager = nullptr;
std::wstring* g_methodName = nullptr;
std::wstring* g_displayName = nullptr;
std::wstring* g_description = nullptr;

const ResMgr& Resources() {
  if (g_manager == nullptr) {
    HMODULE module = tarn::platform::ModuleOfAddress(&g_moduleAnchor);
    if (module == nullptr) module = &g_moduleAnchor;
    ResMgr::RegisterStringTable(module, kStrings, std::size(kStrings));
    g_manager = new ResMgr();
    g_manager->Init(module, false);
  }
  return *g_manager;
}

std::wstring& Text(std::wstring*& text) {
  if (text == nullptr) text = new std::wstring();
  return *text;
}

}  // namespace

std::wstring A2iAZoneLocString(unsigned int id) { return Resources().GetString(id); }

const std::wstring& A2iAZoneLocMethodName() {
  std::wstring& name = Text(g_methodName);
  if (name.empty()) name = L"A2iAZone";
  return name;
}

const std::wstring& A2iAZoneLocDisplayName() { return Text(g_displayName); }
const std::wstring& A2iAZoneLocDescription() { return Text(g_description); }

void FillA2iAZoneLocTexts() {
  if (Text(g_displayName).empty()) Text(g_displayName) = A2iAZoneLocString(A2iAZoneLocText::kDisplayName);
  if (Text(g_description).empty()) Text(g_description) = A2iAZoneLocString(A2iAZoneLocText::kDescription);
}

void InitA2iAZoneLocResources() {
  Resources();
  A2iAZoneLocMethodName();
  Text(g_displayName);
  Text(g_description);
}

void ReleaseA2iAZoneLocResources() {
  // The table lives in this library: once unloaded, the resource manager
  // must not answer from it.
  if (g_manager != nullptr) ResMgr::UnregisterStringTable(g_manager->GetResourceHandle());
  delete g_manager;
  g_manager = nullptr;
  for (std::wstring** text : {&g_methodName, &g_displayName, &g_description}) {
    delete *text;
    *text = nullptr;
  }
}

}  // namespace Tarn
