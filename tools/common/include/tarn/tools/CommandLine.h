// The command-line conventions that every program under tools/ shares, as
// scanning operators know them from the coreutils, unpaper and tesseract:
//
//   - `--help` (or `-h`) anywhere on the command line prints the usage on
//     stdout and ends the program with 0 before it acts on anything, so a
//     help request is never taken for a file or a folder;
//   - `--version` prints "<tool> (Tarn) <version>" on stdout and ends with 0;
//   - a wrong command line prints "<tool>: <problem>" and the usage on
//     stderr and ends with 2;
//   - progress, warnings and errors go to stderr, one whole line each, with
//     the tool's name in front; stderr is line-buffered so that a line is
//     never cut into pieces among another program's output;
//   - exit 0 only when everything asked was done, 1 when something failed.
//
// A tool describes itself once (its name and usage text) and calls
// StandardOptions first thing in main.
#pragma once

#include <optional>
#include <string>

namespace tarn::tools {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Tool {
  const char* name;   // the program's name, as it starts each message
  const char* usage;  // the whole usage text, beginning with "usage:" and ending with a line break
};

// Makes stderr line-buffered and answers --help, -h and --version: the exit
// status when one of them was asked for (after printing the answer), nothing
// when the program should go on.
std::optional<int> StandardOptions(const Tool& tool, int argc, char** argv);

// "<tool> (Tarn) <version>".
std::string VersionText(const Tool& tool);

// Prints "<tool>: <problem>" and the usage on stderr; answers kExitUsage.
int UsageError(const Tool& tool, const std::string& problem);

// "<tool>: <message>", the form of every message line (without its line
// break), for a tool that hands its lines on before they reach stderr.
std::string MessageLine(const Tool& tool, const std::string& message);

// Prints MessageLine on stderr as one line.
void Say(const Tool& tool, const std::string& message);

// Says the message and answers kExitFailed.
int Fail(const Tool& tool, const std::string& message);

// A whole decimal number from minimum to maximum, as an option's value:
// false for anything else ("", "12x", " 3", out of range).
bool ParseNumber(const char* text, long minimum, long maximum, long* value);

}  // namespace tarn::tools
