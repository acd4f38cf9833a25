// The base library's file helpers: existence tests, folder and file
// operations, copies by mask, searches and path parts.
#include "tarn/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "tarn/platform/Files.h"

#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace Tarn {
namespace {

// Runs the file helpers on real files and checks them mostly from outside, with std::filesystem
// and plain streams. The first two tests build their own folders, and the mask test needs no
// files. The other tests use the FileHelpers fixture, whose SetUp makes a fresh tree that has two
// spellings: P gives the Windows path handed to a helper, and root_ gives the native path used to
// prepare files and look at the result. TearDown removes the tree, so no test may count on files
// left by another.
TEST(FileUtilsTest, FilesAndFoldersAreToldApart) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "file_utils_test";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "a.txt") << "x";
  const std::wstring folderPath = tarn::platform::FromUtf8(folder.string());
  const std::wstring filePath = tarn::platform::FromUtf8((folder / "a.txt").string());

  EXPECT_TRUE(TarnFileExists(filePath));
  EXPECT_FALSE(TarnFolderExists(filePath));
  EXPECT_TRUE(TarnFolderExists(folderPath));
  EXPECT_FALSE(TarnFileExists(folderPath));
  EXPECT_FALSE(TarnFileExists(folderPath + L"/missing.txt"));
  EXPECT_FALSE(TarnFolderExists(folderPath + L"/missing"));
  std::filesystem::remove_all(folder);
}

TEST(FileUtilsTest, WindowsPathsMapBelowTheDriveRoot) {
  // The file is made at the native place and then asked for by its Windows spelling, so the test
  // passes only if the helpers map the path the same way as ToNativePath.
  const std::filesystem::path native = tarn::platform::ToNativePath(L"C:\\TarnBaseTest\\Sub\\f.dat");
  std::filesystem::create_directories(native.parent_path());
  std::ofstream(native) << "x";
  EXPECT_TRUE(TarnFileExists(L"C:\\TarnBaseTest\\Sub\\f.dat"));
  EXPECT_TRUE(TarnFolderExists(L"C:\\TarnBaseTest\\Sub"));
  EXPECT_FALSE(TarnFileExists(L"C:\\TarnBaseTest\\Sub\\g.dat"));
  // Two steps up from f.dat lead past Sub to TarnBaseTest, so the whole test folder goes and not
  // just its inner part.
  std::filesystem::remove_all(native.parent_path().parent_path());
}


// A small tree below the drive root, removed again at the end of each test.
class FileHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: tests run in parallel processes.
    base_ = L"C:\\FileHelpers_" + tarn::platform::FromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    root_ = tarn::platform::ToNativePath(base_);
    // A run that broke off before TearDown may have left files here, and these would show up in
    // the listing and copy checks.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Source" / "Sub");
    Write("Source/a.dat", "alpha");
    // The upper-case name makes the mask *.dat prove that case is ignored, and it also fixes a
    // place in the order that the find test expects.
    Write("Source/B.DAT", "beta");
    Write("Source/notes", "no extension");
    Write("Source/c.txt", "gamma");
    Write("Source/Sub/inner.dat", "inner");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // The folder must exist beforehand: ofstream makes no folders, and a failed open goes unnoticed
  // here. A file that exists is overwritten.
  void Write(const std::string& relative, const std::string& text) { std::ofstream(root_ / relative) << text; }
  // A missing file reads as an empty text, so comparing the result with a non-empty text also
  // proves that the file is there.
  std::string Read(const std::string& relative) {
    std::ifstream in(root_ / relative);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The system's path of a place inside the test's folder.
  std::wstring P(const std::wstring& relative) const { return base_ + L"\\" + relative; }
  std::wstring base_;
  std::filesystem::path root_;
};

// The mask must cover the whole name, so x.dat.hex fails *.dat although it contains .dat. As on
// Windows, *.* and notes.* also accept notes, which has no dot.
TEST(FileMask, WindowsWildcards) {
  struct Case {
    const wchar_t* name;
    const wchar_t* mask;
    bool matches;
  };
  for (const Case& c : std::initializer_list<Case>{
           {L"a.dat", L"*.*", true},       {L"notes", L"*.*", true},      {L"B.DAT", L"*.dat", true},
           {L"c.txt", L"*.dat", false},    {L"a.dat", L"?.dat", true},    {L"ab.dat", L"?.dat", false},
           {L"notes", L"notes.*", true},   {L"x.dat.hex", L"*.dat", false}, {L"Ärger", L"ä*", true},
           {L"abc", L"a*c", true},         {L"abcd", L"a*c", false},      {L"", L"*", true}}) {
    EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.mask << " on " << c.name;
  }
}

TEST_F(FileHelpers, CopyFilesCopiesMatchingFilesOfTheFolderOnly) {
  // Neither New nor Deep exists yet; the fourth argument lets the copy create both levels. The
  // same call with false and a missing target fails in the next test.
  ASSERT_TRUE(CopyFiles(P(L"Source"), P(L"New\\Deep"), L"*.dat", true, true));
  EXPECT_EQ(Read("New/Deep/a.dat"), "alpha");
  EXPECT_EQ(Read("New/Deep/B.DAT"), "beta");
  EXPECT_FALSE(std::filesystem::exists(root_ / "New/Deep/c.txt"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "New/Deep/Sub"));
}

