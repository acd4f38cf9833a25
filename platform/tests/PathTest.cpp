// Windows-style paths to native paths and back.
#include "tarn/platform/Path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "tarn/platform/Environment.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace tarn::platform;

// Runs tables of paths through the conversions in both directions, then checks cutting the last
// element and testing for existence. The drive root comes from the environment, which all tests in
// the process share, so SetUp sets it again before each one and a test may change it without
// putting it back. Only the last test creates a file, in a temporary folder that it makes drive C.
class PathTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TARN_DRIVE_ROOT", "/drv/drive_c", 1); }
};

TEST_F(PathTest, MapsWindowsPathsToNativePaths) {
  struct Case {
    const wchar_t* windows;
    const char* native;
  };
  // Other drives lie beside the C folder and shares below "unc". In "C:\a\.\b\..\c" the dot is
  // dropped and ".." takes off b, which leaves a/c. At a drive's root ".." has nothing to take
  // off, so the result stays inside the drive, while a relative path keeps its leading "..". One
  // leading backslash means drive C, but a leading slash marks a native path.
  const Case cases[] = {
      {L"C:\\Data\\Sample0.xdc", "/drv/drive_c/Data/Sample0.xdc"},
      {L"c:/Data/Sample0.xdc", "/drv/drive_c/Data/Sample0.xdc"},
      {L"C:\\Data/mixed\\seps", "/drv/drive_c/Data/mixed/seps"},
      {L"C:", "/drv/drive_c"},
      {L"C:\\", "/drv/drive_c"},
      {L"C:notes.txt", "/drv/drive_c/notes.txt"},
      {L"C:\\Folder\\", "/drv/drive_c/Folder/"},
      {L"C:\\\\double\\\\seps", "/drv/drive_c/double/seps"},
      {L"C:\\a\\.\\b\\..\\c", "/drv/drive_c/a/c"},
      {L"C:\\..\\..\\etc\\passwd", "/drv/drive_c/etc/passwd"},
      {L"D:\\Archive\\x.tif", "/drv/drive_d/Archive/x.tif"},
      {L"z:\\", "/drv/drive_z"},
      {L"\\Zelkor\\RecoStar50\\bin", "/drv/drive_c/Zelkor/RecoStar50/bin"},
      {L"\\\\server\\share\\f.txt", "/drv/unc/server/share/f.txt"},
      {L"\\\\?\\C:\\long\\path", "/drv/drive_c/long/path"},
      {L"\\\\?\\UNC\\server\\share", "/drv/unc/server/share"},
      {L"/work/build/CommonFiles\\Zelkor\\bin", "/work/build/CommonFiles/Zelkor/bin"},
      {L"/already/native", "/already/native"},
      {L"relative\\dir\\f.txt", "relative/dir/f.txt"},
      {L"..\\up\\f.txt", "../up/f.txt"},
      {L"img.dll", "img.dll"},
      {L"Img.DLL", "Img.DLL"},
      {L"", ""},
      {L"C:\\K\u00F6ln\\\u20AC\U0001F600.txt", "/drv/drive_c/K\xC3\xB6ln/\xE2\x82\xAC\xF0\x9F\x98\x80.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.windows));
    EXPECT_EQ(ToNativePath(c.windows), c.native);
  }
}

TEST_F(PathTest, DriveRootFollowsTheEnvironment) {
  // Trailing slashes are trimmed and other drives go into the root's parent folder, so E becomes
  // /elsewhere/drive_e whatever the C folder is called. Each change must show in the next call.
  setenv("TARN_DRIVE_ROOT", "/elsewhere/root_c//", 1);
  EXPECT_EQ(ToNativePath(L"C:\\x"), "/elsewhere/root_c/x");
  EXPECT_EQ(ToNativePath(L"E:\\x"), "/elsewhere/drive_e/x");
  // A digit is no drive letter and gives an empty root.
  EXPECT_EQ(DriveRoot(L'1'), "");

  setenv("TARN_DRIVE_ROOT", "relative_c", 1);  // relative to the current folder
  EXPECT_EQ(ToNativePath(L"C:\\x"), "relative_c/x");
  // "relative_c" names no parent, so the current folder serves as one.
  EXPECT_EQ(ToNativePath(L"D:\\x"), "./drive_d/x");
  // The root folder is its own parent, and joining must not double the slash.
  setenv("TARN_DRIVE_ROOT", "/", 1);
  EXPECT_EQ(ToNativePath(L"C:\\x"), "/x");
  EXPECT_EQ(ToNativePath(L"D:\\x"), "/drive_d/x");

  // Without a drive root, the drives lie below the temporary folder: TMPDIR if set, else /tmp.
  unsetenv("TARN_DRIVE_ROOT");
  setenv("TMPDIR", "/scratch/", 1);
  EXPECT_EQ(NativeTempFolder(), "/scratch");
  EXPECT_EQ(ToNativePath(L"C:\\x"), "/scratch/drive_c/x");
  EXPECT_EQ(ToNativePath(L"d:\\x"), "/scratch/drive_d/x");
  setenv("TARN_DRIVE_ROOT", "", 1);  // empty counts as unset
  EXPECT_EQ(DriveRoot(L'C'), "/scratch/drive_c");
  unsetenv("TMPDIR");
  EXPECT_EQ(DriveRoot(L'c'), "/tmp/drive_c");
}

TEST_F(PathTest, CommonProgramFilesWorksInEitherForm) {
  const std::wstring suffix = L"\\Zelkor\\RecoStar50\\bin";
  SetEnv(L"CommonProgramFiles", L"/work/build/CommonFiles");
  // The suffix has backslashes even after a native value, so both kinds of separator meet in one
  // path.
  EXPECT_EQ(ToNativePath(*GetEnv(L"CommonProgramFiles") + suffix), "/work/build/CommonFiles/Zelkor/RecoStar50/bin");
  SetEnv(L"CommonProgramFiles", L"C:\\Program Files\\Common Files");
  EXPECT_EQ(ToNativePath(*GetEnv(L"CommonProgramFiles") + suffix),
            "/drv/drive_c/Program Files/Common Files/Zelkor/RecoStar50/bin");
}

TEST_F(PathTest, FromNativePathGivesDriveFormsInsideDriveRoots) {
  struct Case {
    const char* native;
    const wchar_t* windows;
  };
  // "drive_cx" only starts like a drive folder and must come back unchanged, as do relative paths
  // and places outside the drives.
  const Case cases[] = {
      {"/drv/drive_c/a/b.txt", L"C:\\a\\b.txt"},
      {"/drv/drive_c", L"C:\\"},
      {"/drv/drive_c/", L"C:\\"},
      {"/drv/drive_d/x", L"D:\\x"},
      {"/drv/drive_cx/y", L"/drv/drive_cx/y"},
      {"/other/place", L"/other/place"},
      {"relative/x", L"relative/x"},
      {"/drv/drive_c/K\xC3\xB6ln", L"C:\\K\u00F6ln"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native);
    EXPECT_EQ(FromNativePath(c.native), c.windows);
    // Whatever form comes back leads to the same place.
    std::string expected = c.native;
    // "/drv/drive_c/" becomes "C:\" and returns as "/drv/drive_c", so the final slash is taken off
    // before comparing. A lone "/" would be kept.
    if (expected.size() > 1 && expected.back() == '/') expected.pop_back();
    EXPECT_EQ(ToNativePath(FromNativePath(c.native)), expected);
  }
}

TEST_F(PathTest, PathRemoveFileSpecCutsTheLastElement) {
  struct Case {
    const wchar_t* before;
    const wchar_t* after;
    BOOL cut;
  };
  // "C:\a" keeps its separator when cut, because "C:" alone would no longer name the root. A
  // trailing separator counts as an empty last element, so "C:\a\" loses only that. FALSE means
  // that nothing was cut.
  const Case cases[] = {
      {L"C:\\a\\b.txt", L"C:\\a", TRUE},
      {L"C:\\a", L"C:\\", TRUE},
      {L"C:\\", L"C:\\", FALSE},
      {L"C:\\a\\", L"C:\\a", TRUE},
      {L"C:b.txt", L"C:", TRUE},
      {L"\\a", L"\\", TRUE},
      {L"\\", L"\\", FALSE},
      {L"/x/y/z.dll", L"/x/y", TRUE},
      {L"b.txt", L"", TRUE},
      {L"", L"", FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.before));
    // The function cuts in place, so each literal is copied into writable memory first.
    wchar_t buffer[64];
    std::wcscpy(buffer, c.before);
    EXPECT_EQ(PathRemoveFileSpecW(buffer), c.cut);
    EXPECT_STREQ(buffer, c.after);
  }
}

TEST_F(PathTest, PathFileExistsSeesFilesAndFolders) {
  tarn::testing::TempFolder temp;
  setenv("TARN_DRIVE_ROOT", temp.path().c_str(), 1);
  std::ofstream(temp.File("present.txt")) << "x";
  EXPECT_TRUE(PathFileExistsW(L"C:\\present.txt"));
  // A folder counts as existing too, here the drive's root itself.
  EXPECT_TRUE(PathFileExistsW(L"C:\\"));
  EXPECT_FALSE(PathFileExistsW(L"C:\\absent.txt"));
  EXPECT_FALSE(PathFileExistsW(L""));
  EXPECT_FALSE(PathFileExistsW(nullptr));
}

}  // namespace
