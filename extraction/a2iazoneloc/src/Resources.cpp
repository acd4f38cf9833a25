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

}  // namespace

TARN_MODULE_METHOD_TEXTS(A2iAZoneLocStrings, A2iAZoneLocTexts, kStrings, L"A2iAZone", A2iAZoneLocText::kDisplayName,
                         A2iAZoneLocText::kDescription, kFilledByFirstMethod);

}  // namespace Tarn
