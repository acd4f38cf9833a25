// Files, folders, file times and the common folders, in a temporary folder
// that stands for drive C.
#include "tarn/platform/Files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tarn/platform/Environment.h"
#include "tarn/platform/Errors.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace tarn::platform;
namespace fs = std::filesystem;

// Each test works in its own folder, which TARN_DRIVE_ROOT makes the root of drive C. "C:\name"
// and Native("name") are then the same file, so a test can act through the platform functions and
// check the result through the standard library, or the other way round.
class FilesTest : public ::testing::Test {
 protected:
  // This runs before each test, so a test that points the variable elsewhere does not disturb the
  // next one in the fixture.
  void SetUp() override { setenv("TARN_DRIVE_ROOT", temp_.path().c_str(), 1); }

  // The native file behind "C:\<name>".
  fs::path Native(const std::string& name) const { return temp_.path() / name; }

  // The unnamed stream is closed at the end of the statement, so the content is in the file before
  // the caller goes on.
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(Native(name), std::ios::binary) << content;
  }

  // A file that cannot be opened reads as an empty string, so tests that care whether a file
  // exists ask for that separately.
  std::string Read(const std::string& name) const {
    std::ifstream in(Native(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  tarn::testing::TempFolder temp_;
};

TEST_F(FilesTest, AttributesTellFoldersFilesAndWhatIsMissing) {
  Write("plain.txt", "x");
  Write("locked.txt", "x");
  // Without any write permission the file is reported as read-only, and that flag then stands
  // alone, without FILE_ATTRIBUTE_NORMAL.
  fs::permissions(Native("locked.txt"), fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(Native("Folder"));

  EXPECT_EQ(GetFileAttributesW(L"C:\\Folder"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(L"C:\\plain.txt"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(L"C:\\locked.txt"), FILE_ATTRIBUTE_READONLY);

  // The error depends on the parent: with an existing folder only the file is not found, while a
  // missing folder makes it the path.
  EXPECT_EQ(GetFileAttributesW(L"C:\\absent.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(L"C:\\NoFolder\\absent.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, CreateAndRemoveFolders) {
  EXPECT_TRUE(CreateDirectoryW(L"C:\\Made", nullptr));
  EXPECT_TRUE(fs::is_directory(Native("Made")));
  EXPECT_FALSE(CreateDirectoryW(L"C:\\Made", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // CreateDirectoryW makes one level and needs the parent to exist. CreateFolders, further down,
  // makes the whole chain and counts a folder that is already there as success.
  EXPECT_FALSE(CreateDirectoryW(L"C:\\Missing\\Child", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  Write("Made/inside.txt", "x");
  EXPECT_FALSE(RemoveDirectoryW(L"C:\\Made"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_TRUE(fs::exists(Native("Made/inside.txt")));
  EXPECT_TRUE(DeleteFileW(L"C:\\Made\\inside.txt"));
  EXPECT_TRUE(RemoveDirectoryW(L"C:\\Made"));
  EXPECT_FALSE(fs::exists(Native("Made")));

  EXPECT_TRUE(CreateFolders(L"C:\\Deep\\er\\and\\deeper"));
  EXPECT_TRUE(FolderExists(L"C:\\Deep\\er\\and\\deeper"));
  EXPECT_TRUE(CreateFolders(L"C:\\Deep\\er"));  // already there
  // A plain file in the place of a parent folder cannot be passed through, so the chain must fail.
  Write("blocker", "x");
  EXPECT_FALSE(CreateFolders(L"C:\\blocker\\below"));
}

TEST_F(FilesTest, DeleteFileTakesOnlyFiles) {
  fs::create_directory(Native("Folder"));
  EXPECT_FALSE(DeleteFileW(L"C:\\Folder"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::is_directory(Native("Folder")));
  EXPECT_FALSE(DeleteFileW(L"C:\\absent.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, CopyFileKeepsContentAndTime) {
  // The length is given because the content holds a zero byte, where a plain C string would end.
  // The four bytes are 'a', 0, 'b' and 0xFF.
  Write("source.bin", std::string("a\0b\xFF", 4));
  // The time lies in 2001, so a copy stamped with the current time would not compare equal.
  const FILETIME old_time = FileTimeFromUnix(1000000000, 0);
  ASSERT_TRUE(SetFileTimes(L"C:\\source.bin", nullptr, nullptr, &old_time));

  EXPECT_TRUE(CopyFileW(L"C:\\source.bin", L"C:\\copy.bin", TRUE));
  EXPECT_EQ(Read("copy.bin"), std::string("a\0b\xFF", 4));
  FILETIME copied;
  ASSERT_TRUE(GetFileLastWriteTime(L"C:\\copy.bin", &copied));
  EXPECT_EQ(CompareFileTime(&copied, &old_time), 0);

  Write("target.bin", "keep me");
  // TRUE as the last argument refuses an existing target and must leave its content alone; FALSE
  // replaces it.
  EXPECT_FALSE(CopyFileW(L"C:\\source.bin", L"C:\\target.bin", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(Read("target.bin"), "keep me");
  EXPECT_TRUE(CopyFileW(L"C:\\source.bin", L"C:\\target.bin", FALSE));
  EXPECT_EQ(Read("target.bin"), std::string("a\0b\xFF", 4));

  EXPECT_FALSE(CopyFileW(L"C:\\absent.bin", L"C:\\other.bin", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing source must be noticed before the target is created, or an empty file would stay
  // behind.
  EXPECT_FALSE(fs::exists(Native("other.bin")));
}

TEST_F(FilesTest, CopyFileOntoItselfLosesNothing) {
  Write("same.txt", "precious");
  EXPECT_FALSE(CopyFileW(L"C:\\same.txt", L"C:\\same.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // The second spelling differs in the drive letter's case, the slashes and a "." step, yet names
  // the same file. Comparing the two strings would miss that, and opening the target for writing
  // would empty the source before it is read.
  EXPECT_FALSE(CopyFileW(L"C:\\same.txt", L"c:/./same.txt", FALSE));
  EXPECT_EQ(Read("same.txt"), "precious");
}

TEST_F(FilesTest, MoveFileReplacesOnlyWhenAsked) {
  Write("from.txt", "new");
  Write("to.txt", "old");
  // Without the replace flag an existing target stops the move, and both files must keep their
  // content.
  EXPECT_FALSE(MoveFileExW(L"C:\\from.txt", L"C:\\to.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Read("from.txt"), "new");
  EXPECT_EQ(Read("to.txt"), "old");

  EXPECT_TRUE(MoveFileExW(L"C:\\from.txt", L"C:\\to.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(fs::exists(Native("from.txt")));
  EXPECT_EQ(Read("to.txt"), "new");

  EXPECT_TRUE(MoveFileW(L"C:\\to.txt", L"C:\\renamed.txt"));
  EXPECT_EQ(Read("renamed.txt"), "new");

  EXPECT_FALSE(MoveFileExW(L"C:\\absent.txt", L"C:\\x.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A null target is refused with these flags, and the source must still be there afterwards.
  EXPECT_FALSE(MoveFileExW(L"C:\\renamed.txt", nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(fs::exists(Native("renamed.txt")));
}

TEST_F(FilesTest, AFailedWholeFileWriteKeepsWhatWasThere) {
  ASSERT_TRUE(WriteWholeFile(L"C:\\kept.txt", "the old content"));
  // A file size limit makes the next write fail half-way, as a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // The limit of 64 bytes lies far below the 100000 to be written. Only the soft limit is lowered,
  // so the process may raise it again without special rights.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = WriteWholeFile(L"C:\\kept.txt", std::string(100000, 'x'));
  // The limit holds for the whole process, so it is put back before the result is checked.
  // Otherwise a test report written to a file could run into it as well.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(written);
  EXPECT_EQ(Read("kept.txt"), "the old content");
  // Only kept.txt may remain, so a count of 2 would mean that a partly written file was left next
  // to it.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(Native(""))) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST_F(FilesTest, WholeFilesRoundTrip) {
  // The 22 bytes include a zero byte, a CR LF pair and 0xFF, which would be cut off or changed if
  // the content were handled as text. The space after \xFF also ends the hex escape.
  const std::string content("bytes\0with\r\nall\xFF kinds", 22);
  EXPECT_TRUE(WriteWholeFile(L"C:\\whole.bin", content));
  std::string read;
  EXPECT_TRUE(ReadWholeFile(L"C:\\whole.bin", read));
  EXPECT_EQ(read, content);
  uint64_t size = 0;
  EXPECT_TRUE(GetFileSize(L"C:\\whole.bin", size));
  EXPECT_EQ(size, content.size());
  EXPECT_TRUE(FileExists(L"C:\\whole.bin"));
  EXPECT_FALSE(FolderExists(L"C:\\whole.bin"));

  // Writing nothing must cut the file to zero length, and reading it must clear what the string
  // still holds from the first read.
  EXPECT_TRUE(WriteWholeFile(L"C:\\whole.bin", ""));
  EXPECT_TRUE(ReadWholeFile(L"C:\\whole.bin", read));
  EXPECT_EQ(read, "");

  // A failed read must not touch the caller's string, so it is given a known value first.
  read = "unchanged";
  EXPECT_FALSE(ReadWholeFile(L"C:\\absent.bin", read));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(read, "unchanged");
  EXPECT_FALSE(WriteWholeFile(L"C:\\NoFolder\\x.bin", "x"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  fs::create_directory(Native("Folder"));
  // A folder can exist under the name and still not be read as a file; FileExists and FolderExists
  // keep the two apart.
  EXPECT_FALSE(ReadWholeFile(L"C:\\Folder", read));
  EXPECT_FALSE(FileExists(L"C:\\Folder"));
  EXPECT_TRUE(FolderExists(L"C:\\Folder"));
}

TEST_F(FilesTest, OpenFileDropsTheTextModeLetters) {
  // The "t" and "ccs=" parts belong to the Windows C library. The bytes must reach the file
  // unchanged, so the line ending stays "\r\n" and does not become "\r\r\n" or wide text.
  std::FILE* out = OpenFile(L"C:\\opened.txt", "wt,ccs=UNICODE");
  ASSERT_NE(out, nullptr);
  std::fputs("line\r\n", out);
  std::fclose(out);
  EXPECT_EQ(Read("opened.txt"), "line\r\n");
  EXPECT_EQ(OpenFile(L"C:\\absent.txt", "rb"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, FileTimesAreSetAndRead) {
  Write("timed.txt", "x");
  // File times count steps of 100 ns, so both nanosecond values are multiples of 100. Anything
  // finer would be lost, though the comparison after reading would still agree.
  const FILETIME access = FileTimeFromUnix(1500000000, 123456700);
  const FILETIME write = FileTimeFromUnix(1600000000, 987654300);
  // A null pointer means that this time is not to be set; in GetFileTimes it means that the caller
  // does not want it.
  ASSERT_TRUE(SetFileTimes(L"C:\\timed.txt", nullptr, &access, &write));
  FILETIME read_access, read_write, creation;
  ASSERT_TRUE(GetFileTimes(L"C:\\timed.txt", &creation, &read_access, &read_write));
  EXPECT_EQ(CompareFileTime(&read_access, &access), 0);
  EXPECT_EQ(CompareFileTime(&read_write, &write), 0);

  // A time whose halves are both 0 leaves the file's time alone.
  const FILETIME zero{0, 0};
  const FILETIME later = FileTimeFromUnix(1700000000, 0);
  // Access time is passed as zero and must stay at the value set above, while the write time moves
  // on to the new one.
  ASSERT_TRUE(SetFileTimes(L"C:\\timed.txt", &zero, &zero, &later));
  ASSERT_TRUE(GetFileTimes(L"C:\\timed.txt", nullptr, &read_access, &read_write));
  EXPECT_EQ(CompareFileTime(&read_access, &access), 0);
  EXPECT_EQ(CompareFileTime(&read_write, &later), 0);

  FILETIME missing;
  EXPECT_FALSE(GetFileLastWriteTime(L"C:\\absent.txt", &missing));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetFileTimes(L"C:\\absent.txt", nullptr, nullptr, &later));
}

TEST(FileTimeTest, ConvertsBetweenUnixAndWindowsEpochs) {
  // 1970-01-01 is 116444736000000000 steps of 100 ns after 1601-01-01.
  const FILETIME epoch = FileTimeFromUnix(0, 0);
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  EXPECT_EQ((static_cast<uint64_t>(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime,
            116444736000000000ull);
  // 123456789 ns are 1234567 whole steps of 100 ns, which read back as 123456700.
  const FILETIME t = FileTimeFromUnix(1234567890, 123456789);
  int64_t seconds;
  uint32_t nanoseconds;
  FileTimeToUnix(t, &seconds, &nanoseconds);
  EXPECT_EQ(seconds, 1234567890);
  EXPECT_EQ(nanoseconds, 123456700u);  // truncated to 100 ns
  // The epochs are 11644473600 seconds apart, so this is one second before the first time that can
  // be held. It becomes zero and does not wrap round to a huge value.
  const FILETIME before_1601 = FileTimeFromUnix(-11644473601, 0);
  EXPECT_EQ(before_1601.dwLowDateTime | before_1601.dwHighDateTime, 0u);
}

TEST(FileTimeTest, CompareFileTimeOrdersBothHalves) {
  struct Case {
    FILETIME a, b;
    LONG expected;
  };
  const Case cases[] = {
      {{1, 0}, {1, 0}, 0},
      {{0, 1}, {0xFFFFFFFF, 0}, 1},   // the high half counts first
      {{0xFFFFFFFF, 0}, {0, 1}, -1},
      {{2, 5}, {3, 5}, -1},
      {{0, 0x80000000}, {0, 0x7FFFFFFF}, 1},  // halves are unsigned
  };
  for (const Case& c : cases) EXPECT_EQ(CompareFileTime(&c.a, &c.b), c.expected);
  FILETIME now, later;
  GetSystemTimeAsFileTime(&now);
  GetSystemTimeAsFileTime(&later);
  // Two calls in a row may return the same time, so equality is allowed.
  EXPECT_LE(CompareFileTime(&now, &later), 0);
  // 1577836800 is the start of 2020 in UTC. A clock value with the wrong epoch or unit would
  // probably fall on the wrong side of it.
  const FILETIME year_2020 = FileTimeFromUnix(1577836800, 0);
  EXPECT_GT(CompareFileTime(&now, &year_2020), 0);
}

TEST_F(FilesTest, TempPathEndsWithASeparatorAndFollowsTheBufferRules) {
  // A temporary folder outside the drive root reads in its native form...
  const fs::path outside = temp_.path() / "outside";
  // The drive root moves one level deeper for this test, so that "outside" is a real folder which
  // no path on drive C can name.
  const fs::path inside = temp_.path() / "inside" / "drive_c";
  fs::create_directories(outside);
  fs::create_directories(inside / "Temp");
  setenv("TARN_DRIVE_ROOT", inside.c_str(), 1);
  setenv("TMPDIR", outside.c_str(), 1);
  const std::wstring expected = FromNativePath(outside.string()) + L"/";
  EXPECT_EQ(expected.front(), L'/');
  // The size needed counts the terminator, so one character less must be refused with the buffer
  // untouched, and exactly this size must succeed and return one less.
  const DWORD needed = static_cast<DWORD>(expected.size() + 1);
  EXPECT_EQ(GetTempPathW(0, nullptr), needed);
  std::wstring buffer(needed, L'#');
  EXPECT_EQ(GetTempPathW(needed - 1, buffer.data()), needed);
  EXPECT_EQ(buffer[0], L'#');
  EXPECT_EQ(GetTempPathW(needed, buffer.data()), needed - 1);
  // The terminator is written as the last element of the buffer, so comparing the two wstring
  // objects directly would find different lengths.
  EXPECT_STREQ(buffer.c_str(), expected.c_str());
  EXPECT_EQ(TempFolder() + L"/", expected);

  // ...and one inside it in its drive form.
  setenv("TMPDIR", (inside / "Temp").c_str(), 1);
  wchar_t drive_form[MAX_PATH];
  // "C:\Temp\" has 8 characters, the final separator included.
  ASSERT_EQ(GetTempPathW(MAX_PATH, drive_form), 8u);
  EXPECT_STREQ(drive_form, L"C:\\Temp\\");
}

TEST_F(FilesTest, CommonFoldersLieBelowDriveC) {
  wchar_t path[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_STREQ(path, L"C:\\ProgramData");
  EXPECT_TRUE(fs::is_directory(Native("ProgramData")));  // made when missing

  // The create flag is combined with the folder number in one argument and has to be separated
  // from it before the folder is looked up. All missing levels of the path are made.
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_STREQ(path, L"C:\\Users\\Default\\AppData\\Roaming");
  EXPECT_TRUE(fs::is_directory(Native("Users/Default/AppData/Roaming")));

  const fs::path common = temp_.path() / "CommonFiles";
  // CommonProgramFiles decides where this folder lies while it is set; once it is removed, the
  // fixed default on drive C applies.
  SetEnv(L"CommonProgramFiles", FromNativePath(common.string()));
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, 0, path), S_OK);
  // Both sides are compared as native paths, so the check does not depend on whether the folder is
  // returned in drive form.
  EXPECT_EQ(ToNativePath(path), common.string());
  UnsetEnv(L"CommonProgramFiles");
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, 0, path), S_OK);
  EXPECT_STREQ(path, L"C:\\Program Files\\Common Files");

  // An unknown folder number must also empty the buffer, which would otherwise still hold the path
  // from the call before.
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, 0, path), E_INVALIDARG);
  EXPECT_STREQ(path, L"");
}

}  // namespace
