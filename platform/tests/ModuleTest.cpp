// Loading the small test library by a Windows-style path.
#include "tarn/platform/Module.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "tarn/platform/Environment.h"
#include "tarn/platform/ModuleResources.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace {

using namespace tarn::platform;

// Where the build put TestModule.dll: below the tests' drive C root.
std::string ModuleFolder() { return TARN_PLATFORM_TEST_MODULE_DIR; }

// SetUp maps drive C to the tests' root, so this path leads to the built library.
// GetModuleFileNameW is expected to give back exactly this spelling, even after a load by bare
// name.
constexpr const wchar_t* kModulePath = L"C:\\Tarn\\PlatformTest\\TestModule.dll";

using AddFunction = int (*)(int, int);
using SelfFunction = HMODULE (*)();

// Sets the drive root before each test, since a path on drive C is resolved through this variable
// at the time of the call.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TARN_DRIVE_ROOT", TARN_PLATFORM_TEST_DRIVE_ROOT, 1); }
};

TEST_F(ModuleTest, LoadsByWindowsPathAndCallsAnEntry) {
  // Checked before loading, so that a wrong drive mapping shows up here and not as an unexplained
  // load failure.
  ASSERT_EQ(ToNativePath(kModulePath), ModuleFolder() + "/TestModule.dll");
  HMODULE module = LoadLibraryExW(kModulePath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr) << LastLoadErrorText();

  const auto add = reinterpret_cast<AddFunction>(GetProcAddress(module, "TestModuleAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(40, 2), 42);

  // The library finds its own handle from one of its addresses.
  const auto self = reinterpret_cast<SelfFunction>(GetProcAddress(module, "TestModuleSelf"));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self(), module);

  wchar_t name[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, name, MAX_PATH);
  EXPECT_STREQ(name, kModulePath);
  EXPECT_EQ(length, std::wcslen(kModulePath));
  // Looking up a loaded module takes no reference, so the single FreeLibrary below balances the
  // single load.
  EXPECT_EQ(GetModuleHandleW(kModulePath), module);

  EXPECT_TRUE(FreeLibrary(module));
}

// A library's attach step runs when it is loaded, its detach steps, in the
// order given, when its last reference is freed; a second reference runs
// neither again.
TEST_F(ModuleTest, LibraryStepsRunAtLoadAndInOrderAtUnload) {
  constexpr const wchar_t* kSteps = L"TARN_TEST_MODULE_STEPS";
  // The library's steps leave their names in this variable. It is cleared first because another
  // load in the same process may already have written to it.
  UnsetEnv(kSteps);
  HMODULE module = LoadLibraryW(kModulePath);
  ASSERT_NE(module, nullptr) << LastLoadErrorText();
  EXPECT_EQ(GetEnv(kSteps), std::optional<std::wstring>(L"attach"));
  HMODULE again = LoadLibraryW(kModulePath);
  ASSERT_EQ(again, module);
  // Takes the count from two to one, so the variable must still hold only the attach step.
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(GetEnv(kSteps), std::optional<std::wstring>(L"attach"));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetEnv(kSteps), std::optional<std::wstring>(L"attach first second"));
}

