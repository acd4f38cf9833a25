// Loading of the engine libraries through the real load path: by full path
// from the engine folder of the test CommonProgramFiles, with redirect files.
#include "tarn/recostar/EngineLibrary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "EngineTestSupport.h"
#include "tarn/platform/Errors.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Text.h"
#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/InterfacePtr.h"
#include "tarn/testing/RecoStarScript.h"
#include "tarn/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using RecoStar::EngineEntry;
using RecoStar::StdApiLibrary;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A redirect file of exactly `size` bytes whose first line is `target`.
std::string RedirectOfSize(const std::string& target, const std::string& lineEnd, size_t size) {
  std::string text = target + lineEnd;
  text.resize(size, '#');
  return text;
}

int32_t LibraryPathSets() {
  auto sets = reinterpret_cast<int32_t (*)()>(
      GetProcAddress(StdApiLibrary().Module(), "StdApiStandInLibraryPathSets"));
  return sets != nullptr ? sets() : -1;
}

bool RegistryAnswers() {
  RecoStar::InterfacePtr text;
  return StdApiCreateAnsiString(text.Out()) && text;
}

// An engine folder of our own with a copy of the stand-in's registry below
// it, so that redirect files can be placed beside the library they name.
class RedirectFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder() / "real");
    fs::copy_file(tarn::testing::RecoStarEngineFolder() / "StdApiRegistry.dll",
                  folder() / "real" / "registry.so");
    ASSERT_TRUE(RecoStar::SetEngineLibraryPath(tarn::platform::FromUtf8(folder().string()).c_str()));
  }
  fs::path folder() const { return temp_.path() / "bin"; }
  fs::path redirect() const { return folder() / "StdApiRegistry.dll"; }
  std::string real() const { return (folder() / "real" / "registry.so").string(); }

  tarn::testing::TempFolder temp_;
};

TEST(EngineLibrary, LoadsByFullPathFromTheEngineFolder) {
  ASSERT_TRUE(recostar_test::UseStandInEngine());
  EXPECT_FALSE(StdApiLibrary().IsLoaded());
  ASSERT_TRUE(RegistryAnswers());
  EXPECT_TRUE(StdApiLibrary().IsLoaded());
  EXPECT_TRUE(StdApiLibrary().LoadedHere());
  EXPECT_EQ(StdApiLibrary().LastError(), 0u);
  // The engine did not know the folder, so it was told once, with its text.
  EXPECT_EQ(LibraryPathSets(), 1);
  EXPECT_EQ(std::string(StdApiGetLibraryPath()), RecoStar::GetEngineLibraryPath());
  EXPECT_FALSE(RecoStar::ImgLibrary().IsLoaded());
}

TEST(EngineLibrary, FolderSetAfterLoadingReachesTheEngineAtOnce) {
  ASSERT_TRUE(recostar_test::UseStandInEngine());
  ASSERT_TRUE(RegistryAnswers());
  ASSERT_EQ(LibraryPathSets(), 1);
  const std::wstring again = recostar_test::EngineFolderText() + L"\\";
  ASSERT_TRUE(RecoStar::SetEngineLibraryPath(again.c_str()));
  EXPECT_EQ(LibraryPathSets(), 2);
  EXPECT_EQ(std::string(StdApiGetLibraryPath()), tarn::platform::ToUtf8(again));
}

TEST(EngineLibrary, EngineThatKnowsTheFolderIsNotToldAgain) {
  // The stand-in starts with its own folder as its library path; a client
  // folder that occurs in it as a substring is not passed on.
  const std::string native = tarn::testing::RecoStarEngineFolder().lexically_normal().string();
  ASSERT_TRUE(RecoStar::SetEngineLibraryPath(tarn::platform::FromUtf8(native).c_str()));
  ASSERT_TRUE(RegistryAnswers());
  EXPECT_EQ(LibraryPathSets(), 0);
  EXPECT_NE(std::string(StdApiGetLibraryPath()).find(native), std::string::npos);
}

