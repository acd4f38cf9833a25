// The TarnAutoFrm module: its string table and the steps taken when the
// library is loaded (bind the texts) and unloaded (remove the factory, so
// no factory of an unloaded library stays registered).
#include "internal/AutoFormsTexts.h"
#include "tarn/AutoFormsPreprocessingFactory.h"
#include "tarn/ResMgr.h"
#include "tarn/platform/Module.h"

namespace Tarn::AutoFormsTexts {
namespace {

constexpr ResString kStrings[] = {
    {kDisplayName, L"Automatic Forms Preprocessing"},
    {kDescription, L"Automatically removes lines from forms"},
};

ResMgr& Resources() {
  static ResMgr* manager = new ResMgr();  // lives until the process ends
  return *manager;
}

struct ModuleTexts {
  std::wstring name = L"AutoFormsPrep";
  std::wstring displayName;
  std::wstring description;
};

ModuleTexts& Texts() {
  static ModuleTexts* texts = new ModuleTexts();  // read by factories until the process ends
  return *texts;
}

}  // namespace

void Attach() {
  HMODULE module = tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&Attach));
  ResMgr::RegisterStringTable(module, kStrings, sizeof(kStrings) / sizeof(kStrings[0]));
  Resources().Init(module, false);
}

void FillOnFirstMethod() {
  ModuleTexts& texts = Texts();
  if (texts.displayName.empty()) texts.displayName = Resources().GetString(kDisplayName);
  if (texts.description.empty()) texts.description = Resources().GetString(kDescription);
}

const std::wstring& Name() { return Texts().name; }
const std::wstring& DisplayName() { return Texts().displayName; }
const std::wstring& Description() { return Texts().description; }

namespace {

__attribute__((constructor)) void OnLoad() { Attach(); }
__attribute__((destructor)) void OnUnload() {
  UnregisterAutoFormsPreprocessing();
  ResMgr::UnregisterStringTable(tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&Attach)));
}

}  // namespace
}  // namespace Tarn::AutoFormsTexts
