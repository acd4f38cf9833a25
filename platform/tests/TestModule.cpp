// A tiny library that the module-loading tests load by a Windows-style path.
#include <string>

#include "tarn/platform/Environment.h"
#include "tarn/platform/Export.h"
#include "tarn/platform/LibraryModule.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/ModuleResources.h"

TARN_C_EXPORT int TestModuleAdd(int a, int b) { return a + b; }

// The module's own handle as the platform finds it from one of its
// addresses, to compare with what LoadLibraryExW answered.
TARN_C_EXPORT HMODULE TestModuleSelf() {
  return tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&TestModuleAdd));
}

// Not exported: looking it up must fail.
int TestModuleHidden() { return 7; }

// One resource, for the resource calls.
constexpr char kGreeting[] = "hello";
constexpr ModuleResource kResources[] = {{L"TBL", 105, kGreeting, sizeof(kGreeting) - 1}};
TARN_MODULE_RESOURCES = {1, kResources};

// The library's attach and detach steps write down that they ran, in the
// environment, where the test reads them after the library is gone.
namespace {

constexpr const wchar_t* kStepsVariable = L"TARN_TEST_MODULE_STEPS";

void Note(const wchar_t* step) {
  std::wstring steps = tarn::platform::GetEnv(kStepsVariable).value_or(L"");
  if (!steps.empty()) steps += L' ';
  tarn::platform::SetEnv(kStepsVariable, steps + step);
}

TARN_LIBRARY_MODULE([] { Note(L"attach"); }, [] { Note(L"first"); }, [] { Note(L"second"); });

}  // namespace
