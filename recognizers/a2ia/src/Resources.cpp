// The string table of CvnA2iA2 and its registration with the host's
// resource manager (see internal/Resources.h).
#include "internal/Resources.h"

#include "tarn/ModuleStrings.h"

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

TARN_MODULE_STRINGS(g_strings, kStrings);

}  // namespace

std::wstring A2iAString(unsigned int id) { return g_strings.Get(id); }

std::wstring A2iAString(unsigned int id, const std::wstring& first) { return g_strings.Get(id, first.c_str()); }

void ReleaseA2iAResources() { g_strings.Detach(); }

}  // namespace Tarn
