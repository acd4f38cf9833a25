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

// The table stays registered while the module is loaded: unloading the
// module takes it back, so the host never keeps a table that went away.
struct Binding {
  ResMgr manager;
  HMODULE module = nullptr;
  Binding() {
    module = tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&Resources));
    if (module == nullptr) module = reinterpret_cast<HMODULE>(this);
    ResMgr::RegisterStringTable(module, kStrings, std::size(kStrings));
    manager.Init(module, false);
  }
  ~Binding() { ResMgr::UnregisterStringTable(module); }
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;
};

}  // namespace

// Both are made on first use, which the module's load step makes happen
// before its own object is complete, so they outlive its unload step.
const ResMgr& Resources() {
  static Binding binding;
  return binding.manager;
}

ModuleTexts& Texts() {
  static ModuleTexts texts{L"AddressEval", L"", L""};
  return texts;
}

void FillMethodTexts() {
  ModuleTexts& texts = Texts();
  if (texts.displayName.empty()) texts.displayName = Resources().GetString(kDisplayNameId);
  if (texts.description.empty()) texts.description = Resources().GetString(kDescriptionId);
}

}  // namespace Tarn::addreval
