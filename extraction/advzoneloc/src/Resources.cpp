// The module's string table and module-wide texts (see AdvZoneLocTexts.h).
// The table is a constant array, registered with the resource manager under
// the module's handle on first use; the texts are built on first use and
// never destroyed, so that the module's unloading still finds them.
#include <iterator>

#include "internal/AdvZoneLocTexts.h"
#include "tarn/ResMgr.h"
#include "tarn/platform/Module.h"

namespace Tarn {
namespace {

constexpr ResString kStrings[] = {
    {100, L"Advanced Zone Locator"},
    {101, L"Locates zones on a document."},
    {102, L"Profile"},
    {103, L"No reference image set."},
    {104, L"(Layout)"},
    {105, L"(Lines)"},
    {106, L"(OCR)"},
    {107, L"0.00% (Error)"},
    {108, L"100.00% (None)"},
    {109, L"(Error)"},
    {110, L"Local re-registration failed for more than the allowed max. percentage of fields."},
    {111, L"Local re-registration failed. There is not enough data available for correction."},
    {112, L"Local re-registration and correction failed."},
    {115, L"Invalid anchors:"},
    {116, L"Registration with manual anchors failed."},
};

int g_moduleAnchor = 0;

// Made on first use and given back when the library is unloaded (after the
// factory that answers the texts is removed). Plain pointers, so that no
// destructor of this library runs in an order of its own.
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

std::wstring& DisplayName() { return Text(g_displayName); }
std::wstring& Description() { return Text(g_description); }

}  // namespace

std::wstring AdvZoneLocString(unsigned int id) { return Resources().GetString(id); }

const std::wstring& AdvZoneLocMethodName() {
  std::wstring& name = Text(g_methodName);
  if (name.empty()) name = L"AdvZone";
  return name;
}

const std::wstring& AdvZoneLocDisplayName() { return DisplayName(); }
const std::wstring& AdvZoneLocDescription() { return Description(); }

void FillModuleTexts() {
  if (DisplayName().empty()) DisplayName() = AdvZoneLocString(AdvZoneLocText::kDisplayName);
  if (Description().empty()) Description() = AdvZoneLocString(AdvZoneLocText::kDescription);
}

// Binds the string table when the module is loaded.
void InitAdvZoneLocResources() {
  Resources();
  AdvZoneLocMethodName();
  DisplayName();
  Description();
}

void ReleaseAdvZoneLocResources() {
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
