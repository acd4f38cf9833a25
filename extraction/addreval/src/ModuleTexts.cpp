// The module's string table and shared texts (see internal/ModuleTexts.h).
#include "internal/ModuleTexts.h"

namespace Tarn::addreval {

namespace {

constexpr ResString kStrings[] = {
    {kDisplayNameId, L"Address Evaluator"},
    {kDescriptionId, L"Evaluate address located by other locators."},
    {kNoDatabaseId, L"No database selected."},
    {kDatabaseMissingId, L"Database does not exist in this project."},
    {kInconsistentId, L"Inconsistent definition for address locator. Please check definition first. "},
};

TARN_MODULE_STRINGS(g_strings, kStrings);

}  // namespace

ModuleStrings& Strings() { return g_strings; }

// Made on first use, which the library's attach step makes happen, so that
// it outlives the detach step.
ModuleTexts& Texts() {
  static ModuleTexts texts{L"AddressEval", L"", L""};
  return texts;
}

void FillMethodTexts() {
  ModuleTexts& texts = Texts();
  if (texts.displayName.empty()) texts.displayName = g_strings.Get(kDisplayNameId);
  if (texts.description.empty()) texts.description = g_strings.Get(kDescriptionId);
}

}  // namespace Tarn::addreval
