// Running tools as processes in tests (see ToolRun.h).
#include "ToolRun.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tarn::tools::testing {

namespace fs = std::filesystem;

ToolRun RunCommand(const std::string& command, const fs::path& capture, const fs::path& work) {
  const fs::path out = capture / "tool-stdout.txt";
  const fs::path err = capture / "tool-stderr.txt";
  // The command goes in unquoted, so the shell interprets its own quotes and variables.
  std::string line = command + " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
  // The shell opens the redirections after the cd, so with `work` given, `capture` must be
  // absolute: ReadFile looks from the test's own folder. A failed cd skips the command and gives
  // its own status.
  if (!work.empty()) line = "cd '" + work.string() + "' && " + line;
  const int status = std::system(line.c_str());
  return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& content) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the content can be read on
  // return.
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace tarn::tools::testing
