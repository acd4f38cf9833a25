// The mixed-print component's string table (see Resources.h).
#include "Resources.h"

#include "tarn/ModuleStrings.h"

namespace Tarn {
namespace {

constexpr ResString kStrings[] = {
    {105, L"Mixed Print"},
    {106, L"Page Recognizer Mixed Print"},
    {107, L"Mixed Print"},
    {108, L"Page Recognizer Mixed Print"},
    {112, L"Mixed Print"},
    {200, L"At least one of the required arguments is NULL."},
    {201, L"Recognize failed: %s"},
    {202, L"Feature not supported"},
    {301, L"Could not initialize engine. (%s)"},
    {303, L"Could not perform recognition. (%s)"},
    {306, L"Could not load Mixed DLL \"%s\""},
    {309, L"Hand_Print_Sense failed: %s"},
    {310, L"Hand_Print_Sense failed with an unknown error."},
};

TARN_MODULE_STRINGS(g_strings, kStrings);

}  // namespace

std::wstring MixedString(unsigned int id) { return g_strings.Get(id); }

std::wstring MixedString(unsigned int id, const std::wstring& inserted) {
  return g_strings.Get(id, inserted.c_str(), L"", L"");
}

void ReleaseMixedResources() { g_strings.Detach(); }

}  // namespace Tarn
