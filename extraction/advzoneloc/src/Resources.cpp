// The module's string table and module-wide texts (see AdvZoneLocTexts.h).
// The table is a constant array, registered with the resource manager under
// the module's handle when the library is loaded; the texts are made then
// and given back when it is unloaded.
#include "internal/AdvZoneLocTexts.h"
#include "tarn/ModuleStrings.h"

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

}  // namespace

TARN_MODULE_METHOD_TEXTS(AdvZoneLocStrings, AdvZoneLocTexts, kStrings, L"AdvZone", AdvZoneLocText::kDisplayName,
                         AdvZoneLocText::kDescription, kFilledByFirstMethod);

}  // namespace Tarn