TEST_F(ModuleTest, LoadsByNativeFolderWithBackslashNameAndByAnsiName) {
  // As a component builds it from a native CommonProgramFiles value.
  const std::wstring mixed = FromUtf8(ModuleFolder()) + L"\\TestModule.dll";
  // The folder has no drive letter and only the last separator is a backslash; the path must still
  // reach the file as a native one.
  HMODULE module = LoadLibraryExW(mixed.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr) << LastLoadErrorText();
  HMODULE again = LoadLibraryExA("C:\\Tarn\\PlatformTest\\TestModule.dll", nullptr, 8);
  EXPECT_EQ(again, module);  // one library, two references
  EXPECT_TRUE(FreeLibrary(again));
  // The first release leaves one reference, so the library must still be mapped and its entries
  // found.
  EXPECT_NE(GetProcAddress(module, "TestModuleAdd"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, BareNameIsFoundInTheCurrentFolder) {
  // A bare name carries no folder, so the process's current folder decides whether it is found.
  // The test moves to the root again before it asks for the file name.
  ASSERT_EQ(chdir(ModuleFolder().c_str()), 0);
  HMODULE module = LoadLibraryW(L"TestModule.dll");
  ASSERT_NE(module, nullptr) << LastLoadErrorText();
  EXPECT_NE(GetProcAddress(module, "TestModuleAdd"), nullptr);
  // Its file name is the full path, whatever the current folder is later.
  ASSERT_EQ(chdir("/"), 0);
  wchar_t name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(module, name, MAX_PATH), 0u);
  EXPECT_STREQ(name, kModulePath);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, MissingLibraryAndEntryAreReported) {
  // Cleared so that the code read next must come from the failing load.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(LoadLibraryExW(L"C:\\Tarn\\PlatformTest\\Missing.dll", nullptr, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryA("NoSuchLibraryAnywhere.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleW(L"NoSuchLibraryAnywhere.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  HMODULE module = LoadLibraryExW(kModulePath, nullptr, 0);
  ASSERT_NE(module, nullptr) << LastLoadErrorText();
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetProcAddress(module, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // This is a mangled C++ name, so the lookup is meant to fail on visibility and not on spelling.
  EXPECT_EQ(GetProcAddress(module, "_Z16TestModuleHiddenv"), nullptr);  // hidden, not exported
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(module));

  // A null module does not stand for the program here, as it does in GetModuleHandleW: the call
  // fails with an invalid handle.
  EXPECT_EQ(GetProcAddress(nullptr, "TestModuleAdd"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST_F(ModuleTest, LibrariesThatDoNotLoadAreToldApart) {
  const std::string path = ModuleFolder() + "/NotALibrary.dll";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load tries to read it.
  std::ofstream(path) << "plain text, not a shared library";
  EXPECT_EQ(LoadLibraryExW(FromUtf8(path).c_str(), nullptr, 8), nullptr);
  // The file exists, so the error must differ from the one for a missing library.
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  EXPECT_FALSE(LastLoadErrorText().empty());

  // A library whose import nothing exports fails as on Windows.
  EXPECT_EQ(LoadLibraryExW(L"C:\\Tarn\\PlatformTest\\Unresolved.dll", nullptr, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // The error code alone cannot say which import failed, so the text has to name it.
  EXPECT_NE(LastLoadErrorText().find("TarnPlatformTestNoSuchFunction"), std::string::npos);

  // As data it opens: no entry points, its name is known.
  HMODULE data = LoadLibraryExW(FromUtf8(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  // The same file that was refused as a library above is accepted here, since opening it as data
  // links and runs nothing.
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(GetProcAddress(data, "TestModuleAdd"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  wchar_t name[MAX_PATH];
  EXPECT_GT(GetModuleFileNameW(data, name, MAX_PATH), 0u);
  // The name may come back in drive form or native form, so it is compared after conversion to a
  // native path.
  EXPECT_EQ(ToNativePath(name), path);
  EXPECT_TRUE(FreeLibrary(data));
  unlink(path.c_str());
  // With the file gone, opening as data fails too, and the error changes from a bad format to a
  // missing module.
  EXPECT_EQ(LoadLibraryExW(FromUtf8(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ModuleTest, ModuleFileNameFollowsTheBufferRules) {
  // Larger than MAX_PATH, since the program's own path depends on where the build folder lies.
  wchar_t full[4096];
  const DWORD length = GetModuleFileNameW(nullptr, full, 4096);
  ASSERT_GT(length, 0u);
  EXPECT_NE(std::wstring(full).find(L"TarnPlatformTests"), std::wstring::npos);

  wchar_t small[8];
  SetLastError(ERROR_SUCCESS);
  // Eight places hold seven characters and the terminator. The result is the buffer size, 8, and
  // not the 7 characters copied; together with the error it tells a caller that the name was cut.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::wstring(small), std::wstring(full, 7));  // cut, and terminated

  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
}

TEST_F(ModuleTest, ModuleOfAddressFindsTheProgramAndThePlatform) {
  // A function of this test program leads to the program's handle, while LoadLibraryExW below
  // lives in the platform's shared library and must lead to another one.
  EXPECT_EQ(ModuleOfAddress(reinterpret_cast<const void*>(&ModuleFolder)), GetModuleHandleW(nullptr));
  HMODULE platform = ModuleOfAddress(reinterpret_cast<const void*>(&LoadLibraryExW));
  ASSERT_NE(platform, nullptr);
  EXPECT_NE(platform, GetModuleHandleW(nullptr));
  wchar_t name[4096];
  ASSERT_GT(GetModuleFileNameW(platform, name, 4096), 0u);
  EXPECT_NE(std::wstring(name).find(L"libTarnPlatform.so"), std::wstring::npos);
  EXPECT_EQ(ModuleOfAddress(nullptr), nullptr);
}

TEST_F(ModuleTest, SystemNamesFindTheirSharedLibraries) {
  HMODULE platform = ModuleOfAddress(reinterpret_cast<const void*>(&LoadLibraryExW));
  // The Windows name stands for libTarnPlatform.so, which is already loaded, so the handle must
  // equal the one found by address. The extension matches in either case.
  EXPECT_EQ(GetModuleHandleW(L"TarnPlatform.dll"), platform);
  EXPECT_EQ(GetModuleHandleW(L"TarnPlatform.DLL"), platform);
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(L"NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetModuleHandleW(L"TarnPlatform"), nullptr);  // only a ".dll" name is mapped
}

TEST_F(ModuleTest, ResourcesAreFoundInTheirOwnModule) {
  HMODULE module = LoadLibraryExW(kModulePath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr) << LastLoadErrorText();
  // The type is asked for in lower case here and in upper case in the table below, and both
  // spellings match. The "#" marks a number: "#105" is found, while "105" is a plain name and
  // misses.
  HRSRC resource = FindResourceW(module, L"#105", L"tbl");
  ASSERT_NE(resource, nullptr);
  ASSERT_EQ(SizeofResource(module, resource), 5u);
  // The string is built from an explicit length because the resource's five bytes include no
  // terminator.
  EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(module, resource))), 5), "hello");

  struct Miss {
    HMODULE module;
    const wchar_t* name;
    const wchar_t* type;
    DWORD error;
  };
  HMODULE platform = ModuleOfAddress(reinterpret_cast<const void*>(&LoadLibraryExW));
  // A known type with an unknown name gives the name error, and an unknown type gives the type
  // error. The last row asks the platform library for the test module's resource, which shows that
  // the search stays inside the module given.
  for (const Miss& m : {Miss{module, L"#106", L"TBL", ERROR_RESOURCE_NAME_NOT_FOUND},
                        Miss{module, L"105", L"TBL", ERROR_RESOURCE_NAME_NOT_FOUND},
                        Miss{module, L"#105", L"BIN", ERROR_RESOURCE_TYPE_NOT_FOUND},
                        Miss{platform, L"#105", L"TBL", ERROR_RESOURCE_TYPE_NOT_FOUND}}) {
    // Reset in each round, so a code left by the row before cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(m.module, m.name, m.type), nullptr) << m.name << " " << m.type;
    EXPECT_EQ(GetLastError(), m.error) << m.name << " " << m.type;
  }
  // Released last, because the resource's bytes belong to the loaded module.
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
