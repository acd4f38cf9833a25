// The load test of one shipped shared library (tarn_load_test in
// cmake/TarnTargets.cmake), run in both builds. It opens the library file by
// path with the platform's module loading, as the host does, checks that
// its entry points resolve, lets the library's probe query it through what
// it exports, unloads it, and checks that it is gone and that nothing of it
// stays registered: no profile factory that was not there before, no string
// table under its module handle. Everything is done twice, so that a
// library that unloads also loads and answers again.
//
// A library with registration entries is also driven through them as a
// host drives it: each entry is found by its plain name in the loaded file,
// called, the factory it registered is looked up by its name in the list of
// its kind and asked for its method or checked for its class name, and the
// unregistration entry takes it away again.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tarn/ExtractionMethod.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/PreprocessingMethod.h"
#include "tarn/PreprocessingMethodFactory.h"
#include "tarn/PreprocessingMethodFactoryPlatform.h"
#include "tarn/RecogProfileFactory.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/ResMgr.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Text.h"

#ifndef TARN_LOAD_TEST_PROBE
#define TARN_LOAD_TEST_PROBE ""
#endif
#ifndef TARN_LOAD_TEST_REGISTRATIONS
#define TARN_LOAD_TEST_REGISTRATIONS ""
#endif

namespace {

using ProbeFunction = const char* (*)(HMODULE);
using EntryFunction = void (*)();

// String ids that a component's table may use.
constexpr unsigned int kLastStringId = 9999;

std::wstring LibraryPath() { return tarn::platform::FromUtf8(TARN_LOAD_TEST_LIBRARY); }

std::vector<std::string> EntryPoints() {
  std::vector<std::string> names;
  std::istringstream list(TARN_LOAD_TEST_ENTRY_POINTS);
  for (std::string name; std::getline(list, name, ',');) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// One registration of the library: its two entries, the kind of list the
// factory goes to ("method", "preprocessing", "page" or "zone") and the
// factory's name there.
struct Registration {
  std::string registerEntry, unregisterEntry, kind;
  std::wstring name;
};

// The list given as "Register=Unregister=kind=name,...".
std::vector<Registration> Registrations() {
  std::vector<Registration> registrations;
  std::istringstream list(TARN_LOAD_TEST_REGISTRATIONS);
  for (std::string item; std::getline(list, item, ',');) {
    std::istringstream fields(item);
    std::string parts[4];
    for (std::string& part : parts) std::getline(fields, part, '=');
    if (parts[0].empty()) continue;
    registrations.push_back({parts[0], parts[1], parts[2], tarn::platform::FromUtf8(parts[3])});
  }
  return registrations;
}

// Whether the factory of the registration is listed, and what is wrong with
// it when it is: a method factory must make a method of its name, a profile
// factory must carry its class name.
bool FactoryListed(const Registration& r, std::string* fault) {
  if (r.kind == "method") {
    const Tarn::ExtractionMethodFactory* factory =
        Tarn::ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(r.name);
    if (factory == nullptr) return false;
    Tarn::ExtractionMethod* method = factory->CreateExtractionMethod();
    if (method == nullptr || method->GetName() != r.name) *fault = "the factory makes no method of its name";
    if (method != nullptr) method->Release();
    return true;
  }
  if (r.kind == "preprocessing") {
    const Tarn::PreprocessingMethodFactory* factory =
        Tarn::PreprocessingMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(r.name);
    if (factory == nullptr) return false;
    Tarn::PreprocessingMethod* method = factory->CreatePreprocessingMethod();
    if (method == nullptr || method->GetName() != r.name) *fault = "the factory makes no method of its name";
    if (method != nullptr) method->Release();
    return true;
  }
  if (r.kind == "page") {
    const Tarn::PageRecogProfileFactory* factory =
        Tarn::PageRecogProfileRegistry::GetInstance().GetFactoryByClassname(r.name);
    if (factory != nullptr && factory->GetClassname() != r.name) *fault = "the factory has another class name";
    return factory != nullptr;
  }
  if (r.kind == "zone") {
    const Tarn::ZoneRecogProfileFactory* factory =
        Tarn::ZoneRecogProfileRegistry::GetInstance().GetFactoryByClassname(r.name);
    if (factory != nullptr && factory->GetClassname() != r.name) *fault = "the factory has another class name";
    return factory != nullptr;
  }
  *fault = "unknown kind " + r.kind;
  return false;
}

// Registers and unregisters through the entries found by their plain names.
void DriveRegistrations(HMODULE library) {
  for (const Registration& r : Registrations()) {
    SCOPED_TRACE(r.registerEntry);
    auto add = reinterpret_cast<EntryFunction>(GetProcAddress(library, r.registerEntry.c_str()));
    auto remove = reinterpret_cast<EntryFunction>(GetProcAddress(library, r.unregisterEntry.c_str()));
    ASSERT_NE(add, nullptr) << "no entry named " << r.registerEntry;
    ASSERT_NE(remove, nullptr) << "no entry named " << r.unregisterEntry;
    std::string fault;
    ASSERT_FALSE(FactoryListed(r, &fault)) << "registered before the call";
    add();
    EXPECT_TRUE(FactoryListed(r, &fault)) << "not registered under its name";
    EXPECT_EQ(fault, "");
    remove();
    EXPECT_FALSE(FactoryListed(r, &fault)) << "still registered after " << r.unregisterEntry;
  }
}

// The names of the registered factories: page and zone profiles, extraction
// and preprocessing methods.
std::multiset<std::wstring> RegisteredFactories() {
  std::multiset<std::wstring> names;
  const Tarn::ExtractionMethodFactoryPlatform& methods = Tarn::ExtractionMethodFactoryPlatform::GetFactoryPlatform();
  for (uint32_t i = 0; i < methods.GetFactoryCount(); ++i) names.insert(L"method " + methods.GetFactory(i)->GetName());
  const Tarn::PreprocessingMethodFactoryPlatform& preprocessing =
      Tarn::PreprocessingMethodFactoryPlatform::GetFactoryPlatform();
  for (uint32_t i = 0; i < preprocessing.GetFactoryCount(); ++i) {
    names.insert(L"preprocessing " + preprocessing.GetFactory(i)->GetName());
  }
  Tarn::PageRecogProfileRegistry& pages = Tarn::PageRecogProfileRegistry::GetInstance();
  for (unsigned int i = 0; i < pages.GetFactoryCount(); ++i) names.insert(L"page " + pages.GetFactory(i)->GetClassname());
  Tarn::ZoneRecogProfileRegistry& zones = Tarn::ZoneRecogProfileRegistry::GetInstance();
  for (unsigned int i = 0; i < zones.GetFactoryCount(); ++i) names.insert(L"zone " + zones.GetFactory(i)->GetClassname());
  return names;
}

// The ids that the resource manager still answers for the module handle.
std::vector<unsigned int> StringsUnder(HMODULE module) {
  Tarn::ResMgr manager;
  manager.Init(module);
  std::vector<unsigned int> ids;
  for (unsigned int id = 0; id <= kLastStringId; ++id) {
    if (!manager.GetString(id).empty()) ids.push_back(id);
  }
  return ids;
}

TEST(LoadTest, OpensByPathAnswersAndUnloadsCleanly) {
  const std::wstring path = LibraryPath();
  // A base library of the host (linked into this program too) stays loaded
  // through the program's own reference.
  const bool loadedBefore = GetModuleHandleW(path.c_str()) != nullptr;
  const std::multiset<std::wstring> factoriesBefore = RegisteredFactories();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(library, nullptr) << tarn::platform::LastLoadErrorText();
    for (const std::string& name : EntryPoints()) {
      EXPECT_NE(GetProcAddress(library, name.c_str()), nullptr) << name;
    }
    DriveRegistrations(library);
    if (!std::string(TARN_LOAD_TEST_PROBE).empty()) {
      const std::wstring probePath = tarn::platform::FromUtf8(TARN_LOAD_TEST_PROBE);
      HMODULE probe = LoadLibraryExW(probePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      ASSERT_NE(probe, nullptr) << tarn::platform::LastLoadErrorText();
      auto run = reinterpret_cast<ProbeFunction>(GetProcAddress(probe, "tarn_load_probe"));
      ASSERT_NE(run, nullptr);
      const std::string failures = run(library);
      EXPECT_EQ(failures, "");
      EXPECT_TRUE(FreeLibrary(probe));
    }
    EXPECT_TRUE(FreeLibrary(library));
    if (!loadedBefore) {
      EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "the library stays loaded after its last FreeLibrary";
    }
    EXPECT_EQ(RegisteredFactories(), factoriesBefore);
    if (!loadedBefore) {
      EXPECT_EQ(StringsUnder(library), std::vector<unsigned int>()) << "strings stay registered";
    }
  }
}

}  // namespace