TEST(EngineLibrary, EntriesResolveOnceAndUnloadingForgetsThem) {
  ASSERT_TRUE(recostar_test::UseStandInEngine());
  ASSERT_TRUE(RegistryAnswers());
  // The resolved entries are linked into the library's list, newest first.
  EngineEntry* first = StdApiLibrary().FirstEntry();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->owner, &StdApiLibrary());
  const FARPROC address = first->address;
  ASSERT_NE(address, nullptr);
  size_t linked = 0;
  for (EngineEntry* e = first; e != nullptr; e = e->next) ++linked;
  ASSERT_TRUE(RegistryAnswers());
  size_t linkedAgain = 0;
  for (EngineEntry* e = StdApiLibrary().FirstEntry(); e != nullptr; e = e->next) ++linkedAgain;
  EXPECT_EQ(linkedAgain, linked);  // a second call links nothing new
  EXPECT_EQ(first->address, address);

  RecoStar::UnloadEngineLibraries();
  EXPECT_FALSE(StdApiLibrary().IsLoaded());
  EXPECT_FALSE(StdApiLibrary().LoadedHere());
  for (EngineEntry* e = StdApiLibrary().FirstEntry(); e != nullptr; e = e->next) {
    EXPECT_EQ(e->address, nullptr);
  }
  // Without a folder nothing loads; with it the entry resolves anew.
  EXPECT_FALSE(RegistryAnswers());
  ASSERT_TRUE(recostar_test::UseStandInEngine());
  EXPECT_TRUE(RegistryAnswers());
  EXPECT_NE(first->address, nullptr);
}

