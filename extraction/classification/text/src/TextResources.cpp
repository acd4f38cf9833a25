// The TarnText string table, registered with the resource manager under the
// library's module handle when it is loaded (or on first use) and taken
// back when it is unloaded.
#include "internal/TextResources.h"

#include "internal/ModuleStatics.h"
#include "tarn/ModuleStrings.h"

namespace Tarn {

namespace {

constexpr ResString kStrings[] = {
    {kTextSaveError, L"Error while saving TextClassifier."},
    {kTextLoadError, L"Error while loading TextClassifier."},
};

TARN_MODULE_STRINGS(g_strings, kStrings);

}  // namespace

void ReleaseTextResources() { g_strings.Detach(); }

std::wstring TextString(unsigned int id) { return g_strings.Get(id); }

}  // namespace Tarn
