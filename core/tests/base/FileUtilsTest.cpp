// The existence tests tell files and folders apart, on native and on
// Windows-style paths below the drive root.
#include "tarn/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace Tarn {
namespace {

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
  const std::filesystem::path native = tarn::platform::ToNativePath(L"C:\\TarnBaseTest\\Sub\\f.dat");
  std::filesystem::create_directories(native.parent_path());
  std::ofstream(native) << "x";
  EXPECT_TRUE(TarnFileExists(L"C:\\TarnBaseTest\\Sub\\f.dat"));
  EXPECT_TRUE(TarnFolderExists(L"C:\\TarnBaseTest\\Sub"));
  EXPECT_FALSE(TarnFileExists(L"C:\\TarnBaseTest\\Sub\\g.dat"));
  std::filesystem::remove_all(native.parent_path().parent_path());
}

}  // namespace
}  // namespace Tarn
