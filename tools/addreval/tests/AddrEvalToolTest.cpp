// The addreval program on the committed sample: import into a new project,
// look an address with reading errors up, and the exit status of errors
// (1), of a wrong command line (2) and of a lookup that finds nothing (3).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tarn/testing/TempFolder.h"

namespace {

// What one run of the program leaves for a test to check. The runs of a test share nothing but the
// files in its temporary folder, so the order of the Tool calls matters: a lookup needs the import
// before it.
struct ToolRun {
  // The exit code, or -1 when the process did not end by exiting, so a crash can never pass for
  // the expected 1, 2 or 3.
  int status;
  std::string output;
};

// The arguments reach a shell as they stand, so the caller quotes whatever the shell would split
// or act on, such as ';' or a street with a blank.
ToolRun Tool(const std::string& arguments) {
  // popen hands over stdout only; the redirection adds stderr, where the error messages checked
  // below are written.
  const std::string command = std::string(ADDREVAL_TOOL) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // pclose waits for the program and gives a wait status, not the exit code, which is why the
  // macros below take it apart.
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(AddrEvalTool, ImportsTheSampleAndLooksAnAddressUp) {
  tarn::testing::TempFolder folder;
  const std::string project = (folder.path() / "project").string();
  // ADDREVAL_SAMPLE is joined to its neighbours as adjacent literals, so it has to be defined as a
  // string literal.
  const ToolRun import = Tool("import " + project + " " ADDREVAL_SAMPLE " --delim ';' --roles zip,city,street,text --ignore-case");
  ASSERT_EQ(import.status, 0) << import.output;
  EXPECT_NE(import.output.find("imported 2000 records"), std::string::npos) << import.output;

  // "74714;Wismar;Ebertring 181" of the sample, read with errors.
  const ToolRun lookup = Tool("lookup " + project + " --zip 74714 --city Wlsmar --street 'Ebertrlng 181'");
  // City and street each have an "l" read for an "i"; the zip is right.
  ASSERT_EQ(lookup.status, 0) << lookup.output;
  // The " (" behind the name pins its end, so a longer name starting with Wismar would not match.
  EXPECT_NE(lookup.output.find("City: Wismar ("), std::string::npos) << lookup.output;
  EXPECT_NE(lookup.output.find("Street: Ebertring 181 ("), std::string::npos) << lookup.output;
  EXPECT_NE(lookup.output.find("Country: "), std::string::npos) << lookup.output;

  // The project is there and the lookup runs, so the status is 3 and not the 1 of an error.
  EXPECT_EQ(Tool("lookup " + project + " --zip 99 --city Nowhere").status, 3);
}

TEST(AddrEvalTool, ErrorsAndHelp) {
  tarn::testing::TempFolder folder;
  EXPECT_EQ(Tool("--help").status, 0);
  EXPECT_EQ(Tool("").status, 2);
  // The folder exists but nothing was imported into it: an error, not a lookup without a result.
  EXPECT_EQ(Tool("lookup " + folder.path().string() + " --zip 10115 --city Berlin").status, 1);
  EXPECT_EQ(Tool("import " + folder.path().string() + " missing.txt --delim ';' --roles zip,city").status, 1);
  // The sample itself is readable, so the unknown role "planet" decides, and it counts as a wrong
  // command line.
  EXPECT_EQ(Tool("import " + folder.path().string() + " " ADDREVAL_SAMPLE " --delim ';' --roles zip,planet").status, 2);
  // Random bytes are no database: refused, no records imported.
  const std::string noise = (folder.path() / "noise.txt").string();
  {
    std::ofstream out(noise, std::ios::binary);
    // A fixed start gives the same 5000 bytes in each run, and unsigned arithmetic wraps at 2^32
    // by definition. The first step gives 1873839200, whose top byte is 111.
    uint32_t state = 99;
    for (int i = 0; i < 5000; ++i) {
      state = state * 1103515245u + 12345u;
      // The top byte is used because the low bits of such a generator repeat after a few steps.
      out << char(state >> 24);
    }
  }
  const ToolRun refused = Tool("import " + (folder.path() / "p").string() + " " + noise + " --delim ';' --roles zip,city");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("not a text file"), std::string::npos) << refused.output;
  EXPECT_EQ(refused.output.find("records"), std::string::npos) << refused.output;
}

// A second import into a project keeps the database it has (every lookup
// still finds its records) unless --overwrite is given; a source that is a
// folder is refused before anything is made.
TEST(AddrEvalTool, AnImportKeepsTheProjectsDatabaseWithoutOverwrite) {
  tarn::testing::TempFolder folder;
  const std::string project = (folder.path() / "project").string();
  const std::string roles = " --delim ';' --roles zip,city,street,text";
  ASSERT_EQ(Tool("import " + project + " " ADDREVAL_SAMPLE + roles).status, 0);
  const std::string one = (folder.path() / "one.txt").string();
  {
    std::ifstream sample(ADDREVAL_SAMPLE);
    std::ofstream out(one);
    std::string line;
    // Two lines are the caption and one record, hence the "imported 1 records" below.
    for (int i = 0; i < 2 && std::getline(sample, line); ++i) out << line << '\n';
  }
  const std::string wismar = "lookup " + project + " --zip 74714 --city Wismar --street 'Ebertring 181'";
  const ToolRun kept = Tool("import " + project + " " + one + roles);
  EXPECT_EQ(kept.status, 1);
  // Comparing the whole output also shows that no progress line was printed before the refusal.
  EXPECT_EQ(kept.output, "addreval: " + project + ": the project's address database exists already (--overwrite replaces it)\n");
  EXPECT_EQ(Tool(wismar).status, 0) << "the 2,000 records are still there";

  const ToolRun replaced = Tool("import " + project + " " + one + roles + " --overwrite");
  EXPECT_EQ(replaced.status, 0) << replaced.output;
  EXPECT_NE(replaced.output.find("imported 1 records"), std::string::npos) << replaced.output;
  // The same lookup that succeeded above now finds nothing, as the one record left is another
  // address.
  EXPECT_EQ(Tool(wismar).status, 3);

  const std::string fresh = (folder.path() / "fresh").string();
  const ToolRun source_folder = Tool("import " + fresh + " " + folder.path().string() + roles);
  EXPECT_EQ(source_folder.status, 1);
  EXPECT_EQ(source_folder.output, "addreval: " + folder.path().string() + ": cannot be read: is a folder, not a file\n");
  EXPECT_FALSE(std::ifstream(fresh + "/Project.xml").good());
  // The check of Project.xml alone would pass with an empty folder left behind.
  EXPECT_NE(::access(fresh.c_str(), F_OK), 0) << "no project is left behind";

  const std::string caption = (folder.path() / "caption.txt").string();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // tool reads it.
  std::ofstream(caption) << "Zip;City;Street;Country\n";
  const ToolRun empty = Tool("import " + fresh + " " + caption + roles);
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.output, "addreval: " + caption + ": holds no address records (a caption line, then one record a line)\n");
  EXPECT_NE(::access(fresh.c_str(), F_OK), 0) << "no empty project is left behind";
}

}  // namespace
