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

// Checks the functions that word file and folder problems for the tools, and the parser of
// whole-number option values. The file tests share a fixture that gives each test its own
// temporary folder holding one folder and one text file; other names are missing until a test
// makes them. An empty string from a check means that nothing stands in the way, and other results
// are compared as text, so a changed wording fails here. The number test touches no files and does
// without the fixture.
class FileProblems : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp.path() / "folder");
    // The unnamed stream is destroyed at the end of this statement, which closes the file, so its
    // text is written before a test body runs.
    std::ofstream(temp.path() / "file.txt") << "text";
  }
  std::string At(const std::string& name) const { return (temp.path() / name).string(); }

  tarn::testing::TempFolder temp;
};

TEST_F(FileProblems, ReasonsForReadingAndWriting) {
  // An existing file counts as writable here; whether it may be replaced is ResultFileProblem's
  // question. For file.txt/x.txt the two reasons differ: only the writing one names the parent
  // that is not a folder.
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
  // The given reason appears only where WhyUnreadable finds nothing; for the missing file on the
  // next line it gives way.
  EXPECT_EQ(UnreadableMessage(At("file.txt"), "not a model"), At("file.txt") + ": cannot be read: not a model");
  EXPECT_EQ(UnreadableMessage(At("new.txt"), "not a model"), At("new.txt") + ": cannot be read: no such file or folder");
}

// The content's reason is given only for a readable file: a folder or a
// missing file is never called a damaged image.
TEST_F(FileProblems, ContentReasonsComeAfterTheFileSystemsOwn) {
  // An empty detail drops the parentheses too, and the page number goes when the file itself
  // cannot be opened.
  const struct {
    std::string message;
    std::string expected;
  } cases[] = {
      {NotAnImageMessage(At("file.txt")), At("file.txt") + ": cannot be read: not an image file (TIFF, PNG, JPEG or BMP)"},
      {NotAnImageMessage(At("folder")), At("folder") + ": cannot be read: is a folder, not a file"},
      {DamagedFileMessage(At("file.txt"), "truncated PNG"), At("file.txt") + ": cannot be read: the file is damaged (truncated PNG)"},
      {DamagedFileMessage(At("file.txt"), ""), At("file.txt") + ": cannot be read: the file is damaged"},
      {DamagedFileMessage(At("new.txt"), "truncated PNG"), At("new.txt") + ": cannot be read: no such file or folder"},
      {DamagedPageMessage(At("file.txt"), 3, "a strip cannot be read"),
       At("file.txt") + ": page 3 cannot be read: the file is damaged (a strip cannot be read)"},
      {DamagedPageMessage(At("folder"), 3, "x"), At("folder") + ": cannot be read: is a folder, not a file"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, c.expected);
}

TEST_F(FileProblems, ReasonsForAFolderToRead) {
  EXPECT_EQ(WhyNotAFolder(At("folder")), "");
  EXPECT_EQ(WhyNotAFolder(At("file.txt")), "is a file, not a folder");
  EXPECT_EQ(WhyNotAFolder(At("gone")), "no such folder");
  // With the parent missing too, the parent is named instead of "no such folder".
  EXPECT_EQ(WhyNotAFolder(At("gone/sub")), "the folder " + At("gone") + " does not exist");
}

TEST_F(FileProblems, AResultIsReplacedOnlyWhenAsked) {
  EXPECT_EQ(ResultFileProblem(At("file.txt"), false), At("file.txt") + " exists already (--overwrite replaces it)");
  EXPECT_EQ(ResultFileProblem(At("file.txt"), true), "");
  EXPECT_EQ(ResultFileProblem(At("new.txt"), false), "");
  EXPECT_EQ(InputAsResult("in.png", "--report"), "in.png is an input and is kept (choose another --report)");
  // Permission to overwrite does not lift the need for an existing folder.
  EXPECT_EQ(ResultFileProblem(At("gone/new.txt"), true), At("gone/new.txt") + ": cannot be written: the folder " +
                                                             At("gone") + " does not exist");
}

TEST_F(FileProblems, MakeFolderMakesTheFoldersAboveOrSaysWhy) {
  EXPECT_EQ(MakeFolder(At("x/y/z")), "");
  EXPECT_TRUE(fs::is_directory(At("x/y/z")));
  // A folder already there is a success, so a repeated call does no harm.
  EXPECT_EQ(MakeFolder(At("folder")), "");
  EXPECT_EQ(MakeFolder(At("file.txt")), "cannot make the folder " + At("file.txt") + ": a file of that name is there");
  // rfind from position 0 can match only at the start, so 0 means the message begins this way; the
  // reason after it is left open.
  EXPECT_EQ(MakeFolder(At("file.txt/sub")).rfind("cannot make the folder " + At("file.txt/sub") + ": ", 0), 0u);
}

TEST(OptionNumbers, WholeNumbersWithinTheirRangeOnly) {
  // 0 and 4801 lie just outside the range 1 to 4800, and the twenty-digit number is too large even
  // for a 64-bit long.
  const struct {
    const char* text;
    bool accepted;
    long value;
  } cases[] = {{"300", true, 300}, {"1", true, 1},   {"4800", true, 4800}, {"0", false, 0},  {"4801", false, 0},
               {"", false, 0},     {"12x", false, 0}, {" 3", false, 0},    {"+3", false, 0}, {"99999999999999999999", false, 0}};
  for (const auto& c : cases) {
    // Fresh for each case, so a value parsed earlier cannot make a later one pass.
    long value = 0;
    EXPECT_EQ(ParseNumber(c.text, 1, 4800, &value), c.accepted) << c.text;
    // The 0 in the refused rows is a filler: what a refusal leaves in value is not checked.
    if (c.accepted) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
