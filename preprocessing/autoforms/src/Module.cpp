// The TarnAutoFrm module: its string table and the steps taken when the
// library is loaded (bind the texts) and unloaded (remove the factory, so
// no factory of an unloaded library stays registered, then the texts).
#include "internal/AutoFormsTexts.h"
#include "tarn/AutoFormsPreprocessingFactory.h"
#include "tarn/ModuleStrings.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn::AutoFormsTexts {
namespace {

constexpr ResString kStrings[] = {
    {kDisplayName, L"Automatic Forms Preprocessing"},
    {kDescription, L"Automatically removes lines from forms"},
};

TARN_MODULE_STRINGS(g_strings, kStrings);
constinit MethodTexts g_texts(g_strings, L"AutoFormsPrep", kDisplayName, kDescription,
                              MethodTexts::kFilledByFirstMethod);

}  // namespace

void Attach() { g_texts.Attach(); }
void FillOnFirstMethod() { g_texts.Fill(); }

const std::wstring& Name() { return g_texts.Name(); }
const std::wstring& DisplayName() { return g_texts.DisplayName(); }
const std::wstring& Description() { return g_texts.Description(); }

TARN_LIBRARY_MODULE(Attach, UnregisterAutoFormsPreprocessing, [] { g_strings.Detach(); });

}  // namespace Tarn::AutoFormsTexts
