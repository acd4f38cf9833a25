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

struct ModuleTexts {
  std::wstring name = L"AutoFormsPrep";
  std::wstring displayName;
  std::wstring description;
};

// Made on first use and given back when the library is unloaded, after the
// factory that answers them has been removed. Plain pointers, so that no
// destructor of this library runs in an order of its own.
ResMgr* g_resources = nullptr;
ModuleTexts* g_texts = nullptr;

ResMgr& Resources() {
  if (g_resources == nullptr) g_resources = new ResMgr();
  return *g_resources;
}

ModuleTexts& Texts() {
  if (g_texts == nullptr) g_texts = new ModuleTexts();
  return *g_texts;
}

}  // namespace

void Attach() {
  HMODULE module = tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&Attach));
  ResMgr::RegisterStringTable(module, kStrings, sizeof(kStrings) / sizeof(kStrings[0]));
  Resources().Init(module, false);
  Texts();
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
  delete g_texts;
  g_texts = nullptr;
  delete g_resources;
  g_resources = nullptr;
}

}  // namespace
}  // namespace Tarn::AutoFormsTexts
