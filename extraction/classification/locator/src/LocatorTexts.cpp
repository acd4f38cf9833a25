// The TarnClassification string table, registered with the resource
// manager under the library's module handle when it is loaded (or on first
// use) and taken back when it is unloaded.
#include "internal/LocatorTexts.h"

#include "tarn/ModuleStrings.h"

namespace Tarn {

namespace {

constexpr ResString kStrings[] = {
    {kTextNoProject, L"No project selected"},
    {kTextNone, L"<none>"},
    {kTextDisplayName, L"Classification Locator"},
    {kTextDescription, L"Retrieves the class of a document using a different project."},
    {kTextCopyFailed, L"Failed to copy project"},
    {kTextCreateFolder, L"Failed to create directory \"%s\""},
};

TARN_MODULE_STRINGS(g_strings, kStrings);
// The display name and the description are filled by the first locator
// made in the process.
constinit MethodTexts g_texts(g_strings, L"Classification", kTextDisplayName, kTextDescription,
                              MethodTexts::kFilledByFirstMethod);

}  // namespace

void MakeLocatorStatics() { g_texts.Attach(); }
void ReleaseLocatorStatics() { g_strings.Detach(); }
MethodTexts& LocatorMethodTexts() { return g_texts; }

std::wstring LocatorText(unsigned int id) { return g_strings.Get(id); }

std::wstring LocatorText(unsigned int id, const std::wstring& insert) { return g_strings.Get(id, insert.c_str()); }

}  // namespace Tarn
