// The addreval program on the committed sample: import into a new project,
// look an address with reading errors up, and the exit status of errors
// (1), of a wrong command line (2) and of a lookup that finds nothing (3).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tarn/testing/TempFolder.h"

namespace {

struct ToolRun {
  int status;
  std::string output;
};

ToolRun Tool(const std::string& arguments) {
  const std::string command = std::string(ADDREVAL_TOOL) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(AddrEvalTool, ImportsTheSampleAndLooksAnAddressUp) {
  tarn::testing::TempFolder folder;
  const std::string project = (folder.path() / "project").string();
  const ToolRun import = Tool("import " + project + " " ADDREVAL_SAMPLE " --delim ';' --roles zip,city,street,text --ignore-case");
  ASSERT_EQ(import.status, 0) << import.output;
  EXPECT_NE(import.output.find("imported 2000 records"), std::string::npos) << import.output;

  // "74714;Wismar;Ebertring 181" of the sample, read with errors.
  const ToolRun lookup = Tool("lookup " + project + " --zip 74714 --city Wlsmar --street 'Ebertrlng 181'");
  ASSERT_EQ(lookup.status, 0) << lookup.output;
  EXPECT_NE(lookup.output.find("City: Wismar ("), std::string::npos) << lookup.output;
  EXPECT_NE(lookup.output.find("Street: Ebertring 181 ("), std::string::npos) << lookup.output;
  EXPECT_NE(lookup.output.find("Country: "), std::string::npos) << lookup.output;

  EXPECT_EQ(Tool("lookup " + project + " --zip 99 --city Nowhere").status, 3);
}

TEST(AddrEvalTool, ErrorsAndHelp) {
  tarn::testing::TempFolder folder;
  EXPECT_EQ(Tool("--help").status, 0);
  EXPECT_EQ(Tool("").status, 2);
  EXPECT_EQ(Tool("lookup " + folder.path().string() + " --zip 10115 --city Berlin").status, 1);
  EXPECT_EQ(Tool("import " + folder.path().string() + " missing.txt --delim ';' --roles zip,city").status, 1);
  EXPECT_EQ(Tool("import " + folder.path().string() + " " ADDREVAL_SAMPLE " --delim ';' --roles zip,planet").status, 2);
  // Random bytes are no database: refused, no records imported.
  const std::string noise = (folder.path() / "noise.txt").string();
  {
    std::ofstream out(noise, std::ios::binary);
    uint32_t state = 99;
    for (int i = 0; i < 5000; ++i) {
      state = state * 1103515245u + 12345u;
      out << char(state >> 24);
    }
  }
  const ToolRun refused = Tool("import " + (folder.path() / "p").string() + " " + noise + " --delim ';' --roles zip,city");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("not a text file"), std::string::npos) << refused.output;
  EXPECT_EQ(refused.output.find("records"), std::string::npos) << refused.output;
}

}  // namespace
