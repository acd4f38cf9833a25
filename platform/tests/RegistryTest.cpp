// The registry file at the size of a real machine's and under other
// writers: an unchanged file is not read again, every kind of change by
// another writer is seen by the next call, a repeated name is found in one
// pass, a registration script is one change, and a server's removal takes
// exactly its keys from a large registry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tarn/platform/Com.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Registry.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/TempFolder.h"

namespace {

using tarn::platform::RegistryKeyRecord;
using tarn::platform::RegistryValue;

// A registry of `count` classes, each a ProgID key with its CLSID below it
// and the CLSID key with its server: three keys a class, as servers write.
std::vector<RegistryKeyRecord> Classes(int count, const std::wstring& last_clsid) {
  std::vector<RegistryKeyRecord> keys;
  keys.push_back({L"HKEY_CLASSES_ROOT\\CLSID", {}});
  for (int i = 0; i < count; ++i) {
    const std::wstring name = L"Vendor.Class" + std::to_wstring(i);
    const std::wstring clsid = i + 1 == count ? last_clsid : L"{" + std::to_wstring(100000 + i) + L"}";
    keys.push_back({L"HKEY_CLASSES_ROOT\\" + name, {RegistryValue{L"", REG_SZ, name, 0}}});
    keys.push_back({L"HKEY_CLASSES_ROOT\\" + name + L"\\CLSID", {RegistryValue{L"", REG_SZ, clsid, 0}}});
    keys.push_back({L"HKEY_CLASSES_ROOT\\CLSID\\" + clsid + L"\\InprocServer32",
                    {RegistryValue{L"", REG_SZ, L"/opt/lib" + std::to_wstring(i) + L".so", 0},
                     RegistryValue{L"ThreadingModel", REG_SZ, L"Apartment", 0}}});
  }
  return keys;
}

// The bytes this process has read so far (all files).
long long BytesRead() {
  std::ifstream in("/proc/self/io");
  std::string name;
  long long value = 0;
  while (in >> name >> value)
    if (name == "rchar:") return value;
  return -1;
}

class RegistryAtScale : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = temp_.File("registry.reg").string();
    tarn::platform::SetEnv(L"TARN_REGISTRY_FILE", tarn::platform::FromUtf8(file_));
  }
  void Write(const std::string& text, const std::string& path) const {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  // Lets the file's last change lie well behind, as a registry written long
  // before it is read: changes within one clock tick of a read leave the
  // same times behind, so only a file that has settled is trusted unread.
  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
  std::wstring ClassOf(const wchar_t* progid) const {
    std::wstring clsid;
    tarn::platform::ReadRegistryString(HKEY_CLASSES_ROOT, std::wstring(progid) + L"\\CLSID", L"", clsid);
    return clsid;
  }
  tarn::testing::TempFolder temp_;
  std::string file_;
};

TEST_F(RegistryAtScale, UnchangedFileIsParsedOnceAndNotReadAgain) {
  constexpr int kClasses = 1000;
  const std::wstring last = L"{12345678-9ABC-DEF0-1234-56789ABCDEF0}";
  const std::string text = tarn::platform::FormatRegistryText(Classes(kClasses, last));
  Write(text, file_);
  Settle();
  EXPECT_EQ(ClassOf(L"vendor.class999"), last);
  constexpr int kLookups = 20;
  const long long before = BytesRead();
  for (int i = 0; i < kLookups; ++i) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Vendor.Class999", &clsid), S_OK);
    EXPECT_EQ(clsid.Data1, 0x12345678u);
  }
  // Not even one more reading of the file for all of them.
  EXPECT_LT(BytesRead() - before, static_cast<long long>(text.size()));
}

