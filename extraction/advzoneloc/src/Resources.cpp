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

const ResMgr& Resources() {
  static const ResMgr* const manager = [] {
    HMODULE module = tarn::platform::ModuleOfAddress(&g_moduleAnchor);
    if (module == nullptr) module = &g_moduleAnchor;
    ResMgr::RegisterStringTable(module, kStrings, std::size(kStrings));
    ResMgr* created = new ResMgr();
    created->Init(module, false);
    return created;
  }();
  return *manager;
}

std::wstring& DisplayName() {
  static std::wstring* const text = new std::wstring();
  return *text;
}

std::wstring& Description() {
  static std::wstring* const text = new std::wstring();
  return *text;
}

}  // namespace

std::wstring AdvZoneLocString(unsigned int id) { return Resources().GetString(id); }

const std::wstring& AdvZoneLocMethodName() {
  static const std::wstring* const name = new std::wstring(L"AdvZone");
  return *name;
}

const std::wstring& AdvZoneLocDisplayName() { return DisplayName(); }
const std::wstring& AdvZoneLocDescription() { return Description(); }

void FillModuleTexts() {
  if (DisplayName().empty()) DisplayName() = AdvZoneLocString(AdvZoneLocText::kDisplayName);
  if (Description().empty()) Description() = AdvZoneLocString(AdvZoneLocText::kDescription);
}

// Binds the string table when the module is loaded.
void InitAdvZoneLocResources() { Resources(); }

void ReleaseAdvZoneLocResources() {
  // The table lives in this library: once unloaded, the resource manager
  // must not answer from it.
  ResMgr::UnregisterStringTable(Resources().GetResourceHandle());
}

}  // namespace Tarn
