// The module's string table and module-wide texts (see A2iAZoneLocTexts.h).
// The table is a constant array, registered with the resource manager under
// the module's handle when the library is loaded; the texts are made then
// and given back when it is unloaded.
#include "internal/A2iAZoneLocTexts.h"
#include "tarn/ModuleStrings.h"

namespace Tarn {
namespace {

constexpr ResString kStrings[] = {
    {100, L"A2iA Zone Locator"},
    {101, L"Locates zones on a document."},
    {102, L"No reference image set."},
    {103, L"Corrupt TBL string."},
    {105, L"Not supported A2iA DocumentType: %s. All changes will be discarded."},
};

TARN_MODULE_STRINGS(g_strings, kStrings);
constinit MethodTexts g_texts(g_strings, L"A2iAZone", A2iAZoneLocText::kDisplayName, A2iAZoneLocText::kDescription,
                              MethodTexts::kFilledByFirstMethod);

}  // namespace

std::wstring A2iAZoneLocString(unsigned int id) { return g_strings.Get(id); }
const std::wstring& A2iAZoneLocMethodName() { return g_texts.Name(); }
const std::wstring& A2iAZoneLocDisplayName() { return g_texts.DisplayName(); }
const std::wstring& A2iAZoneLocDescription() { return g_texts.Description(); }
void FillA2iAZoneLocTexts() { g_texts.Fill(); }

void InitA2iAZoneLocResources() { g_texts.Attach(); }
void ReleaseA2iAZoneLocResources() { g_strings.Detach(); }

}  // namespace Tarn
