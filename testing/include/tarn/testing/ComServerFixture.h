// The fixture every COM server test shares: a scratch registry file, the
// server library loaded by path and registered there as a host would do it,
// classes created by ProgID through CoCreateInstance, and the registry
// files a registration writes compared with the copies committed beside the
// server's tests. Each server's test derives from it and keeps only its own
// table (ProgIDs, class ids, expected keys).
//
// The committed copies are <folder>/<Server>.registered.reg (a first
// registration into an empty file), <Server>.again.reg (a second one over
// the first) and <Server>.unregistered.reg (the first, then removed), with
// the library's path written as %MODULE%.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tarn/platform/Com.h"
#include "tarn/platform/ComObject.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Registry.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/TempFolder.h"

namespace tarn::testing {

// One counted reference, released at the end of its scope.
template <typename T>
struct ComRef {
  ComRef() = default;
  ~ComRef() { reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  void** out() { return reinterpret_cast<void**>(&p); }
  void reset() {
    if (p != nullptr) p->Release();
    p = nullptr;
  }
  T* operator->() const { return p; }
  T* p = nullptr;
};

// A BSTR freed at the end of its scope.
struct ComBstr {
  ComBstr() = default;
  ~ComBstr() { SysFreeString(b); }
  ComBstr(const ComBstr&) = delete;
  ComBstr& operator=(const ComBstr&) = delete;
  std::wstring text() const { return com::FromBstr(b); }
  BSTR b = nullptr;
};

inline std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ComServerFixture : public ::testing::Test {
 protected:
  // Points the registry at a fresh scratch file, loads `library` by path and
  // registers it there.
  void RegisterServer(const char* library) {
    UseRegistry("registry.reg");
    library_path_ = library;
    library_ = LoadLibraryW(platform::FromUtf8(library).c_str());
    ASSERT_NE(library_, nullptr) << library;
    ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
  }
  void TearDown() override {
    if (library_ != nullptr) FreeLibrary(library_);
  }
  // A fresh scratch registry file of that name becomes the registry.
  void UseRegistry(const std::string& name) {
    registry_ = temp_.File(name).string();
    platform::SetEnv(L"TARN_REGISTRY_FILE", platform::FromUtf8(registry_));
  }
  DllRegisterServerFunction Entry(const char* name) const {
    return reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library_, name));
  }
  template <typename T>
  static HRESULT Create(const char16_t* progid, REFIID iid, ComRef<T>& object) {
    CLSID clsid{};
    const HRESULT found = CLSIDFromProgID(progid, &clsid);
    if (FAILED(found)) return found;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.out());
  }
  // A string value of HKEY_CLASSES_ROOT, or "<none>".
  static std::wstring Value(const std::wstring& key, const std::wstring& name = L"") {
    std::wstring value;
    return platform::ReadRegistryString(HKEY_CLASSES_ROOT, key, name, value) ? value : L"<none>";
  }
  // One registered class in the server's table.
  struct RegisteredClass {
    const wchar_t* clsid;        // "{...}"
    const wchar_t* coclass;
    const wchar_t* progid;       // versioned
    const wchar_t* independent;  // version-independent
  };
  // The keys every server writes for one class: both ProgIDs pointing at the
  // class, the class key with its application id, ProgIDs, the library as
  // its apartment-threaded in-process server and the type library.
  void ExpectClassKeys(const RegisteredClass& c, const wchar_t* app_id, const wchar_t* lib_id) const {
    SCOPED_TRACE(platform::ToUtf8(c.coclass));
    const std::wstring description = std::wstring(c.coclass) + L" Class";
    const std::wstring key = std::wstring(L"CLSID\\") + c.clsid;
    EXPECT_EQ(Value(c.progid), description);
    EXPECT_EQ(Value(std::wstring(c.progid) + L"\\CLSID"), c.clsid);
    EXPECT_EQ(Value(c.independent), description);
    EXPECT_EQ(Value(std::wstring(c.independent) + L"\\CLSID"), c.clsid);
    EXPECT_EQ(Value(std::wstring(c.independent) + L"\\CurVer"), c.progid);
    EXPECT_EQ(Value(key), description);
    EXPECT_EQ(Value(key, L"AppID"), app_id);
    EXPECT_EQ(Value(key + L"\\ProgID"), c.progid);
    EXPECT_EQ(Value(key + L"\\VersionIndependentProgID"), c.independent);
    EXPECT_TRUE(std::filesystem::equivalent(platform::ToUtf8(Value(key + L"\\InprocServer32")), library_path_));
    EXPECT_EQ(Value(key + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(Value(key + L"\\TypeLib"), lib_id);
  }
  // The scratch registry file as it stands, `module` written as %MODULE%.
  std::string RegistryText(const std::string& module) const {
    std::string text = FileText(registry_);
    for (size_t at = text.find(module); !module.empty() && at != std::string::npos; at = text.find(module, at))
      text.replace(at, module.size(), "%MODULE%");
    return text;
  }
  // Registers into an empty file, again over that registration, and
  // registers and removes in another, and compares each file with its
  // committed copy in `folder` (below the source tree, $TARN_SOURCE_DIR);
  // `class_key` is the key of one of the server's classes ("CLSID\{...}"),
  // whose InprocServer32 names the library.
  void ExpectRegistryFilesAsCommitted(const std::string& source_folder, const std::string& server,
                                      const std::wstring& class_key) {
    const char* source = std::getenv("TARN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path folder = std::filesystem::path(source) / source_folder;
    std::string module;
    const auto expect = [&](const char* kind) {
      SCOPED_TRACE(server + "." + kind);
      EXPECT_EQ(RegistryText(module), FileText(folder / (server + "." + kind + ".reg")));
    };
    UseRegistry("first.reg");
    ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
    module = platform::ToUtf8(Value(class_key + L"\\InprocServer32"));
    ASSERT_TRUE(std::filesystem::equivalent(module, library_path_)) << module;
    expect("registered");
    ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
    expect("again");
    UseRegistry("removed.reg");
    ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
    ASSERT_EQ(Entry("DllUnregisterServer")(), S_OK);
    expect("unregistered");
  }

  TempFolder temp_;
  std::string registry_;
  std::string library_path_;
  HMODULE library_ = nullptr;
};

}  // namespace tarn::testing
