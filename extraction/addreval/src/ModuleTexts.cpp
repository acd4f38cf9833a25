// The module's string table and shared texts (see internal/ModuleTexts.h).
#include "internal/ModuleTexts.h"

#include <iterator>

#include "tarn/platform/Module.h"

namespace Tarn::addreval {

namespace {

constexpr ResString kStrings[] = {
    {kDisplayNameId, L"Address Evaluator"},
    {kDescriptionId, L"Evaluate address located by other locators."},
    {kNoDatabaseId, L"No database selected."},
    {kDatabaseMissingId, L"Database does not exist in this project."},
    {kInconsistentId, L"Inconsistent definition for address locator. Please check definition first. "},
};

struct Binding {
  ResMgr manager;
  Binding() {
    HMODULE module = tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&Resources));
    if (module == nullptr) module = reinterpret_cast<HMODULE>(this);
    ResMgr::RegisterStringTable(module, kStrings, std::size(kStrings));
    manager.Init(module, false);
  }
};

}  // namespace

const ResMgr& Resources() {
  static Binding* binding = new Binding();  // lives until the process ends
  return binding->manager;
}

ModuleTexts& Texts() {
  static ModuleTexts* texts = new ModuleTexts{L"AddressEval", L"", L""};
  return *texts;
}

void FillMethodTexts() {
  ModuleTexts& texts = Texts();
  if (texts.displayName.empty()) texts.displayName = Resources().GetString(kDisplayNameId);
  if (texts.description.empty()) texts.description = Resources().GetString(kDescriptionId);
}

}  // namespace Tarn::addreval