TEST_F(FileHelpers, CopyFilesFlags) {
  EXPECT_FALSE(CopyFiles(P(L"Source"), P(L"Missing"), L"*.*", false, true));
  EXPECT_FALSE(CopyFiles(P(L"NoSource"), P(L"T"), L"*.*", true, true));
  std::filesystem::create_directories(root_ / "Target");
  Write("Target/a.dat", "kept");
  // The closing backslash on the source must make no difference. With the last argument false an
  // existing a.dat is left alone, yet the call succeeds and still copies notes.
  ASSERT_TRUE(CopyFiles(P(L"Source\\"), P(L"Target"), L"*.*", true, false));
  EXPECT_EQ(Read("Target/a.dat"), "kept");
  EXPECT_EQ(Read("Target/notes"), "no extension");
  ASSERT_TRUE(CopyFiles(P(L"Source"), P(L"Target"), L"*.*", true, true));
  EXPECT_EQ(Read("Target/a.dat"), "alpha");
}

TEST_F(FileHelpers, DelTreeRemovesLinksButNotWhatTheyName) {
  std::filesystem::create_directories(root_ / "Outside");
  Write("Outside/keep.txt", "keep");
  // The link leads out of the tree that is about to be deleted. A deletion that followed it would
  // take keep.txt along.
  std::filesystem::create_directory_symlink(root_ / "Outside", root_ / "Source" / "link");
  EXPECT_FALSE(TarnDelTree(P(L"Source\\a.dat")));  // not a folder
  EXPECT_FALSE(TarnRmDir(P(L"Source")));           // not empty
  ASSERT_TRUE(TarnDelTree(P(L"Source")));
  EXPECT_FALSE(std::filesystem::exists(root_ / "Source"));
  EXPECT_EQ(Read("Outside/keep.txt"), "keep");
  EXPECT_FALSE(TarnDeleteFile(P(L"Outside")));
  // The file has to go first, because TarnRmDir refuses a folder that still holds something.
  EXPECT_TRUE(TarnDeleteFile(P(L"Outside\\keep.txt")));
  EXPECT_TRUE(TarnRmDir(P(L"Outside")));
  EXPECT_TRUE(CreateFolder(P(L"A\\B")));
  // A folder that already exists counts as success, so callers can ask for it repeatedly.
  EXPECT_TRUE(CreateFolder(P(L"A\\B")));
}

TEST_F(FileHelpers, FindListsMatchingNamesWithTheirKinds) {
  std::vector<std::pair<std::wstring, uint32_t>> seen;
  TarnFindData data;
  // The first match is already in data when this returns, hence the do loop: asking for the next
  // one first would lose the "." entry.
  const intptr_t handle = TarnFindFirst(P(L"Source\\*.*"), data);
  ASSERT_NE(handle, -1);
  do seen.emplace_back(data.name, data.attributes);
  while (TarnFindNext(handle, data));
  TarnFindClose(handle);
  // The order is part of the check. Names come by character code, so B.DAT and Sub stand before
  // a.dat.
  const std::vector<std::pair<std::wstring, uint32_t>> expected = {
      {L".", FILE_ATTRIBUTE_DIRECTORY}, {L"..", FILE_ATTRIBUTE_DIRECTORY}, {L"B.DAT", FILE_ATTRIBUTE_NORMAL},
      {L"Sub", FILE_ATTRIBUTE_DIRECTORY}, {L"a.dat", FILE_ATTRIBUTE_NORMAL}, {L"c.txt", FILE_ATTRIBUTE_NORMAL},
      {L"notes", FILE_ATTRIBUTE_NORMAL}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(TarnFindFirst(P(L"Source\\*.zip"), data), -1);
  EXPECT_EQ(TarnFindFirst(P(L"Nothing\\*.*"), data), -1);
  TarnFindClose(-1);
}

TEST_F(FileHelpers, NewerByDateAndPathParts) {
  Write("old.txt", "old");
  Write("new.txt", "new");
  // The gap is set by hand because two files written one after the other may carry the same time.
  std::filesystem::last_write_time(root_ / "old.txt",
                                   std::filesystem::last_write_time(root_ / "new.txt") - std::chrono::hours(1));
  EXPECT_TRUE(FileIsNewerByDate(P(L"new.txt"), P(L"old.txt")));
  EXPECT_FALSE(FileIsNewerByDate(P(L"old.txt"), P(L"new.txt")));
  // An absent second file counts as older, while an absent first file is not newer than anything
  // that exists.
  EXPECT_TRUE(FileIsNewerByDate(P(L"old.txt"), P(L"absent.txt")));
  EXPECT_FALSE(FileIsNewerByDate(P(L"absent.txt"), P(L"old.txt")));
  ASSERT_TRUE(TarnCopyFile(P(L"old.txt"), P(L"copy.txt"), false));
  EXPECT_FALSE(FileIsNewerByDate(P(L"old.txt"), P(L"copy.txt")));  // time copied
  // True means here that an existing target is refused, the reverse of the last argument of
  // CopyFiles, where true overwrites.
  EXPECT_FALSE(TarnCopyFile(P(L"new.txt"), P(L"copy.txt"), true));
  EXPECT_EQ(Read("copy.txt"), "old");

  // Both kinds of slash separate, and the last one decides: the cut falls at the / before c.txt,
  // and the folder comes back without it.
  EXPECT_EQ(GetPathFolder(L"C:\\a\\b/c.txt"), L"C:\\a\\b");
  EXPECT_EQ(GetPathFolder(L"c.txt"), L"");
  EXPECT_EQ(GetPathFileName(L"C:\\a\\b/c.txt"), L"c.txt");
  EXPECT_EQ(GetPathFileName(L"c.txt"), L"c.txt");
}

}  // namespace
}  // namespace Tarn
