// A tiny library that the module-loading tests load by a Windows-style path.
#include "tarn/platform/Export.h"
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
