// What the tests that run the pageprep program share: small scans made in
// code, the reading of what a run left, and a fixture that gives each test a
// folder of its own and runs the tool there as a user would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ToolRun.h"
#include "tarn/Image.h"

namespace pageprep_tool::testing {

std::wstring wide(const std::string& text);
std::string read_file(const std::string& path);

// A small grey scan: a light sheet with dark text bars on a dark backing.
Tarn::Image* grey_scan(uint32_t width, uint32_t height, int shade);
void save_grey(const std::string& path, uint32_t width, uint32_t height, int shade = 235);

int32_t pages_of(const std::string& path);
size_t count_of(const std::string& text, const std::string& piece);

class PagePrepProcess : public ::testing::Test {
 protected:
  void SetUp() override;
  std::string at(const std::string& name) const { return folder_ + "/" + name; }

  // Runs the tool in the test's folder with the arguments (shell words); its
  // stdout and stderr are caught in a folder of their own.
  tarn::tools::testing::ToolRun run_tool(const std::string& arguments) const;

  std::string folder_;
  std::string capture_;
};

}  // namespace pageprep_tool::testing
