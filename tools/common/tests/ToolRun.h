// Runs a tool as a user runs it, for the tools' tests: a shell command line
// in a folder of the test's choice, with its exit status and what it printed
// on stdout and on stderr, each caught in a file of a second folder (so that
// nothing the run itself leaves behind is mistaken for its output).
#pragma once

#include <filesystem>
#include <string>

namespace tarn::tools::testing {

struct ToolRun {
  int code;  // the exit status, -1 when the program did not exit by itself
  std::string out;
  std::string err;
};

// Runs the command in `work` (the current folder when empty) with stdin
// closed; `capture` holds the files of its output.
ToolRun RunCommand(const std::string& command, const std::filesystem::path& capture,
                   const std::filesystem::path& work = {});

// The whole file ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);

// Writes the file, making the folders above it.
void WriteFile(const std::filesystem::path& path, const std::string& content);

}  // namespace tarn::tools::testing