TEST_F(RegistryAtScale, EveryChangeByAnotherWriterIsSeen) {
  const std::string before = tarn::platform::FormatRegistryText(Classes(3, L"{AAAA}"));
  const std::string after = tarn::platform::FormatRegistryText(Classes(3, L"{BBBB}"));
  ASSERT_EQ(before.size(), after.size());  // the size cannot tell them apart
  struct Case {
    const char* name;
    bool aged;          // read when the file had settled
    bool rename;        // replaced by a rename (as our writers do), else rewritten in place
    bool restore_time;  // the old modification time put back after the change
  };
  for (const Case& c : {Case{"fresh, in place", false, false, false}, Case{"fresh, renamed", false, true, false},
                        Case{"aged, in place", true, false, false}, Case{"aged, renamed", true, true, false},
                        Case{"aged, in place, time put back", true, false, true}}) {
    SCOPED_TRACE(c.name);
    Write(before, file_);
    if (c.aged) Settle();
    struct stat old {};
    ASSERT_EQ(::stat(file_.c_str(), &old), 0);
    ASSERT_EQ(ClassOf(L"Vendor.Class2"), L"{AAAA}");
    if (c.rename) {
      Write(after, file_ + ".new");
      ASSERT_EQ(std::rename((file_ + ".new").c_str(), file_.c_str()), 0);
    } else {
      Write(after, file_);
    }
    if (c.restore_time) {
      const timespec times[2] = {old.st_atim, old.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
    }
    EXPECT_EQ(ClassOf(L"Vendor.Class2"), L"{BBBB}");
    // And a removed file is an empty registry again.
    std::remove(file_.c_str());
    EXPECT_EQ(ClassOf(L"Vendor.Class2"), L"");
  }
}

TEST(RegistryText, RepeatedNamesAreFoundFarApartAndOnlyWithinOneKey) {
  const std::string head = "Windows Registry Editor Version 5.00\r\n";
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "[HKEY_CLASSES_ROOT\\K" + std::to_string(i) + "]\r\n\"Name\"=\"v\"\r\n";
  struct Case {
    const char* name;
    std::string text;
    bool parses;
  };
  const Case cases[] = {
      {"a value name in every key", head + many, true},
      {"the first key again, in other case, at the end", head + many + "[hkey_classes_root\\k0]\r\n", false},
      {"a value twice in one key, in other case", head + many + "[HKEY_CLASSES_ROOT\\Z]\r\n@=\"a\"\r\n\"N\"=\"b\"\r\n\"n\"=\"c\"\r\n",
       false},
      {"the default value twice", head + "[HKEY_CLASSES_ROOT\\Z]\r\n@=\"a\"\r\n@=\"b\"\r\n", false},
  };
  for (const Case& c : cases) {
    std::vector<RegistryKeyRecord> keys;
    EXPECT_EQ(tarn::platform::ParseRegistryText(c.text, keys), c.parses) << c.name;
    if (c.parses) {
      EXPECT_EQ(keys.size(), 2000u) << c.name;
    }
  }
}

TEST_F(RegistryAtScale, FailedScriptLeavesTheRegistryAsItWas) {
  const std::string text = tarn::platform::FormatRegistryText(Classes(10, L"{AAAA}"));
  Write(text, file_);
  // The second key's value cannot be stored (it would break the file's lines).
  const tarn::platform::RegistryScript script{HKEY_CLASSES_ROOT,
                                              {{L"New.Class", L"New Class", {}},
                                               {L"New.Class\\CLSID", L"{1}\r\n[HKEY_CLASSES_ROOT\\Injected]", {}}}};
  EXPECT_EQ(tarn::platform::RegisterScript(script, nullptr), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
  std::ifstream in(file_, std::ios::binary);
  std::ostringstream now;
  now << in.rdbuf();
  EXPECT_EQ(now.str(), text);
}

// The server's keys as an earlier registration left them, spread among the
// others and in other case, keys others put below the server's trees, and
// neighbours whose names only start like the server's.
TEST_F(RegistryAtScale, RemovalTakesExactlyTheServersTreesAndKeepsTheOrder) {
  constexpr int kClasses = 4000;
  std::vector<RegistryKeyRecord> others = Classes(kClasses, L"{LAST}");
  others.insert(others.begin() + 1, {L"HKEY_CLASSES_ROOT\\AppID", {RegistryValue{L"Kept", REG_SZ, L"yes", 0}}});
  for (const wchar_t* neighbour : {L"Test.Server.1x", L"Test.Server", L"CLSID\\{5E}x", L"CLSID\\{5}",
                                   L"AppID\\{A}x", L"Test.Server.1x\\CLSID"})
    others.push_back({std::wstring(L"HKEY_CLASSES_ROOT\\") + neighbour, {}});
  const std::vector<const wchar_t*> earlier = {L"HKEY_CLASSES_ROOT\\TEST.SERVER.1",
                                               L"HKEY_CLASSES_ROOT\\clsid\\{5e}",
                                               L"HKEY_CLASSES_ROOT\\clsid\\{5e}\\Implemented Categories",
                                               L"HKEY_CLASSES_ROOT\\CLSID\\{5E}\\InprocServer32",
                                               L"HKEY_CLASSES_ROOT\\AppID\\{a}"};
  std::vector<RegistryKeyRecord> registry = others;
  for (size_t i = 0; i < earlier.size(); ++i)
    registry.insert(registry.begin() + std::ptrdiff_t(1 + i * (registry.size() / earlier.size())),
                    {earlier[i], {RegistryValue{L"", REG_SZ, L"old", 0}}});
  Write(tarn::platform::FormatRegistryText(registry), file_);

  const tarn::platform::RegistryScript script{HKEY_CLASSES_ROOT,
                                              {{L"Test.Server.1", L"Test Server", {}},
                                               {L"Test.Server.1\\CLSID", L"{5E}", {}},
                                               {L"CLSID", nullptr, {}, true},
                                               {L"CLSID\\{5E}", L"Test Server", {{L"AppID", L"{A}"}}},
                                               {L"CLSID\\{5E}\\InprocServer32", L"%MODULE%", {{L"ThreadingModel", L"Apartment"}}},
                                               {L"CLSID\\{5E}\\Programmable", nullptr, {}},
                                               {L"AppID", nullptr, {}, true},
                                               {L"AppID\\{A}", L"Test", {}}}};
  ASSERT_EQ(tarn::platform::RegisterScript(script, nullptr), S_OK);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{5E}\\Implemented Categories\\{CAT}\\Deeper", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            static_cast<LSTATUS>(ERROR_SUCCESS));
  RegCloseKey(key);
  ASSERT_EQ(tarn::platform::UnregisterScript(script), S_OK);
  std::ifstream in(file_, std::ios::binary);
  std::ostringstream now;
  now << in.rdbuf();
  EXPECT_EQ(now.str(), tarn::platform::FormatRegistryText(others));
  // Removing again finds nothing to remove and leaves the file alone.
  ASSERT_EQ(tarn::platform::UnregisterScript(script), S_OK);
  std::ifstream again(file_, std::ios::binary);
  std::ostringstream after;
  after << again.rdbuf();
  EXPECT_EQ(after.str(), now.str());
}

// A tree deleted below an opened key (no sub key) takes what is below and
// the key's values, and keeps the key where it was.
TEST_F(RegistryAtScale, TreeDeletedBelowAHandleKeepsTheKey) {
  std::vector<RegistryKeyRecord> keys = Classes(3, L"{C}");
  Write(tarn::platform::FormatRegistryText(keys), file_);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"vendor.class1", 0, KEY_ALL_ACCESS, &key),
            static_cast<LSTATUS>(ERROR_SUCCESS));
  EXPECT_EQ(RegDeleteTreeW(key, nullptr), static_cast<LSTATUS>(ERROR_SUCCESS));
  RegCloseKey(key);
  std::vector<RegistryKeyRecord> now;
  std::ifstream in(file_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ASSERT_TRUE(tarn::platform::ParseRegistryText(text.str(), now));
  std::vector<RegistryKeyRecord> expected = keys;
  for (auto at = expected.begin(); at != expected.end();) {
    if (at->path == L"HKEY_CLASSES_ROOT\\Vendor.Class1\\CLSID") {
      at = expected.erase(at);
      continue;
    }
    if (at->path == L"HKEY_CLASSES_ROOT\\Vendor.Class1") at->values.clear();
    ++at;
  }
  ASSERT_EQ(now.size(), expected.size());
  for (size_t i = 0; i < now.size(); ++i) {
    EXPECT_EQ(now[i].path, expected[i].path);
    EXPECT_EQ(now[i].values.size(), expected[i].values.size()) << i;
  }
}

}  // namespace
