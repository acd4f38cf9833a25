// The plain-word reasons and the checks before a result is written, on files
// and folders the test makes; and the number parsing of option values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tarn/testing/TempFolder.h"
#include "tarn/tools/CommandLine.h"
#include "tarn/tools/FileProblems.h"

namespace {

namespace fs = std::filesystem;
using namespace tarn::tools;

class FileProblems : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp.path() / "folder");
    std::ofstream(temp.path() / "file.txt") << "text";
  }
  std::string At(const std::string& name) const { return (temp.path() / name).string(); }

  tarn::testing::TempFolder temp;
};

TEST_F(FileProblems, ReasonsForReadingAndWriting) {
  const struct {
    std::string path;
    std::string unreadable;
    std::string unwritable;
  } cases[] = {
      {At("file.txt"), "", ""},
      {At("new.txt"), "no such file or folder", ""},
      {At("folder"), "is a folder, not a file", "is a folder, not a file"},
      // The highest missing folder is named: that is the one to make.
      {At("a/b/c.txt"), "the folder " + At("a") + " does not exist", "the folder " + At("a") + " does not exist"},
      {At("file.txt/x.txt"), "no such file or folder", At("file.txt") + " is not a folder"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WhyUnreadable(c.path), c.unreadable) << c.path;
    EXPECT_EQ(WhyUnwritable(c.path), c.unwritable) << c.path;
  }
  EXPECT_EQ(UnreadableMessage(At("file.txt"), "not a model"), At("file.txt") + ": cannot be read: not a model");
  EXPECT_EQ(UnreadableMessage(At("new.txt"), "not a model"), At("new.txt") + ": cannot be read: no such file or folder");
}

TEST_F(FileProblems, AResultIsReplacedOnlyWhenAsked) {
  EXPECT_EQ(ResultFileProblem(At("file.txt"), false), At("file.txt") + " exists already (--overwrite replaces it)");
  EXPECT_EQ(ResultFileProblem(At("file.txt"), true), "");
  EXPECT_EQ(ResultFileProblem(At("new.txt"), false), "");
  EXPECT_EQ(ResultFileProblem(At("gone/new.txt"), true), At("gone/new.txt") + ": cannot be written: the folder " +
                                                             At("gone") + " does not exist");
}

TEST_F(FileProblems, MakeFolderMakesTheFoldersAboveOrSaysWhy) {
  EXPECT_EQ(MakeFolder(At("x/y/z")), "");
  EXPECT_TRUE(fs::is_directory(At("x/y/z")));
  EXPECT_EQ(MakeFolder(At("folder")), "");
  EXPECT_EQ(MakeFolder(At("file.txt")), "cannot make the folder " + At("file.txt") + ": a file of that name is there");
  EXPECT_EQ(MakeFolder(At("file.txt/sub")).rfind("cannot make the folder " + At("file.txt/sub") + ": ", 0), 0u);
}

TEST(OptionNumbers, WholeNumbersWithinTheirRangeOnly) {
  const struct {
    const char* text;
    bool accepted;
    long value;
  } cases[] = {{"300", true, 300}, {"1", true, 1},   {"4800", true, 4800}, {"0", false, 0},  {"4801", false, 0},
               {"", false, 0},     {"12x", false, 0}, {" 3", false, 0},    {"+3", false, 0}, {"99999999999999999999", false, 0}};
  for (const auto& c : cases) {
    long value = 0;
    EXPECT_EQ(ParseNumber(c.text, 1, 4800, &value), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
