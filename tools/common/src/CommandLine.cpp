// The shared command-line conventions (see CommandLine.h).
#include "tarn/tools/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarn::tools {
namespace {

// Each message is one write of a whole line; the buffer only has to hold
// the longest line a tool prints, and a longer one is flushed in pieces.
constexpr size_t kStderrBufferSize = 8192;

void WriteLine(std::FILE* stream, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

std::optional<int> StandardOptions(const Tool& tool, int argc, char** argv) {
  static char buffer[kStderrBufferSize];
  std::setvbuf(stderr, buffer, _IOLBF, sizeof buffer);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      WriteLine(stdout, tool.usage);
      return kExitDone;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      WriteLine(stdout, VersionText(tool) + "\n");
      return kExitDone;
    }
  }
  return std::nullopt;
}

std::string VersionText(const Tool& tool) { return std::string(tool.name) + " (Tarn) " TARN_VERSION; }

int UsageError(const Tool& tool, const std::string& problem) {
  WriteLine(stderr, MessageLine(tool, problem) + "\n" + tool.usage);
  return kExitUsage;
}

std::string MessageLine(const Tool& tool, const std::string& message) { return std::string(tool.name) + ": " + message; }

void Say(const Tool& tool, const std::string& message) { WriteLine(stderr, MessageLine(tool, message) + "\n"); }

int Fail(const Tool& tool, const std::string& message) {
  Say(tool, message);
  return kExitFailed;
}

bool ParseNumber(const char* text, long minimum, long maximum, long* value) {
  if (*text == '\0' || !(*text == '-' || (*text >= '0' && *text <= '9'))) return false;
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum) return false;
  *value = parsed;
  return true;
}

}  // namespace tarn::tools