TEST(EngineLibrary, MissingEntryPointKeepsTheSystemError) {
  ASSERT_TRUE(recostar_test::UseStandInEngine());
  EXPECT_EQ(StdApiLibrary().Resolve(RecoStar::kStdApiLibraryName, "NoSuchEntry", false), nullptr);
  EXPECT_EQ(StdApiLibrary().LastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(StdApiLibrary().Resolve(RecoStar::kStdApiLibraryName, "NoSuchEntry", true), nullptr);
  EXPECT_EQ(StdApiLibrary().LastError(), 0u);
}

TEST(EngineLibrary, NeverLoadsFromTheCurrentDirectory) {
  // Without an engine folder the client has no full path; the stand-in
  // registry in the current directory must not be picked up.
  const fs::path before = fs::current_path();
  ASSERT_EQ(::chdir(tarn::testing::RecoStarEngineFolder().c_str()), 0);
  EXPECT_FALSE(RegistryAnswers());
  EXPECT_FALSE(StdApiLibrary().IsLoaded());
  EXPECT_EQ(StdApiLibrary().LastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST(EngineLibrary, MissingLibraryFailsEveryForwardingFunctionQuietly) {
  tarn::testing::TempFolder empty;
  ASSERT_TRUE(RecoStar::SetEngineLibraryPath(tarn::platform::FromUtf8(empty.path().string()).c_str()));
  RecoStar::InterfacePtr object;
  EXPECT_FALSE(StdApiLoadFromMemory("<_Project/>", 11, object.Out()));
  EXPECT_EQ(StdApiGetLibraryPath(), nullptr);
  StdApiMethodBegin("x", nullptr);  // no result: nothing happens
  EXPECT_EQ(ImgDataCreate(), nullptr);
  EXPECT_EQ(StdApiLibrary().LastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(RecoStar::ImgLibrary().LastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(EngineLibrary, BrokenLibraryIsRefused) {
  tarn::testing::TempFolder folder;
  WriteBytes(folder.File("StdApiRegistry.dll"), std::string(20000, 'x'));
  ASSERT_TRUE(RecoStar::SetEngineLibraryPath(tarn::platform::FromUtf8(folder.path().string()).c_str()));
  EXPECT_FALSE(RegistryAnswers());
  EXPECT_NE(StdApiLibrary().LastError(), 0u);
}

TEST_F(RedirectFolder, FirstLineNamesTheLibrary) {
  for (const std::string lineEnd : {"\r\n", "\n"}) {
    WriteBytes(redirect(), real() + lineEnd + "anything after the first line\n");
    RecoStar::UnloadEngineLibraries();
    ASSERT_TRUE(RecoStar::SetEngineLibraryPath(tarn::platform::FromUtf8(folder().string()).c_str()));
    EXPECT_TRUE(RegistryAnswers()) << "line end " << (lineEnd.size() == 2 ? "CR LF" : "LF");
  }
}

TEST_F(RedirectFolder, RelativeNameIsTakenInsideTheFolder) {
  WriteBytes(redirect(), "real\\registry.so\n");
  EXPECT_TRUE(RegistryAnswers());
}

TEST_F(RedirectFolder, FileJustUnderTheLimitIsARedirect) {
  WriteBytes(redirect(), RedirectOfSize(real(), "\n", RecoStar::EngineLibrary::kRedirectFileLimit - 1));
  ASSERT_EQ(fs::file_size(redirect()), 9999u);
  EXPECT_TRUE(RegistryAnswers());
}

TEST_F(RedirectFolder, FileAtTheLimitIsTheLibraryItself) {
  WriteBytes(redirect(), RedirectOfSize(real(), "\n", RecoStar::EngineLibrary::kRedirectFileLimit));
  ASSERT_EQ(fs::file_size(redirect()), 10000u);
  // Not a library, so nothing loads, although its first line names one.
  EXPECT_FALSE(RegistryAnswers());
  EXPECT_FALSE(StdApiLibrary().IsLoaded());
}

TEST_F(RedirectFolder, RedirectOutsideTheFolderIsRefused) {
  const std::string outside = (tarn::testing::RecoStarEngineFolder() / "StdApiRegistry.dll").string();
  for (const std::string& target :
       {outside, std::string("..\\..\\") + (fs::path("x") / "StdApiRegistry.dll").string(),
        (folder() / ".." / "bin" / ".." / "registry.so").string(), std::string("/usr/lib/x.so")}) {
    WriteBytes(redirect(), target + "\n");
    EXPECT_FALSE(RegistryAnswers()) << target;
    EXPECT_FALSE(StdApiLibrary().IsLoaded()) << target;
  }
}

TEST_F(RedirectFolder, NameMustEndWithinTheFirstKilobyte) {
  std::string text(RecoStar::EngineLibrary::kRedirectReadSize + 10, 'a');
  WriteBytes(redirect(), text);
  EXPECT_FALSE(RegistryAnswers());
  WriteBytes(redirect(), "");
  EXPECT_FALSE(RegistryAnswers());
}

TEST(EngineLibraryPath, EmptyOrUnconvertibleFolderIsRefused) {
  EXPECT_FALSE(RecoStar::SetEngineLibraryPath(L""));
  EXPECT_FALSE(RecoStar::SetEngineLibraryPath(nullptr));
  // The C locale holds no "é".
  std::setlocale(LC_ALL, "C");
  EXPECT_FALSE(RecoStar::SetEngineLibraryPath(L"C:\\Programme\\Gemeinsame Dateien\\caf\u00e9"));
  EXPECT_TRUE(RecoStar::GetEngineLibraryPath().empty());
}

TEST(EngineLibraryPath, MultibyteCharactersAreSizedByCounting) {
  // Under UTF-8 each of these characters takes two or three bytes; a buffer of
  // one byte per character would cut the folder off.
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  const std::wstring folder = L"/tmp/\u00e9\u00e8\u20ac\u00fc/bin";
  ASSERT_TRUE(RecoStar::SetEngineLibraryPath(folder.c_str()));
  EXPECT_EQ(RecoStar::GetEngineLibraryPath(), tarn::platform::ToUtf8(folder));
  std::setlocale(LC_ALL, "C");
}

}  // namespace
