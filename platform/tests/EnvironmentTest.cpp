// Environment variables with the Windows return rules.
#include "tarn/platform/Environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tarn/platform/Errors.h"

namespace {

using namespace tarn::platform;

// The return value has two meanings: the size needed, terminator included, when the buffer is too
// small, and the length without the terminator after a copy. For "hello" these are 6 and 5.
TEST(EnvironmentTest, GetFollowsTheWindowsBufferRules) {
  ASSERT_EQ(setenv("TARN_ENV_VALUE", "hello", 1), 0);
  EXPECT_EQ(GetEnvironmentVariableW(L"TARN_ENV_VALUE", nullptr, 0), 6u);  // size with terminator

  // Five characters hold "hello" but not its terminator, so this is the largest size that must
  // still be refused.
  wchar_t small[5];
  std::wmemset(small, L'#', 5);
  EXPECT_EQ(GetEnvironmentVariableW(L"TARN_ENV_VALUE", small, 5), 6u);
  EXPECT_EQ(small[0], L'#');  // nothing copied when it does not fit

  wchar_t exact[6];
  EXPECT_EQ(GetEnvironmentVariableW(L"TARN_ENV_VALUE", exact, 6), 5u);  // length without it
  EXPECT_STREQ(exact, L"hello");
}

TEST(EnvironmentTest, MissingAndEmptyVariablesAreTold) {
  unsetenv("TARN_ENV_MISSING");
  wchar_t buffer[8] = L"keep";
  // Missing and empty variables both return 0, so only the last error tells them apart. It is set
  // to something else before each call, so a stale value cannot pass for the expected one.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetEnvironmentVariableW(L"TARN_ENV_MISSING", buffer, 8), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  EXPECT_FALSE(GetEnv(L"TARN_ENV_MISSING").has_value());

  ASSERT_EQ(setenv("TARN_ENV_EMPTY", "", 1), 0);
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetEnvironmentVariableW(L"TARN_ENV_EMPTY", buffer, 8), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, L"");
  EXPECT_EQ(GetEnv(L"TARN_ENV_EMPTY"), std::wstring());
}

TEST(EnvironmentTest, ValuesAreUtf8InTheProcessEnvironment) {
  // The characters outside ASCII take two, three and four bytes in UTF-8, so each longer sequence
  // length is covered in both directions.
  SetEnv(L"TARN_ENV_TEXT", L"K\u00F6ln \u20AC \U0001F600");
  EXPECT_STREQ(getenv("TARN_ENV_TEXT"), "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x98\x80");
  EXPECT_EQ(GetEnv(L"TARN_ENV_TEXT"), L"K\u00F6ln \u20AC \U0001F600");

  // The 8-bit form gives Windows-1252, with '?' for what it cannot hold.
  char narrow[16];
  // The eight characters are K, ö, l, n, a space, the euro sign, a space and one '?' for the whole
  // emoji.
  EXPECT_EQ(GetEnvironmentVariableA("TARN_ENV_TEXT", narrow, sizeof narrow), 8u);
  EXPECT_STREQ(narrow, "K\xF6ln \x80 ?");
}

TEST(EnvironmentTest, NamesMatchWithoutRegardToCase) {
  ASSERT_EQ(setenv("CommonProgramFiles", "/build/CommonFiles", 1), 0);
  EXPECT_EQ(GetEnv(L"COMMONPROGRAMFILES"), L"/build/CommonFiles");
  wchar_t buffer[64];
  EXPECT_EQ(GetEnvironmentVariableW(L"commonprogramfiles", buffer, 64), 18u);
  EXPECT_STREQ(buffer, L"/build/CommonFiles");

  // Setting another spelling replaces the variable: one value, one name.
  SetEnv(L"COMMONPROGRAMFILES", L"C:\\Common");
  // getenv compares names exactly, so a null result shows that the old spelling is really gone and
  // not just hidden by the new one.
  EXPECT_EQ(getenv("CommonProgramFiles"), nullptr);
  EXPECT_EQ(GetEnv(L"CommonProgramFiles"), L"C:\\Common");
}

TEST(EnvironmentTest, SetAndRemove) {
  EXPECT_TRUE(SetEnvironmentVariableW(L"TARN_ENV_SET", L"one"));
  EXPECT_EQ(GetEnv(L"TARN_ENV_SET"), L"one");
  // An empty string is a value and keeps the variable, while a null pointer removes it, here
  // through another spelling of the name.
  EXPECT_TRUE(SetEnvironmentVariableW(L"TARN_ENV_SET", L""));
  EXPECT_EQ(GetEnv(L"TARN_ENV_SET"), L"");
  EXPECT_TRUE(SetEnvironmentVariableW(L"tarn_env_set", nullptr));
  EXPECT_FALSE(GetEnv(L"TARN_ENV_SET").has_value());

  // '=' separates name and value in the process environment, so a name that holds one could not be
  // stored and found again.
  for (const wchar_t* bad : {L"", L"A=B"}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetEnvironmentVariableW(bad, L"x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_FALSE(SetEnvironmentVariableW(nullptr, L"x"));

  SetEnv(L"TARN_ENV_GONE", L"x");
  UnsetEnv(L"tarn_env_gone");
  EXPECT_EQ(getenv("TARN_ENV_GONE"), nullptr);
}

TEST(EnvironmentTest, ExpandReplacesSetVariablesOnly) {
  SetEnv(L"TARN_ENV_ROOT", L"C:\\Root");
  struct Case {
    const wchar_t* source;
    const wchar_t* expanded;
  };
  // Text between percent signs that names no set variable stays as it is. In "100% of
  // %TARN_ENV_ROOT%" the second percent sign closes the unknown name " of " and must still be able
  // to open the real one.
  const Case cases[] = {
      {L"%TARN_ENV_ROOT%\\bin", L"C:\\Root\\bin"},
      {L"%tarn_env_root%", L"C:\\Root"},
      {L"a %TARN_ENV_UNSET% b", L"a %TARN_ENV_UNSET% b"},
      {L"100% of %TARN_ENV_ROOT%", L"100% of C:\\Root"},
      {L"%%", L"%%"},
      {L"open %TARN_ENV_ROOT", L"open %TARN_ENV_ROOT"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    wchar_t buffer[64];
    // The count includes the terminator: "C:\Root\bin" has 11 characters and gives 12.
    const DWORD needed = static_cast<DWORD>(std::wcslen(c.expanded) + 1);
    EXPECT_EQ(ExpandEnvironmentStringsW(c.source, buffer, 64), needed);
    EXPECT_STREQ(buffer, c.expanded);
  }
  wchar_t tiny[4] = L"old";
  EXPECT_EQ(ExpandEnvironmentStringsW(L"%TARN_ENV_ROOT%", tiny, 4), 8u);
  EXPECT_STREQ(tiny, L"old");
}

// Each thread writes its own name, so it must read back exactly what it last set. The environment
// behind the names is shared by the whole process, and setenv and getenv alone do not promise to
// work together across threads.
TEST(EnvironmentTest, SeveralThreadsMaySetAndGet) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      const std::wstring name = L"TARN_ENV_THREAD_" + std::to_wstring(t);
      for (int i = 0; i < 500; ++i) {
        const std::wstring value = std::to_wstring(i);
        SetEnv(name, value);
        EXPECT_EQ(GetEnv(name), value);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

